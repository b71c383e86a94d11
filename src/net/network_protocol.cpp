#include "net/network_protocol.h"

#include "engine/game_object.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "net/core_messages.h"
#include "net/replicated_object.h"

#include <cstdio>

namespace qs::net {

NetworkProtocol& NetworkProtocol::Of(Runtime& runtime) { return runtime.Static<NetworkProtocol>(); }

NetworkProtocol::NetworkProtocol() {
    AddMessage<HelloMessage>();
    AddMessage<ReadyMessage>();
    AddMessage<SceneMessage>();
    AddMessage<SpawnMessage>();
    AddMessage<ObjectDestroyMessage>();
    AddMessage<EntityStateMessage>();
    AddMessage<RemoteCallMessage>();
    AddMessage<TransformUpdateMessage>();
    AddMessage<PoseBatchMessage>();
    AddMessage<PoseAckMessage>();
}

std::string NetworkProtocol::HexId(std::uint16_t id) {
    char text[8];
    std::snprintf(text, sizeof text, "%#06x", static_cast<unsigned>(id));
    return text;
}

std::string NetworkProtocol::Text(Runtime& runtime) const {
    std::string text;
    for (const std::string& line : _lines) text += line + '\n';
    // Each networked template is built once, under an object that is never active in a scene of
    // its own: its components are made and numbered as on a spawn, but none wakes up.
    Scene scratch(runtime, "protocol");
    GameObject& holder = scratch.CreateObject("holder");
    holder.SetActive(false);
    runtime.templates().ForEachNetworked([&](std::uint32_t assetId, const std::string& name) {
        text += "template " + std::to_string(assetId) + " " + name + ":";
        GameObject* o = runtime.templates().Instantiate(name, scratch, {}, {1, 0, 0, 0}, &holder.transform());
        if (!o) {
            text += " unbuilt\n";
            return;
        }
        for (NetworkedComponent* c : o->GetComponentsInChildren<NetworkedComponent>(true))
            text += "\n  " + c->TypeName() + " " + c->DescribeWire();
        text += '\n';
    });
    return text;
}

std::uint64_t NetworkProtocol::Fingerprint(Runtime& runtime) const {
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : Text(runtime)) h = (h ^ c) * 1099511628211ull;
    return h;
}

std::string NetworkProtocol::Name(const std::string& version, std::uint64_t fingerprint) {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(fingerprint));
    return version + " (protocol " + hex + ")";
}

}  // namespace qs::net
