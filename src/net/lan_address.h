// The address other machines on the local network reach this one by, for the line a server
// prints to tell players where to join it.
#pragma once

#include <string>

namespace qs::net {

// The first IPv4 address of a network interface that is up and is not loopback, as
// "a.b.c.d"; "127.0.0.1" on a machine without one (only this machine can join then).
std::string LanAddress();

}  // namespace qs::net
