"""The page's frame: black, titled with the game's name first, with its icon; the canvas
on the largest 4:3 area of the window, centred, its drawing buffer the area's pixels,
following every resize, while the game keeps drawing its 800 x 600 field; arrows and space
never scroll the page."""

import os
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import webpage  # noqa: E402
from webpage import Keys, check  # noqa: E402

# viewport -> the canvas's (left, top, width, height) in CSS pixels
LAYOUTS = [
    ((800, 600), (0, 0, 800, 600)),
    ((1000, 600), (100, 0, 800, 600)),
    ((640, 800), (0, 160, 640, 480)),
    ((1280, 720), (160, 0, 960, 720)),
    ((801, 601), (0, 0, 801, 600)),
    ((400, 300), (0, 0, 400, 300)),
]


def test(folder, build):
    with webpage.Page(folder) as page:
        page.wait_for_state("ready")
        check(page.driver.title.startswith("Zolga Virade: "), "the page's title is %r" % page.driver.title)
        icons = page.js("return Array.from(document.querySelectorAll('link[rel=icon]'), l => l.href);")
        check(any(icon.endswith("/favicon.svg") for icon in icons), "no favicon: %s" % icons)
        for icon in ("favicon.svg", "favicon.png"):
            check(os.path.getsize(os.path.join(folder, icon)) > 100, "%s is missing or empty" % icon)
        check(page.js("return getComputedStyle(document.body).backgroundColor;") == "rgb(0, 0, 0)",
              "the page is not black")

        page.key(Keys.ENTER)  # starts the program; the title is up
        page.wait_for(lambda: page.shot().lit(0, 0, 800, 600) > 0, 5, "the title screen")
        page.key(Keys.ENTER)  # play, where arrows and space are the game's
        for (width, height), expected in LAYOUTS:
            page.resize(width, height)
            page.wait_for(lambda: page.js("return innerWidth;") == width, 3, "the viewport to be %d wide" % width)
            # The page fits its game on the browser's resize event, which a loaded machine
            # delivers a little after the viewport changed: allow it a moment.
            deadline = time.monotonic() + 3
            rect = tuple(round(v) for v in page.canvas_rect())
            while rect != expected and time.monotonic() < deadline:
                time.sleep(0.05)
                rect = tuple(round(v) for v in page.canvas_rect())
            check(rect == expected, "at %dx%d the canvas is at %s, expected %s" % (width, height, rect, expected))
            size = page.js("var c = document.getElementById('canvas'); return [c.width, c.height];")
            check(size == list(expected[2:]), "at %dx%d the game's drawing buffer is %s, not the area's %s"
                  % (width, height, size, expected[2:]))
            page.key(Keys.DOWN, Keys.RIGHT, Keys.SPACE, Keys.LEFT)
            scrolled = page.js("return [scrollX, scrollY];")
            check(scrolled == [0, 0], "the page scrolled to %s at %dx%d" % (scrolled, width, height))
        # Outside the canvas the page stays black: the game's picture sits only in its 4:3 area.
        page.resize(1000, 600)
        time.sleep(0.2)
        pixels = page.screenshot()
        check(not pixels[:, :100].any() and not pixels[:, 900:].any(), "something drawn beside the canvas")
        check(pixels[:, 100:900].any(), "nothing drawn on the canvas")
        page.check_console_clean()


if __name__ == "__main__":
    webpage.run(test)
