// Client to server: the password this client presents.
#pragma once

#include "net/network_message.h"

#include <string>

namespace qs::game {

struct AuthRequestMessage {
    static constexpr net::MessageId ID = net::MessageIdOf("AuthRequestMessage");
    static constexpr const char* NAME = "AuthRequestMessage";
    std::string authPassword;
    template <class S>
    void Fields(S& s) {
        s.Field(authPassword);
    }
};

}  // namespace qs::game
