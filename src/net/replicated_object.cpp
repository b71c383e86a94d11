#include "net/replicated_object.h"

#include "engine/game_object.h"
#include "engine/runtime.h"
#include "net/endpoints.h"
#include "net/networked_component.h"

#include <bit>

namespace qs::net {

std::uint32_t ReplicatedObject::assetId() const { return gameObject().assetId(); }

NetworkConnection* ReplicatedObject::connectionToClient() const {
    if (!_isServer || !_hasOwner || !_server) return nullptr;
    return _server->FindConnection(_ownerId);
}

void ReplicatedObject::CollectComponents() {
    if (_collected) return;
    _collected = true;
    _components = gameObject().GetComponentsInChildren<NetworkedComponent>(true);
    if (_components.size() > 64) {
        runtime().log().Error("Object {} has {} networked components; only the first 64 are synchronised",
                              gameObject().name(), _components.size());
        _components.resize(64);
    }
    for (std::size_t i = 0; i < _components.size(); ++i) {
        _components[i]->_replicated = this;
        _components[i]->_index = static_cast<std::uint8_t>(i);
    }
}

const std::vector<NetworkedComponent*>& ReplicatedObject::networkedComponents() {
    CollectComponents();
    return _components;
}

NetworkedComponent* ReplicatedObject::ComponentAt(std::uint8_t index) {
    CollectComponents();
    return index < _components.size() ? _components[index] : nullptr;
}

std::uint64_t ReplicatedObject::AllComponents() const {
    return _components.empty() ? 0 : (~std::uint64_t{0} >> (64 - _components.size()));
}

std::uint64_t ReplicatedObject::ComponentsDue(double now) const {
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < _components.size(); ++i)
        if (_components[i]->IsSyncDue(now)) mask |= std::uint64_t{1} << i;
    return mask;
}

template <class W>
void ReplicatedObject::WriteComponents(W& w, std::uint64_t components, bool initial) const {
    if (!initial) w.WriteNumber(components);
    for (std::uint64_t left = components; left; left &= left - 1) {
        const int i = std::countr_zero(left);
        const std::size_t at = w.size();
        w.WriteNumber(std::uint32_t{0});
        _components[i]->SerializeFields(w, initial);
        w.PatchNumber(at, static_cast<std::uint32_t>(w.size() - at - 4));
    }
}

void ReplicatedObject::WriteInitialState(NetworkWriter& w) {
    CollectComponents();
    WriteComponents(w, AllComponents(), true);
}

bool ReplicatedObject::WriteDelta(NetworkWriter& w, double now) {
    CollectComponents();
    const std::uint64_t mask = ComponentsDue(now);
    if (!mask) return false;
    WriteComponents(w, mask, false);
    for (std::uint64_t left = mask; left; left &= left - 1) _components[std::countr_zero(left)]->MarkSynced(now);
    return true;
}

std::size_t ReplicatedObject::MeasureInitialState() {
    CollectComponents();
    MeasuringWriter w;
    WriteComponents(w, AllComponents(), true);
    return w.size();
}

std::size_t ReplicatedObject::MeasureDelta(double now) {
    CollectComponents();
    const std::uint64_t mask = ComponentsDue(now);
    if (!mask) return 0;
    MeasuringWriter w;
    WriteComponents(w, mask, false);
    return w.size();
}

bool ReplicatedObject::ReadState(NetworkReader& r, bool initial, bool runHooks) {
    CollectComponents();
    std::uint64_t mask = 0;
    if (initial) {
        mask = AllComponents();
    } else {
        mask = r.ReadNumber<std::uint64_t>();
        if (_components.size() < 64 && (mask >> _components.size()) != 0) r.Fail("state names components the object lacks");
    }
    std::vector<NetworkedComponent*> staged;
    for (std::size_t i = 0; i < _components.size() && r.ok(); ++i) {
        if (!(mask & (std::uint64_t{1} << i))) continue;
        auto block = r.ReadBlockView();
        if (r.failed()) break;
        NetworkReader sub = r.SubReader(block);
        if (!_components[i]->ReadFields(sub, initial) || !sub.AtEnd()) {
            r.Fail(sub.failed() ? sub.error() : "a component's state has bytes left over");
            break;
        }
        staged.push_back(_components[i]);
    }
    if (r.ok() && !r.AtEnd()) r.Fail("bytes left over after the last component");
    if (r.failed()) {
        for (NetworkedComponent* c : _components) c->DropStagedFields();
        return false;
    }
    for (NetworkedComponent* c : staged) c->CommitFields(runHooks);
    return true;
}

void ReplicatedObject::Notify(void (NetworkedComponent::*entry)(), const char* label) {
    CollectComponents();
    for (NetworkedComponent* c : _components) runtime().Guard(*c, label, [&] { (c->*entry)(); });
}

void ReplicatedObject::OnDestroy() {
    if (_isServer && _server) _server->ObjectDestroyed(*this);
    if (_isClient && _client) _client->ObjectDestroyed(*this);
}

}  // namespace qs::net
