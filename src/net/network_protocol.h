// What both ends of a connection must agree on before anything else travels: the messages (id,
// name, field types), the networked templates (asset id, name, and for each networked component
// in order its call rows and its synchronised fields) and the networked classes no template
// builds (a scene's objects). Its text is hashed into a 64-bit fingerprint that the hello of
// either side carries (FORMAT.md, "Hello"); a game declares its own messages and scene classes
// once, where it registers its content, so a server and a client of one build describe the same.
#pragma once

#include "net/network_message.h"
#include "net/networked_component.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qs {
class Runtime;
}

namespace qs::net {

class NetworkProtocol {
public:
    static NetworkProtocol& Of(Runtime& runtime);
    NetworkProtocol();

    std::string version = QS_VERSION;  // the build's version, named beside the fingerprint

    template <NetworkMessage M>
    void AddMessage() {
        WireDescriber d;
        M probe{};
        probe.Fields(d);
        AddLine("message " + HexId(M::ID) + " " + M::NAME + ": " + d.text());
    }
    // A networked class whose objects no template makes, described from an instance of its own.
    template <class C>
    void AddClass(const std::string& name) {
        auto probe = std::make_unique<C>();
        AddLine("class " + name + ": " + probe->DescribeWire());
    }

    // The whole description, one line per message, class and template (templates as the
    // runtime's registry builds them now), and its FNV-1a 64 hash.
    std::string Text(Runtime& runtime) const;
    std::uint64_t Fingerprint(Runtime& runtime) const;
    // "0.1.0 (protocol 0123456789abcdef)"
    static std::string Name(const std::string& version, std::uint64_t fingerprint);

private:
    static std::string HexId(std::uint16_t id);
    void AddLine(std::string line) { _lines.push_back(std::move(line)); }
    std::vector<std::string> _lines;
};

}  // namespace qs::net
