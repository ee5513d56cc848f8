// Where something's strokes land when drawn through the recording fake, as a box in window
// units: for checking that captions keep clear of one another.
#pragma once

#include "FakeGL.h"
#include "draw/Draw.h"

#include "text/TextLabel.h"

#include <algorithm>

struct Box {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    bool meets(const Box& o) const { return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1; }
};

// Where a caption's strokes land, drawn on its own through the fake (its log is cleared).
inline Box drawnBox(const TextLabel& label) {
    fakegl::clearLog();
    draw(label);
    Box box;
    for (const auto& p : fakegl::primitives())
        for (const auto& v : p.vertices) {
            box.x0 = std::min(box.x0, v.x), box.x1 = std::max(box.x1, v.x);
            box.y0 = std::min(box.y0, v.y), box.y1 = std::max(box.y1, v.y);
        }
    return box;
}
