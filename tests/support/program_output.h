// What the programs print that end-to-end tests compare: the --world-hash line.
#pragma once

#include <regex>
#include <string>

namespace qs::test {

// "world hash 0123456789abcdef over 12 modified chunks" as a program printed it at exit, as
// "0123456789abcdef 12"; empty when there is none.
inline std::string WorldHashLine(const std::string& output) {
    std::smatch m;
    if (!std::regex_search(output, m, std::regex("\nworld hash ([0-9a-f]{16}) over (\\d+) modified chunks"))) return {};
    return m[1].str() + " " + m[2].str();
}

}  // namespace qs::test
