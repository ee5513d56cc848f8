// The star field: random points falling through the band between the boundary lines.
#include "session/Star.h"

#include "session/GameSession.h"

#include <algorithm>
#include <cstdlib>

namespace {

std::uint32_t randomBelow(std::uint32_t range) { return static_cast<std::uint32_t>(std::rand()) % range; }

}  // namespace

Star::Star() { reset(); }

void Star::reset() {
    // A window with no width or no band between the lines still gets a range of one.
    const auto width = static_cast<std::uint32_t>(std::max(GameSession::windowWidth(), 1));
    const std::int64_t band = std::int64_t{session.topY} - std::int64_t{session.bottomY};
    const auto bandRange = static_cast<std::uint32_t>(std::clamp<std::int64_t>(band, 1, UINT32_MAX));
    x = static_cast<float>(randomBelow(width));
    y = static_cast<float>(session.bottomY + randomBelow(bandRange));
    speed = static_cast<float>(64 + randomBelow(128));
    for (auto& component : colour) component = static_cast<std::uint8_t>(randomBelow(256));
}

void Star::scroll() {
    y -= session.dt * speed;
    if (y < static_cast<float>(session.bottomY)) {
        reset();
        y = static_cast<float>(session.topY);
    }
}
