// What every fuzz target shares: a check that stops the run with a message (libFuzzer keeps the
// input that did it), the game's voxel content, quiet runtimes, and writing seeds when a target
// is run to make its corpus again (QS_FUZZ_RECORD=folder, see fuzz/make_corpus.sh).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace qs {
class Runtime;
}
namespace qs::voxel {
class ContentCatalogue;
}

namespace qs::fuzz {

// A broken promise of the code under test: printed, then the process aborts.
void Require(bool condition, const char* what);

// The game's own voxel content, loaded once.
const voxel::ContentCatalogue& Content();

// A runtime that logs nowhere (a fuzzer runs millions of inputs) and draws from a fixed seed.
std::unique_ptr<Runtime> QuietRuntime(const std::string& name, const std::string& dataDir = "");

// The folder seeds are written to when the corpus is being made; empty otherwise.
std::string RecordFolder();
// Writes one seed as RecordFolder()/<name> (nothing when not recording).
void WriteSeed(const std::string& name, std::span<const std::uint8_t> bytes);
void WriteSeed(const std::string& name, std::string_view text);

}  // namespace qs::fuzz
