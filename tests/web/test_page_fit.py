"""The game fits the window it opens in, from the first frame: the window's size is set
before the page loads (a desktop window, a big screen, a phone upright and on its side with
touch), and after the first key or tap the canvas is the largest centred 4:3 area, with the
title's captions, the whole formation, the ship and both boundary lines on the screen; the
page never scrolls; a phone is invited to tap, with the touch controls first, and a touch
on the right third of the game as seen steers right. Turning the phone fits it again.
The canvas's drawing buffer is the area's device pixels (a phone's 3 to a CSS pixel, and a
window of 3840 x 2160 device pixels), and the game's lines are drawn sharp at that size: the
lower boundary line, one unit of the 800 x 600 field, is at most a pixel wider than the
scale across, every pixel of it at full brightness.

The picture is read back at the game's 800 x 600 by colour family (a line scaled down is
blended with the black around it), not by exact colour."""

import os
import sys

import numpy as np
from PIL import Image

sys.dont_write_bytecode = True
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "e2e"))
import webpage  # noqa: E402
from webpage import Keys, check  # noqa: E402
from test_playing import ShipLost  # noqa: E402
from test_title import CENTRED  # noqa: E402
from test_game import ROWS_Y  # noqa: E402
from harness import ALIEN_BLUE, CYAN, MAGENTA, ORANGE, TITLE_BLUE, WHITE  # noqa: E402

# (viewport, phone, device pixels to a CSS pixel) -> the canvas's (left, top, width, height)
# in CSS pixels
CASES = [
    ((1200, 700), False, 1, (133, 0, 933, 699)),
    ((1920, 1080), False, 1, (240, 0, 1440, 1080)),
    ((1280, 720), False, 3, (160, 0, 960, 720)),
    ((390, 844), True, 3, (0, 276, 390, 292)),
    ((844, 390), True, 3, (162, 0, 520, 390)),
]

# Colour families, by the direction of the colour (a blended line keeps it, only darker).
FAMILIES = {"white": WHITE, "cyan": CYAN, "magenta": MAGENTA, "blue": TITLE_BLUE, "orange": ORANGE}
FAMILY_OF = {WHITE: "white", CYAN: "cyan", MAGENTA: "magenta", TITLE_BLUE: "blue", ALIEN_BLUE: "blue",
             ORANGE: "orange"}


class View:
    """The canvas as seen, scaled back to the game's 800 x 600 and read in game units (y up)."""

    def __init__(self, page):
        left, top, width, height = (int(round(v * page.scale)) for v in page.canvas_rect())
        seen = page.screenshot()[top:top + height, left:left + width]
        pixels = np.asarray(Image.fromarray(seen).resize((800, 600), Image.BOX), dtype=np.float64)[::-1]
        bright = pixels.max(axis=2)
        direction = pixels / np.maximum(bright, 1)[..., None]
        names = list(FAMILIES)
        refs = np.array([np.array(FAMILIES[n], dtype=np.float64) / 255 for n in names])
        distance = np.linalg.norm(direction[:, :, None, :] - refs[None, None], axis=3)
        nearest = distance.argmin(axis=2)
        lit = (bright >= 60) & (distance.min(axis=2) < 0.25)
        self.masks = {name: lit & (nearest == i) for i, name in enumerate(names)}

    def mask(self, family, x0, y0, x1, y1):
        return self.masks[family][max(0, y0):y1, max(0, x0):x1]

    def extent(self, family, x0, y0, x1, y1):
        ys, xs = np.nonzero(self.mask(family, x0, y0, x1, y1))
        if len(xs) == 0:
            return None
        return int(xs.min()) + max(0, x0), int(ys.min()) + max(0, y0), int(xs.max()) + max(0, x0), int(ys.max()) + max(0, y0)


def check_captions(view):
    for what, colour, y0, y1, left in CENTRED:
        box = view.extent(FAMILY_OF[colour], 0, y0 - 3, 800, y1 + 3)
        check(box is not None, "caption %r is not on the screen" % what)
        x0, _, x1, _ = box
        check(left - 4 <= x0 <= left + 20 and abs((x0 + x1) / 2 - 400) <= 12,
              "caption %r spans x %d..%d, expected from about %d, centred on 400" % (what, x0, x1, left))


def boundary_line(view, y):
    return any(view.mask("white", 0, row, 800, row + 1).sum() >= 760 for row in range(y - 2, y + 3))


def runs(view, families, y0, y1):
    """(first x, last x) of each run of columns with the families' colours in y0..y1, split
    where no such column comes for 4 units; runs under 8 units wide (stars) left out."""
    columns = np.zeros(800, dtype=bool)
    for family in families:
        columns |= view.mask(family, 0, y0, 800, y1).any(axis=0)
    found, start, last = [], None, None
    for x in [int(x) for x in np.nonzero(columns)[0]] + [None]:
        if start is not None and (x is None or x - last >= 4):
            if last - start >= 8:
                found.append((start, last))
            start = None
        if x is not None:
            start = x if start is None else start
            last = x
    return found


def ship_centre(view):
    found = [r for r in runs(view, ["white"], 53, 86) if 14 <= r[1] - r[0] <= 30]
    if len(found) != 1:
        raise ShipLost("the ship is not whole on its row: white runs %s" % runs(view, ["white"], 53, 86))
    return (found[0][0] + found[0][1]) / 2


def aliens_in_rows(view):
    return [len(runs(view, ("cyan", "magenta", "blue"), y - 16, y + 16)) for y in ROWS_Y]


def check_not_scrolled(page, what):
    size = page.js("var e = document.documentElement; return [e.scrollWidth, e.scrollHeight, innerWidth, innerHeight,"
                   " scrollX, scrollY];")
    check(size[0] <= size[2] and size[1] <= size[3] and size[4:] == [0, 0],
          "%s: the page is %dx%d in a %dx%d window, scrolled to %s" % (what, size[0], size[1], size[2], size[3], size[4:]))


def check_on_screen(page, element, what):
    r = page.js("var r = document.getElementById(arguments[0]).getBoundingClientRect();"
                "return [r.left, r.top, r.right, r.bottom, innerWidth, innerHeight];", element)
    check(r[0] >= 0 and r[1] >= 0 and r[2] <= r[4] and r[3] <= r[5], "%s reaches outside the window: %s" % (what, r))


def check_crisp(page, what):
    """The drawing buffer has the area's device pixels, and the lower boundary line (white,
    one unit at y = 50) crosses each column of the area's middle half as a run of full-bright
    rows at most one wider than the scale: drawn at the screen's pixels, not scaled up."""
    left, top, width, height = page.canvas_rect()
    buffer = page.js("var c = document.getElementById('canvas'); return [c.width, c.height];")
    area = [int(round(width * page.scale)), int(round(height * page.scale))]
    check(buffer == area, "%s: the drawing buffer is %s, the area's device pixels %s" % (what, buffer, area))
    scale = area[1] / 600
    x0, y0 = int(round(left * page.scale)), int(round(top * page.scale))
    row = y0 + area[1] - 50 * scale
    reach = int(2 * scale) + 3
    band = page.screenshot()[int(row) - reach:int(row) + reach + 1, x0 + area[0] // 4:x0 + area[0] * 3 // 4]
    lit = band.max(axis=2) >= 60
    widths = lit.sum(axis=0)
    across = int(np.median(widths))
    full = (band.min(axis=2)[lit] >= 200).mean()
    check(1 <= across <= scale + 1, "%s: the lower boundary line is %d device pixels across at a scale of %.2f"
          % (what, across, scale))
    check(full >= 0.95, "%s: only %.0f%% of the boundary line's pixels are full white: its edges are soft"
          % (what, 100 * full))


def pause(page):
    """Pauses or resumes play (p: a key reaches the game on a phone too)."""
    page.wait_for(lambda: page.js("return Module._zv_screen();") == 1, 5, "the playing screen")
    page.key("p")


def wait_for_view(page, done, what, timeout=10):
    return page.wait_for(lambda: (lambda v: v if done(v) else None)(View(page)), timeout, what, interval=0)


def fitted(page, expected, what):
    rect = tuple(int(round(v)) for v in page.canvas_rect())
    check(rect == expected, "%s: the canvas is at %s, expected %s" % (what, rect, expected))


def play(size, phone, expected):
    def run(page):
        what = "%dx%d%s at %d device pixels a pixel" % (size[0], size[1], " phone" if phone else "", page.scale)
        page.wait_for_state("ready")
        invitation = page.message()
        first_row = page.js("return document.querySelector('#guide th').textContent;")
        if phone:
            check(invitation == "Tap to play" and first_row == "Touch",
                  "%s: the invitation reads %r with %r first in the guide" % (what, invitation, first_row))
        else:
            check(invitation.startswith("Press any key") and first_row == "Enter",
                  "%s: the invitation reads %r with %r first in the guide" % (what, invitation, first_row))
        check_on_screen(page, "guide", what + ": the key guide")
        check_not_scrolled(page, what + " at the invitation")

        if phone:
            page.touch("touchStart", [(size[0] // 2, size[1] // 2)])
            page.touch("touchEnd", [])
        else:
            page.key("x")
        page.wait_for_state("playing", 5)
        fitted(page, expected, what)
        check_captions(wait_for_view(page, lambda v: v.extent("cyan", 0, 397, 800, 456), what + ": the title"))
        check_not_scrolled(page, what + " on the title")
        upright = phone and size[1] > size[0]
        check(page.js("return !document.getElementById('turn').classList.contains('off');") == upright,
              "%s: the line suggesting to turn the phone is %s" % (what, "missing" if upright else "shown"))
        if upright:
            check_on_screen(page, "turn", what + ": the line suggesting to turn the phone")

        left, top, width, height = page.canvas_rect()
        if phone:
            page.touch("touchStart", [(left + width / 2, top + height / 2)])
            page.touch("touchEnd", [])
        else:
            page.key(Keys.ENTER)
        # Paused at once, so that the formation stays whole at home while it is read (its
        # first attack run comes 2 s into play); a passing star may hide an alien from a
        # shot, hence a few shots.
        pause(page)
        view = wait_for_view(page, lambda v: boundary_line(v, 50) and boundary_line(v, 550),
                             what + ": the playing screen with both boundary lines")
        check_crisp(page, what)
        # On a loaded machine the pause may come after the first attack run has taken an
        # alien or two from their rows, hence 28 at the least.
        counts = [aliens_in_rows(view)]
        while sum(counts[-1]) != 30 and len(counts) < 4:
            counts.append(aliens_in_rows(View(page)))
        check(max(sum(c) for c in counts) >= 28 and max(min(c) for c in counts) >= 9,
              "%s: not the whole formation on the screen: aliens in its rows %s" % (what, counts))
        start = ship_centre(view)
        pause(page)  # and on again
        if phone:  # the right third of the game as seen
            page.touch("touchStart", [(left + width * 5 / 6, top + height / 2)])
        else:
            page.key_down(Keys.RIGHT)
        try:
            wait_for_view(page, lambda v: ship_centre(v) > start + 60, what + ": the ship steering right", 4)
        finally:
            if phone:
                page.touch("touchEnd", [])
            else:
                page.key_up(Keys.RIGHT)

        if phone:  # turned: fitted again, the suggestion gone once the phone lies on its side
            turned = (size[1], size[0])
            page.resize(*turned)
            page.wait_for(lambda: page.js("return [innerWidth, innerHeight];") == list(turned), 3,
                          "the turned viewport")
            other = [c for c in CASES if c[0] == turned and c[1]][0][3]
            page.wait_for(lambda: tuple(int(round(v)) for v in page.canvas_rect()) == other, 10,
                          "%s turned: the canvas fitted at %s" % (what, other))
            wait_for_view(page, lambda v: boundary_line(v, 50), what + " turned: the lower boundary line")
            check_crisp(page, what + " turned")
            check(page.js("return !document.getElementById('turn').classList.contains('off');") == (turned[1] > turned[0]),
                  "%s turned: the line suggesting to turn the phone is wrong" % what)
            check_not_scrolled(page, what + " turned")
    return run


def test(folder, build):
    for size, phone, scale, expected in CASES:
        webpage.in_new_games(folder, play(size, phone, expected), width=size[0], height=size[1], mobile=phone,
                             scale=scale)
        print("%dx%d%s at %d device pixels a pixel: fitted, drawn sharp" % (size[0], size[1], " phone" if phone else "",
                                                                          scale))


if __name__ == "__main__":
    webpage.run(test)
