#include "fuzz_support.h"

#include "engine/runtime.h"
#include "voxel/content_catalogue.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace qs::fuzz {

void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

const voxel::ContentCatalogue& Content() {
    static Log log("fuzz", false);
    static std::unique_ptr<voxel::ContentCatalogue> content =
        voxel::ContentCatalogue::LoadFolder(std::string(QS_SOURCE_DIR) + "/assets/voxel", log);
    return *content;
}

std::unique_ptr<Runtime> QuietRuntime(const std::string& name, const std::string& dataDir) {
    RuntimeOptions o;
    o.name = name;
    o.dataDir = dataDir;
    o.consoleLog = false;
    o.randomSeed = 1;
    return std::make_unique<Runtime>(o);
}

std::string RecordFolder() {
    const char* folder = std::getenv("QS_FUZZ_RECORD");
    return folder ? folder : "";
}

void WriteSeed(const std::string& name, std::span<const std::uint8_t> bytes) {
    const std::string folder = RecordFolder();
    if (folder.empty()) return;
    std::filesystem::create_directories(folder);
    std::ofstream(std::filesystem::path(folder) / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteSeed(const std::string& name, std::string_view text) {
    WriteSeed(name, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace qs::fuzz
