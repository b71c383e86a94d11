// Guard for operations that only make sense where a server runs. Called elsewhere, they log
// "[Server] function '<full signature>' called when server was not active" and do nothing:
//
//   void NetworkCounter::Reset() {
//       QS_SERVER_ONLY(runtime());
//       count = 0;
//   }
#pragma once

namespace qs {
class Runtime;
}

namespace qs::net {

// True when a server is active in `runtime`; otherwise logs the warning for `signature`.
bool CheckServerActive(Runtime& runtime, const char* signature);

}  // namespace qs::net

#define QS_SERVER_ONLY(runtime, ...) \
    if (!::qs::net::CheckServerActive((runtime), __PRETTY_FUNCTION__)) return __VA_ARGS__
