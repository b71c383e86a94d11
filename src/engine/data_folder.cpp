/*
 * Picks the first non-empty choice and returns its path without creating the folder; with neither
 * XDG_DATA_HOME nor HOME set, it falls back to the temporary directory.
 */
#include "engine/data_folder.h"

#include <cstdlib>
#include <filesystem>

namespace qs {

std::string ResolveDataDir(const std::string& requested) {
    if (!requested.empty()) return requested;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return (std::filesystem::path(xdg) / "quarrystead").string();
    if (const char* home = std::getenv("HOME"); home && *home)
        return (std::filesystem::path(home) / ".local/share/quarrystead").string();
    return (std::filesystem::temp_directory_path() / "quarrystead").string();
}

}  // namespace qs
