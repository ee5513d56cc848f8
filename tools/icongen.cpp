// zolga-icongen: writes the game's icon as an SVG file: the player's white arrowhead
// under a blue common alien, drawn from the outline tables the game itself draws, as
// bold vector lines on a dark rounded square that reads on light and dark menus. The
// PNG sizes are rendered from this file by rsvg-convert at build time.
//
// Usage: zolga-icongen <file.svg>   (its folder is created if missing)
#include "actors/Outlines.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr double kCanvas = 256;      // the icon's own units; the viewBox is 0 0 256 256
constexpr double kStroke = 12;       // bold enough to stay visible at 16 x 16
const char* const kBackground = "#0b0b24";
const char* const kRim = "#4a4a8a";  // keeps the dark square apart from a dark menu
const char* const kShipColour = "#ffffff";
const char* const kAlienColour = "#0a78ff";  // the common alien's 10, 120, 255

// Places an outline in the icon: the game's units scaled about `origin` (y up) onto
// the canvas point (cx, cy) (y down).
struct Placement {
    double scale, cx, cy;
    double originX, originY;
    std::string point(const Vec2& p) const {
        std::ostringstream out;
        out << cx + scale * (p.x - originX) << ',' << cy - scale * (p.y - originY);
        return out.str();
    }
};

template <std::size_t N>
std::string polygon(const Vec2 (&points)[N], const Placement& at, const char* colour) {
    std::string list;
    for (const Vec2& p : points) list += (list.empty() ? "" : " ") + at.point(p);
    return "  <polygon points=\"" + list + "\" stroke=\"" + colour + "\"/>\n";
}

// GL_LINES: every two points make one stroke.
template <std::size_t N>
std::string strokes(const Vec2 (&points)[N], const Placement& at, const char* colour) {
    std::string out;
    for (std::size_t i = 0; i + 1 < N; i += 2) {
        out += "  <polyline points=\"" + at.point(points[i]) + " " + at.point(points[i + 1]) +
               "\" stroke=\"" + colour + "\"/>\n";
    }
    return out;
}

std::string icon() {
    // The alien (centred on its own origin) high, the ship (box 24 x 32 from (0, 0),
    // centred on (12, 16)) low, as the formation stands over the player in play.
    const Placement alien{2.6, kCanvas / 2, 64, 0, 0};
    const Placement ship{3.1, kCanvas / 2, 184, 12, 16};
    std::ostringstream svg;
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kCanvas << "\" height=\"" << kCanvas
        << "\" viewBox=\"0 0 " << kCanvas << ' ' << kCanvas << "\">\n"
        << "  <title>Zolga Virade</title>\n"
        << "  <rect x=\"6\" y=\"6\" width=\"244\" height=\"244\" rx=\"36\" fill=\"" << kBackground
        << "\" stroke=\"" << kRim << "\" stroke-width=\"6\"/>\n"
        << "  <g fill=\"none\" stroke-width=\"" << kStroke << "\" stroke-linejoin=\"round\" stroke-linecap=\"round\">\n"
        << polygon(shapes::frame0, alien, kAlienColour) << strokes(shapes::eyes, alien, kAlienColour)
        << polygon(shapes::levelPoints, ship, kShipColour) << "  </g>\n"
        << "</svg>\n";
    return svg.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <file.svg>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path file = argv[1];
    std::error_code error;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);
    std::ofstream out(file, std::ios::binary);
    out << icon();
    out.close();
    if (!out) {
        std::fprintf(stderr, "zolga-icongen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
