"""Touch, with Chromium's touch emulation: a tap starts the program and answers Enter on the
title; holding the right third of the canvas steers right, the left third left; a tap in
the middle third fires; a two-finger tap pauses and resumes."""

import os
import sys
import time

sys.dont_write_bytecode = True
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "e2e"))
import webpage  # noqa: E402
from webpage import check  # noqa: E402
from test_playing import alien_mask, boundary_line, ship_centre  # noqa: E402

PLAYER_SHOT = 0.20
LEFT, MIDDLE, RIGHT = (100, 300), (400, 300), (700, 300)


def tap(page, *points):
    page.touch("touchStart", points)
    page.touch("touchEnd", [])


def hold_until(page, point, done, what):
    page.touch("touchStart", [point])
    try:
        return page.wait_for(lambda: done(ship_centre(page.shot())), 4, what, interval=0)
    finally:
        page.touch("touchEnd", [])


def play(page):
    page.wait_for_state("ready")
    tap(page, MIDDLE)
    page.wait_for_state("playing", 5)
    page.wait_for(lambda: page.sounds_of(4.30), 5, "the opening sound after the first tap")
    page.wait_for(lambda: page.shot().lit(0, 0, 800, 600) > 0, 5, "the title screen after a tap")
    tap(page, LEFT)  # any tap answers Enter on the title
    page.wait_for(lambda: boundary_line(page.shot(), 50), 10, "the playing screen after a tap")

    start = ship_centre(page.shot())
    hold_until(page, RIGHT, lambda x: x > start + 100, "the ship to steer right while the right third is held")
    time.sleep(0.2)
    stopped = ship_centre(page.shot())
    time.sleep(0.3)
    check(abs(ship_centre(page.shot()) - stopped) < 1, "the ship kept moving after the finger lifted")
    hold_until(page, LEFT, lambda x: x < stopped - 100, "the ship to steer left while the left third is held")

    shots = len(page.sounds_of(PLAYER_SHOT))
    x = int(round(ship_centre(page.shot())))
    tap(page, MIDDLE)
    page.wait_for(lambda: page.shot().extent(x - 3, 84, x + 4, 549, (255, 255, 255)), 2,
                  "a laser above the ship after a tap in the middle", interval=0)
    page.wait_for(lambda: len(page.sounds_of(PLAYER_SHOT)) > shots, 2, "the laser's sound after the tap")

    tap(page, LEFT, RIGHT)
    time.sleep(0.2)
    a = page.shot()
    time.sleep(0.6)
    b = page.shot()
    check(int((alien_mask(a) != alien_mask(b)).sum()) <= 12, "the aliens moved after a two-finger tap")
    tap(page, LEFT, RIGHT)
    time.sleep(0.6)
    check(int((alien_mask(b) != alien_mask(page.shot())).sum()) > 12, "a second two-finger tap did not resume")


def test(folder, build):
    webpage.in_new_games(folder, play, touch=True)


if __name__ == "__main__":
    webpage.run(test)
