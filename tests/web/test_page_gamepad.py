"""A gamepad plays the page through the browser's Gamepad API, with the desktop's mapping:
the south button answers Enter on the title, the d-pad and the stick steer (a resting
stick does not), the south button fires, Start pauses and resumes. The pad is simulated:
navigator.getGamepads answers with one standard-layout pad that the test presses."""

import os
import sys
import time

sys.dont_write_bytecode = True
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "e2e"))
import webpage  # noqa: E402
from webpage import check  # noqa: E402
from test_playing import alien_mask, boundary_line, ship_box, ship_centre  # noqa: E402

SOUTH, START, LEFT, RIGHT = 0, 9, 14, 15

SIMULATED_PAD = """
window.__pad = { id: "simulated pad", index: 0, connected: true, mapping: "standard",
                 axes: [0, 0, 0, 0], buttons: [] };
for (var i = 0; i < 17; ++i) window.__pad.buttons.push({ pressed: false, value: 0 });
window.__padReads = 0;  // the page reads the pad once a frame
navigator.getGamepads = function () { ++window.__padReads; return [window.__pad]; };
"""


def press(page, button, down=True):
    page.js("__pad.buttons[arguments[0]].pressed = arguments[1];", button, down)


def frames_read(page, frames=3):
    """Waits until the page has read the pad in FRAMES more frames, however slow they come."""
    start = page.js("return __padReads;")
    page.wait_for(lambda: page.js("return __padReads;") >= start + frames, 30,
                  "the page to read the pad in %d more frames" % frames)


def tap(page, button):
    press(page, button)
    frames_read(page)  # several frames see it held
    press(page, button, False)
    frames_read(page)


def stick(page, x):
    page.js("__pad.axes[0] = arguments[0];", x)


def steer(page, hold, release, beyond, what):
    start = ship_centre(page.shot())
    hold()
    try:
        page.wait_for(lambda: beyond(ship_centre(page.shot()), start), 4, what)
    finally:
        release()


def play(page):
    page.key("x")
    page.wait_for(lambda: page.shot().lit(0, 0, 800, 600) > 0, 5, "the title screen")
    tap(page, SOUTH)
    page.wait_for(lambda: boundary_line(page.shot(), 50), 10, "the playing screen after the south button")

    stick(page, 0.3)  # inside the dead zone: a resting stick
    a = ship_box(page.shot())
    time.sleep(0.5)
    check(ship_box(page.shot()) == a, "a stick at rest in its dead zone steered the ship")
    stick(page, 0)
    steer(page, lambda: press(page, LEFT), lambda: press(page, LEFT, False),
          lambda x, start: x < start - 80, "the ship to move left with the d-pad")
    steer(page, lambda: stick(page, 1.0), lambda: stick(page, 0),
          lambda x, start: x > start + 80, "the ship to move right with the stick")

    x = int(round(ship_centre(page.shot())))
    tap(page, SOUTH)
    page.wait_for(lambda: page.shot().extent(x - 3, 84, x + 4, 549, (255, 255, 255)) is not None, 2,
                  "a laser above the ship after the south button")

    tap(page, START)
    time.sleep(0.2)
    a = page.shot()
    time.sleep(0.6)
    check(int((alien_mask(a) != alien_mask(page.shot())).sum()) <= 12, "the aliens moved after Start paused")
    tap(page, START)
    time.sleep(0.6)
    check(int((alien_mask(a) != alien_mask(page.shot())).sum()) > 12, "the aliens did not move after Start again")


def test(folder, build):
    webpage.in_new_games(folder, play, setup=webpage.loaded_with(SIMULATED_PAD))


if __name__ == "__main__":
    webpage.run(test)
