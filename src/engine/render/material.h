// How a surface looks, as the client will draw it: a shader by name, a main texture, a main
// colour and named properties ("_Color" is the main colour). Renderers share materials until
// code asks for its own copy (Renderer::material()).
#pragma once

#include "engine/ui/color.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace qs {

using Color = ui::Color;

class Material {
public:
    static constexpr std::string_view COLOR = "_Color";

    explicit Material(std::string shader = "Standard") : shader(std::move(shader)) {}

    std::string name;
    std::string shader;       // e.g. "Standard", "Unlit/Transparent"
    std::string mainTexture;  // texture name under assets, empty for none
    Color color{1, 1, 1, 1};

    void SetColor(std::string_view property, const Color& value);
    Color GetColor(std::string_view property) const;  // white when unset
    bool HasColor(std::string_view property) const;
    void SetFloat(std::string_view property, float value);
    float GetFloat(std::string_view property, float fallback = 0) const;
    void SetTexture(std::string_view property, std::string texture);
    std::string GetTexture(std::string_view property) const;

private:
    std::map<std::string, Color, std::less<>> _colors;
    std::map<std::string, float, std::less<>> _floats;
    std::map<std::string, std::string, std::less<>> _textures;
};

using MaterialRef = std::shared_ptr<Material>;

}  // namespace qs
