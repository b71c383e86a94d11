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
    // The list is built once, so a component added after the first call is not picked up.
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
    // Shifting a 64-bit value by 64 is undefined, hence the separate case for an empty list. Three
    // components shift by 61 and leave 0b111.
    return _components.empty() ? 0 : (~std::uint64_t{0} >> (64 - _components.size()));
}

std::uint64_t ReplicatedObject::DueComponents(double now) {
    CollectComponents();
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < _components.size(); ++i)
        if (_components[i]->IsSyncDue(now)) mask |= std::uint64_t{1} << i;
    return mask;
}

std::uint64_t ReplicatedObject::PublicChanges(std::uint64_t due) const {
    std::uint64_t mask = 0;
    for (std::uint64_t left = due; left; left &= left - 1) {
        const int i = std::countr_zero(left);
        if (_components[i]->dirtyBits() & ~_components[i]->ownerOnlyBits()) mask |= std::uint64_t{1} << i;
    }
    return mask;
}

bool ReplicatedObject::HasOwnerOnlyChanges(std::uint64_t due) const {
    for (std::uint64_t left = due; left; left &= left - 1) {
        const NetworkedComponent* c = _components[std::countr_zero(left)];
        if (c->dirtyBits() & c->ownerOnlyBits()) return true;
    }
    return false;
}

template <class W>
void ReplicatedObject::WriteComponents(W& w, std::uint64_t components, bool initial, bool toOwner) const {
    if (!initial) w.WriteNumber(components);
    for (std::uint64_t left = components; left; left &= left - 1) {
        const int i = std::countr_zero(left);
        const std::size_t at = w.size();
        w.WriteNumber(std::uint32_t{0});
        _components[i]->SerializeFields(w, initial, toOwner);
        w.PatchNumber(at, static_cast<std::uint32_t>(w.size() - at - 4));
    }
}

void ReplicatedObject::WriteInitialState(NetworkWriter& w, bool toOwner) {
    CollectComponents();
    WriteComponents(w, AllComponents(), true, toOwner);
}

bool ReplicatedObject::WriteDelta(NetworkWriter& w, std::uint64_t due, bool toOwner) {
    const std::uint64_t components = toOwner ? due : PublicChanges(due);
    if (!components) return false;
    WriteComponents(w, components, false, toOwner);
    return true;
}

void ReplicatedObject::MarkSynced(std::uint64_t due, double now) {
    for (std::uint64_t left = due; left; left &= left - 1) _components[std::countr_zero(left)]->MarkSynced(now);
}

bool ReplicatedObject::WriteDelta(NetworkWriter& w, double now) {
    const std::uint64_t due = DueComponents(now);
    if (!due) return false;
    WriteComponents(w, due, false, true);
    MarkSynced(due, now);
    return true;
}

std::size_t ReplicatedObject::MeasureInitialState() {
    CollectComponents();
    MeasuringWriter w;
    WriteComponents(w, AllComponents(), true, true);
    return w.size();
}

std::size_t ReplicatedObject::MeasureDelta(double now) {
    const std::uint64_t due = DueComponents(now);
    if (!due) return 0;
    MeasuringWriter w;
    WriteComponents(w, due, false, true);
    return w.size();
}

bool ReplicatedObject::ReadState(NetworkReader& r, bool initial, bool runHooks, bool asOwner) {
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
        if (!_components[i]->ReadFields(sub, initial, asOwner) || !sub.AtEnd()) {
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
