// What keeps a text readable on any background: a Shadow on the text's object makes the client
// draw the text once more behind itself in `effectColor`, moved by `effectDistance`; an Outline
// draws it four times, moved by the distance along both diagonals, so it is ringed on all sides.
// The markup's colours give way to the effect's colour in those copies; their alpha stays.
#pragma once

#include "engine/component.h"
#include "engine/ui/color.h"

#include <glm/vec2.hpp>

namespace qs::ui {

class Shadow : public Component {
public:
    Color effectColor{0, 0, 0, 0.5f};
    glm::vec2 effectDistance{1, -1};  // canvas units, y up
    bool useGraphicAlpha = true;      // the copies fade with the text

    // The offsets of the copies, in canvas units.
    virtual int CopyCount() const { return 1; }
    glm::vec2 CopyOffset(int i) const;
};

class Outline : public Shadow {
public:
    int CopyCount() const override { return 4; }
};

}  // namespace qs::ui
