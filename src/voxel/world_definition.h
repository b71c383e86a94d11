// A world: the terrain generator's steps, water level, biome rules, detail generators and seed.
// The game picks one and may edit its island step before terrain is generated.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qs::voxel {

enum class TerrainOperation : std::uint8_t {
    Constant,  // params: height — sets the column height
    Noise,     // params: scale (units per cell), amplitude, octaves, seed offset — adds fractal noise
    Island,    // params: radius, slope — lowers columns by (distance - radius) * slope beyond radius
    Ridges,    // params: scale, amplitude, threshold — adds sharp mountain ridges where noise is high
    Floor,     // params: height — no column is lower
};

struct TerrainStep {
    TerrainOperation operation = TerrainOperation::Constant;
    std::vector<double> params;
    double Param(std::size_t i, double fallback = 0) const { return i < params.size() ? params[i] : fallback; }
};

// First rule that matches a column gives its biome; heights are relative to the water level.
struct BiomeRule {
    std::string biome;
    int biomeIndex = -1;
    double minHeight = -1e9, maxHeight = 1e9;
    double minMoisture = 0, maxMoisture = 1;
};

enum class DetailKind : std::uint8_t { Trees, Plants };

struct DetailDefinition {
    DetailKind kind = DetailKind::Trees;
    std::vector<double> params;  // Trees: grid cell size; Plants: none
};

struct WorldDefinition {
    std::string name;
    std::int32_t seed = 0;
    int waterLevel = 24;        // y of the first cell above the sea
    double moistureScale = 96;  // units per moisture noise cell
    std::string waterVoxel = "Water", bedrockVoxel = "Stone", deepVoxel = "Stone";
    int minChunkY = 0, maxChunkY = 7;  // vertical chunk range that is generated
    std::vector<TerrainStep> terrain;
    std::vector<BiomeRule> biomes;
    std::vector<DetailDefinition> details;

    // The first island step gets the radius and slope; false when there is none.
    bool SetIslandParameters(double radius, double slope);
};

const char* TerrainOperationName(TerrainOperation op);
bool ParseTerrainOperation(const std::string& text, TerrainOperation& out);

}  // namespace qs::voxel
