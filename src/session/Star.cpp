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
    const std::size_t count = stars.size();
    std::size_t firstBelow = count;
    for (std::size_t i = count; i-- > 0;) {
        stars[i].y -= dt * stars[i].speed;
        if (stars[i].y < bottom) firstBelow = i;
    }
    for (std::size_t i = firstBelow; i < count; ++i)
        if (stars[i].y < bottom) {
            stars[i].reset(f);
            stars[i].y = static_cast<float>(f.topY);
        }
}

void Star::scroll(const Frame& f) {
    y -= f.dt * speed;
    if (y < static_cast<float>(f.bottomY)) {
        reset(f);
        y = static_cast<float>(f.topY);
    }
}
