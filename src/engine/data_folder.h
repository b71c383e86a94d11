// Where a process keeps preferences, saves and logs.
#pragma once

#include <string>

namespace qs {

// `requested` when given, else $XDG_DATA_HOME/quarrystead, else ~/.local/share/quarrystead.
std::string ResolveDataDir(const std::string& requested);

}  // namespace qs
