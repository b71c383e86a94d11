// Server to client: the outcome of a password check, 100 "Success" or 200 "Invalid Credentials".
#pragma once

#include "net/network_message.h"

#include <cstdint>
#include <string>

namespace qs::game {

struct AuthResponseMessage {
    static constexpr net::MessageId ID = net::MessageIdOf("AuthResponseMessage");
    static constexpr const char* NAME = "AuthResponseMessage";
    static constexpr std::uint8_t ACCEPTED = 100, REJECTED = 200;
    std::uint8_t code = 0;
    std::string message;
    template <class S>
    void Fields(S& s) {
        s.Field(code);
        s.Field(message);
    }
};

}  // namespace qs::game
