// The replication layer's own messages (ids below 0x0100). Their byte layout is written down in
// FORMAT.md beside this file.
#pragma once

#include "net/network_message.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qs::net {

// Either way, before anything else: which build this end is and its protocol fingerprint
// (network_protocol.h). The server says it first on every new connection; the client answers with
// its own, and each side goes on only when the fingerprints match.
struct HelloMessage {
    static constexpr MessageId ID = 0x000A;
    static constexpr const char* NAME = "HelloMessage";
    std::string version;
    std::uint64_t fingerprint = 0;
    template <class S>
    void Fields(S& s) {
        s.Field(version);
        s.Field(fingerprint);
    }
};

// Client to server: the online scene is loaded, send me the world.
struct ReadyMessage {
    static constexpr MessageId ID = 0x0001;
    static constexpr const char* NAME = "ReadyMessage";
    template <class S>
    void Fields(S&) {}
};

// Server to client: load this scene (the online scene), then answer ReadyMessage.
struct SceneMessage {
    static constexpr MessageId ID = 0x0002;
    static constexpr const char* NAME = "SceneMessage";
    std::string sceneName;
    template <class S>
    void Fields(S& s) {
        s.Field(sceneName);
    }
};

// Server to client: a networked object with its full state.
struct SpawnMessage {
    static constexpr MessageId ID = 0x0003;
    static constexpr const char* NAME = "SpawnMessage";
    NetId netId = 0;
    bool isLocalPlayer = false;
    bool isOwner = false;
    std::uint64_t sceneId = 0;  // non-zero: an object of the scene, matched by this id
    std::uint32_t assetId = 0;  // otherwise: the template to build
    std::string name;           // of the server's object, which may differ from its template's
    glm::vec3 position{0};
    glm::quat rotation{1, 0, 0, 0};
    glm::vec3 scale{1};
    std::vector<std::uint8_t> payload;  // every networked component's initial state
    template <class S>
    void Fields(S& s) {
        s.Field(netId);
        s.Field(isLocalPlayer);
        s.Field(isOwner);
        s.Field(sceneId);
        s.Field(assetId);
        s.Field(name);
        s.Field(position);
        s.Field(rotation);
        s.Field(scale);
        s.Field(payload);
    }
};

// Server to client: the object is gone.
struct ObjectDestroyMessage {
    static constexpr MessageId ID = 0x0004;
    static constexpr const char* NAME = "ObjectDestroyMessage";
    NetId netId = 0;
    template <class S>
    void Fields(S& s) {
        s.Field(netId);
    }
};

// Server to client: changed synchronised fields of one object.
struct EntityStateMessage {
    static constexpr MessageId ID = 0x0005;
    static constexpr const char* NAME = "EntityStateMessage";
    NetId netId = 0;
    std::vector<std::uint8_t> payload;
    template <class S>
    void Fields(S& s) {
        s.Field(netId);
        s.Field(payload);
    }
};

// Either way: a command (client to server), or a call to all clients or to one (server to client).
struct RemoteCallMessage {
    static constexpr MessageId ID = 0x0006;
    static constexpr const char* NAME = "RemoteCallMessage";
    NetId netId = 0;
    std::uint8_t componentIndex = 0;
    std::uint16_t callIndex = 0;
    std::vector<std::uint8_t> arguments;
    template <class S>
    void Fields(S& s) {
        s.Field(netId);
        s.Field(componentIndex);
        s.Field(callIndex);
        s.Field(arguments);
    }
};

// Either way, unreliable channel: a transform synchroniser's pose.
struct TransformUpdateMessage {
    static constexpr MessageId ID = 0x0007;
    static constexpr const char* NAME = "TransformUpdateMessage";
    static constexpr std::uint8_t HAS_POSITION = 1, HAS_ROTATION = 2;
    // From the server to an owner whose pose it refused: take this pose instead of your own.
    static constexpr std::uint8_t CORRECTION = 4;
    NetId netId = 0;
    std::uint8_t componentIndex = 0;
    std::uint8_t flags = 0;
    glm::vec3 position{0};
    glm::quat rotation{1, 0, 0, 0};
    template <class S>
    void Fields(S& s) {
        s.Field(netId);
        s.Field(componentIndex);
        s.Field(flags);
        if (flags & HAS_POSITION) s.Field(position);
        if (flags & HAS_ROTATION) s.Field(rotation);
    }
};

// Server to client, unreliable channel: the poses of the transforms the client holds copies of,
// as pose entries (pose_codec.h) until the end of the body. `sequence` counts this connection's
// batches; the client acknowledges what it received, and later entries build on that.
struct PoseBatchMessage {
    static constexpr MessageId ID = 0x0008;
    static constexpr const char* NAME = "PoseBatchMessage";
    std::uint16_t sequence = 0;
    std::vector<std::uint8_t> entries;
    template <class S>
    void Fields(S& s) {
        s.Field(sequence);
        if constexpr (S::WRITING) {
            s.WriteRaw(entries);
        } else {
            auto rest = s.ReadRaw(s.remaining());
            entries.assign(rest.begin(), rest.end());
        }
    }
};

// Client to server, unreliable channel: the pose batches received, as the newest sequence number
// and a mask of the 32 before it (bit k: `latest - 1 - k`). RESTART: an entry named a baseline
// this client does not hold; the server then sends every pose whole again.
struct PoseAckMessage {
    static constexpr MessageId ID = 0x0009;
    static constexpr const char* NAME = "PoseAckMessage";
    static constexpr std::uint8_t RESTART = 1;
    std::uint16_t latest = 0;
    std::uint32_t earlier = 0;
    std::uint8_t flags = 0;
    template <class S>
    void Fields(S& s) {
        s.Field(latest);
        s.Field(earlier);
        s.Field(flags);
    }
};

}  // namespace qs::net
