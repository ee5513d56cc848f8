// The outline tables of the player's ship and the common alien, in the actor's own
// units (y up). The actors draw them, and the icon generator draws the game's icon
// from the same tables, so the icon always shows the ships as the game draws them.
#pragma once

#include "actors/Actor.h"

namespace shapes {

// The player's ship, level, in drawing order; its box is 24 x 32 from (0, 0).
inline constexpr Vec2 levelPoints[] = {{12, 32}, {24, 13}, {18, 0}, {12, 8}, {6, 0}, {0, 13}};

// The alien's two outline frames, centred on (0, 0); they differ only in the two lowest points.
inline constexpr Vec2 frame0[] = {{-8, -16}, {-16, -4}, {-2, 0}, {-12, 12}, {0, 16}, {12, 12},
                                  {2, 0},    {16, -4},  {8, -16}, {10, -6}, {0, -2}, {-10, -6}};
inline constexpr Vec2 frame1[] = {{-5, -16}, {-16, -4}, {-2, 0}, {-12, 12}, {0, 16}, {12, 12},
                                  {2, 0},    {16, -4},  {5, -16}, {10, -6}, {0, -2}, {-10, -6}};

// The alien's eyes: two strokes drawn as GL_LINES.
inline constexpr Vec2 eyes[] = {{-8, 11}, {-2, 9}, {8, 11}, {2, 9}};

}  // namespace shapes
