"""Takes the README's pictures of the browser page, from headless Chromium:

    web.png        the game in play in a 1200 x 700 browser window at 2 device pixels to a
                   CSS pixel, fitted to it (2400 x 1400 pixels)
    web-phone.png  the title on a phone on its side (844 x 390, touch) at 3 device pixels to a
                   CSS pixel, fitted to its height (2532 x 1170 pixels)

Both keep every device pixel: the page draws the game's lines at the screen's own resolution.

Usage: screenshot.py path/to/web-page-folder output-folder
"""

import os
import sys
import time

sys.dont_write_bytecode = True
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "e2e"))
import webpage  # noqa: E402
from PIL import Image  # noqa: E402
from webpage import Keys  # noqa: E402
from test_playing import ShipLost  # noqa: E402
from test_page_fit import View, boundary_line, ship_centre  # noqa: E402


def in_play(page):
    """The playing screen with its ship and a laser on its way, a moment into the game."""
    page.wait_for_state("ready")
    page.key("x")
    page.wait_for(lambda: View(page).extent("cyan", 0, 397, 800, 456), 10, "the title")
    page.key(Keys.ENTER)
    page.wait_for(lambda: boundary_line(View(page), 550), 10, "the playing screen")
    time.sleep(1.5)
    page.key(Keys.SPACE)
    time.sleep(0.15)
    pixels = page.screenshot()
    ship_centre(View(page))  # still whole a moment later: the picture shows it
    return pixels


def on_a_phone(page):
    page.wait_for_state("ready")
    page.touch("touchStart", [(page.width // 2, page.height // 2)])
    page.touch("touchEnd", [])
    page.wait_for(lambda: View(page).extent("cyan", 0, 397, 800, 456), 10, "the title")
    time.sleep(0.3)
    return page.screenshot()


def main(folder, out):
    for attempt in range(3):
        try:
            with webpage.Page(folder, width=1200, height=700, scale=2) as page:
                pixels = in_play(page)
                page.check_console_clean()
            break
        except ShipLost:
            continue
    Image.fromarray(pixels).save(os.path.join(out, "web.png"), optimize=True)
    with webpage.Page(folder, width=844, height=390, mobile=True) as page:
        pixels = on_a_phone(page)
        page.check_console_clean()
    Image.fromarray(pixels).save(os.path.join(out, "web-phone.png"), optimize=True)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    main(sys.argv[1], sys.argv[2])
