/*
 * Stores material properties by name, sending "_Color" and "_MainTex" to the public fields color
 * and mainTexture. Both ways of access therefore see the same value, and those two names never
 * enter the maps.
 */
#include "engine/render/material.h"

namespace qs {

void Material::SetColor(std::string_view property, const Color& value) {
    if (property == COLOR) {
        color = value;
        return;
    }
    _colors.insert_or_assign(std::string(property), value);
}

Color Material::GetColor(std::string_view property) const {
    if (property == COLOR) return color;
    // The maps compare with std::less<>, so a string_view is looked up without building a string.
    auto it = _colors.find(property);
    return it == _colors.end() ? Color{1, 1, 1, 1} : it->second;
}

// The main colour always has a value, so "_Color" is reported even if nobody set it.
bool Material::HasColor(std::string_view property) const { return property == COLOR || _colors.count(property) != 0; }

void Material::SetFloat(std::string_view property, float value) { _floats.insert_or_assign(std::string(property), value); }

float Material::GetFloat(std::string_view property, float fallback) const {
    auto it = _floats.find(property);
    return it == _floats.end() ? fallback : it->second;
}

void Material::SetTexture(std::string_view property, std::string texture) {
    if (property == "_MainTex") {
        mainTexture = std::move(texture);
        return;
    }
    _textures.insert_or_assign(std::string(property), std::move(texture));
}

std::string Material::GetTexture(std::string_view property) const {
    if (property == "_MainTex") return mainTexture;
    auto it = _textures.find(property);
    return it == _textures.end() ? std::string() : it->second;
}

}  // namespace qs
