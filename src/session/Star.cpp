// The star field: random points falling through the band between the boundary lines.
#include "session/Star.h"

#include "rules/Random.h"

#include <algorithm>

Star::Star(const Frame& f) { reset(f); }

void Star::reset(const Frame& f) {
    // A window with no width or no band between the lines still gets a range of one.
    const auto width = static_cast<std::uint32_t>(std::max(f.windowWidth, 1));
    const std::int64_t band = std::int64_t{f.topY} - std::int64_t{f.bottomY};
    const auto bandRange = static_cast<std::uint32_t>(std::clamp<std::int64_t>(band, 1, UINT32_MAX));
    Random& random = *f.random;
    x = static_cast<float>(random.below(width));
    y = static_cast<float>(f.bottomY + random.below(bandRange));
    speed = static_cast<float>(64 + random.below(128));
    for (auto& component : colour) component = static_cast<std::uint8_t>(random.below(256));
}

void scrollStars(std::vector<Star>& stars, const Frame& f) {
    const float dt = f.dt;
    const auto bottom = static_cast<float>(f.bottomY);
    for (Star& star : stars) star.y -= dt * star.speed;
    for (Star& star : stars)
        if (star.y < bottom) {
            star.reset(f);
            star.y = static_cast<float>(f.topY);
        }
}
