// Reads the wire encoding of NetworkWriter from a byte span. Every read is bounds-checked:
// reading past the end, or a string or block longer than its cap, marks the reader failed and
// yields a default value, so a malformed message is detected and dropped, never read past.
#pragma once

#include "net/net_types.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace qs::net {

class ReplicatedObject;

struct ReaderLimits {
    std::uint32_t maxString = 64 * 1024;      // bytes per string
    std::uint32_t maxBlock = 4 * 1024 * 1024;  // bytes per length-prefixed block
};

class NetworkReader {
public:
    static constexpr bool WRITING = false;
    using Resolver = std::function<ReplicatedObject*(NetId)>;

    explicit NetworkReader(std::span<const std::uint8_t> bytes, ReaderLimits limits = {}) : _bytes(bytes), _limits(limits) {}
    // A reader over a block taken from this one (a message body, a component's state). It keeps
    // this reader's caps and object resolver: what is nested is read under the same rules.
    NetworkReader SubReader(std::span<const std::uint8_t> block) const {
        NetworkReader sub(block, _limits);
        sub._resolver = _resolver;
        return sub;
    }

    bool failed() const { return _failed; }
    bool ok() const { return !_failed; }
    std::size_t position() const { return _pos; }
    std::size_t remaining() const { return _bytes.size() - _pos; }
    bool AtEnd() const { return _pos == _bytes.size(); }
    // Why the reader failed, for the log line.
    const char* error() const { return _error; }
    void Fail(const char* why) {
        if (!_failed) _error = why;
        _failed = true;
    }

    template <class T>
        requires std::is_arithmetic_v<T>
    T ReadNumber() {
        T value{};
        if (!Need(sizeof(T))) return value;
        std::memcpy(&value, _bytes.data() + _pos, sizeof(T));
        _pos += sizeof(T);
        return value;
    }
    bool ReadBool() {
        std::uint8_t v = ReadNumber<std::uint8_t>();
        if (v > 1) Fail("bool out of range");
        return v == 1;
    }
    std::string ReadString();
    std::vector<std::uint8_t> ReadBytes();
    // A length-prefixed block as a view into the message (valid while the message is).
    std::span<const std::uint8_t> ReadBlockView();
    std::span<const std::uint8_t> ReadRaw(std::size_t n);

    template <class T>
    void Field(T& value);

    // The primitives the encodings in serialization.h are made of (NetworkWriter has the same).
    template <class T>
    void Number(T& v) { v = ReadNumber<T>(); }
    void Bool(bool& v) { v = ReadBool(); }
    void String(std::string& s) { s = ReadString(); }
    void Bytes(std::vector<std::uint8_t>& b) { b = ReadBytes(); }
    void Reference(ReplicatedObject*& o) { o = Resolve(ReadNumber<NetId>()); }

    // How references to networked objects are turned back into objects on this side.
    void SetResolver(const Resolver* resolver) { _resolver = resolver; }
    ReplicatedObject* Resolve(NetId id) const { return _resolver && id ? (*_resolver)(id) : nullptr; }

private:
    bool Need(std::size_t n) {
        if (_failed) return false;
        if (n > remaining()) {
            Fail("message ends early");
            return false;
        }
        return true;
    }

    std::span<const std::uint8_t> _bytes;
    ReaderLimits _limits;
    std::size_t _pos = 0;
    bool _failed = false;
    const char* _error = "";
    const Resolver* _resolver = nullptr;
};

}  // namespace qs::net
