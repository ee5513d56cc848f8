"""The playing screen in a real window: the field, the ship, its laser, the stars and pause.

The aliens' first attack comes 2 s after Enter and may cost the ship, so the checks that
need the ship in one piece come first and the test stays short."""

import os
import sys
import time

import numpy as np

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import ALIEN_BLUE, CYAN, MAGENTA, WHITE, check  # noqa: E402

SHIP_ROWS = (53, 85)        # above the boundary line at 50; the ship's box reaches 82
FIELD = (52, 548)           # strictly between the two boundary lines
ALIEN_COLOURS = (MAGENTA, CYAN, ALIEN_BLUE)


def boundary_line(shot, y):
    """True when a white line crosses the whole window at y (the pixel row may round down)."""
    return any(shot.count(0, row, 800, row + 1, WHITE) >= 798 for row in (y - 1, y))


def ship_box(shot):
    """(x0, y0, x1, y1) of the ship's white outline above the boundary line, or None."""
    return shot.extent(0, SHIP_ROWS[0], 800, SHIP_ROWS[1], WHITE)


class ShipLost(harness.Failure):
    """The ship is not whole on its row: an early attack run may have destroyed it."""


def ship_centre(shot):
    box = ship_box(shot)
    if box is None or not 18 <= box[2] - box[0] <= 26:
        raise ShipLost("the ship is not whole on its row: white outline %s" % (box,))
    return (box[0] + box[2]) / 2


def alien_mask(shot):
    masks = [shot.mask(0, FIELD[0], 800, FIELD[1], colour) for colour in ALIEN_COLOURS]
    return masks[0] | masks[1] | masks[2]


def stars(shot):
    """{colour: (x, y)} of the lit pixels in the field that are neither aliens nor white,
    keeping only colours seen once, so a star can be found again by its colour."""
    seen = {}
    region = shot.region(0, FIELD[0], 800, FIELD[1])
    ys, xs = np.nonzero(np.any(region != 0, axis=2))
    for x, y in zip(xs, ys):
        colour = tuple(int(c) for c in region[y, x])
        if colour in ALIEN_COLOURS or colour == WHITE:
            continue
        seen[colour] = None if colour in seen else (int(x), int(y) + FIELD[0])
    return {c: p for c, p in seen.items() if p is not None}


def star_moves(earlier, later):
    """How many stars, matched by colour, fell (same x, lower y) and how many did not."""
    a, b = stars(earlier), stars(later)
    fell = stayed = 0
    for colour, (x, y) in a.items():
        if colour in b:
            bx, by = b[colour]
            if bx == x and by < y:
                fell += 1
            else:
                stayed += 1
    return fell, stayed


def check_field(shot):
    check(boundary_line(shot, 50), "no white boundary line across the window at y = 50")
    check(boundary_line(shot, 550), "no white boundary line across the window at y = 550")

    box = ship_box(shot)
    check(box is not None, "no white ship above the lower boundary line")
    check(386 <= box[0] <= 390 and 409 <= box[2] <= 413 and 78 <= box[3] <= 83,
          "ship outline spans %s, expected x 388..412 and y up to 82" % (box,))

    # Two reserve icons (the third ship is in play), white, on the row at y = 5.
    for left in (742, 771):
        check(shot.count(left, 5, left + 25, 38, WHITE) > 30, "no reserve icon at x = %d" % left)
    check(shot.count(690, 0, 740, 45, WHITE) == 0, "a third reserve icon is shown")

    # HUD: the score at (10, 560) and "LEVEL 1" right-aligned to 790, both white.
    check(shot.count(10, 559, 182, 587, WHITE) > 100, "no score caption at (10, 560)")
    level = shot.extent(400, 555, 800, 600, WHITE)
    check(level is not None and 655 <= level[0] <= 665 and level[2] <= 791,
          "the level caption spans %s, expected right-aligned from x = 657" % (level,))
    check(shot.count(185, 555, 650, 600, WHITE) == 0, "white pixels between the two HUD captions")

    check(len(stars(shot)) >= 40, "only %d stars seen between the lines" % len(stars(shot)))


def hold_until(game, key, done, timeout, what):
    """Holds the key down until done(shot) is true; returns that shot."""
    game.key_down(key)
    try:
        return game.wait_for(done, timeout, what, interval=0)
    finally:
        game.key_up(key)


def check_steering(game):
    """Held arrows move the ship at 400 units per second and the window's edges stop it
    (x from 0 to 800 - 24). The speed is the slope of a line fitted to the screenshots of a
    run across the window, so that the time one screenshot takes does not decide it."""
    game.key_down("Left")
    try:
        game.wait_for(lambda s: ship_centre(s) < 20, 4, "the ship to reach the left edge", interval=0)
        time.sleep(0.2)
        box = ship_box(game.shot())
    finally:
        game.key_up("Left")
    check(box is not None and 0 <= box[0] <= 3, "the ship did not stop at the left edge: outline spans %s" % (box,))

    game.key_down("Right")
    try:
        samples = []
        # A crossing takes 2 s: the run is bounded by time, not by a count of screenshots,
        # which a fast screen takes a hundred of in that time.
        deadline = time.monotonic() + 6
        while True:
            shot = game.shot()
            x = ship_centre(shot)
            if x > 760:
                break
            if x > 40:
                samples.append((shot.taken_at, x))
            check(time.monotonic() < deadline, "the ship never reached the right edge")
        time.sleep(0.3)
        a = game.shot()
        time.sleep(0.3)
        b = game.shot()
    finally:
        game.key_up("Right")
    check(len(samples) >= 3, "too few screenshots of the moving ship to measure its speed: %s" % samples)
    ts = np.array([t for t, _ in samples])
    xs = np.array([x for _, x in samples])
    speed = np.polyfit(ts - ts[0], xs, 1)[0]
    print("ship speed: %.0f units/s over %d screenshots" % (speed, len(samples)))
    check(330 <= speed <= 470, "the ship moved right at %.0f units/s, expected about 400" % speed)
    ship_centre(b)
    box = ship_box(b)
    check(box == ship_box(a) and box[2] <= 799 and box[0] >= 770,
          "the ship did not stop at the right edge: outline spans %s, then %s" % (ship_box(a), box))


def check_laser(game):
    """Space shows the laser: a white vertical line, 32 units long, at the ship's centre,
    climbing. A slow screenshot can miss its 0.9 s flight, so a miss is tried again."""
    for attempt in range(3):
        x = int(round(ship_centre(game.shot())))
        game.key("space")
        fired = time.monotonic()
        seen = []  # (time, extent) of the laser once clear of the ship's nose at 82
        while time.monotonic() < fired + 1.2 and len(seen) < 2:
            shot = game.shot()
            box = shot.extent(x - 3, 84, x + 4, 549, WHITE)
            if box is not None and box[1] > 84 and (not seen or shot.taken_at > seen[0][0] + 0.1):
                seen.append((shot.taken_at, box))
        if len(seen) == 2:
            low, high = seen[0][1], seen[1][1]
            check(low[2] - low[0] <= 1 and 30 <= low[3] - low[1] <= 33,
                  "the laser is not a 32-unit vertical line: %s" % (low,))
            check(high[1] > low[1] + 20, "the laser did not climb: from y %d to %d" % (low[1], high[1]))
            return
        time.sleep(1.0)  # let a laser still in flight leave before the next try
    raise harness.Failure("no climbing laser seen above the ship after space, in 3 tries")


def play(binary):
    with harness.Game(binary, time_limit=55) as game:
        game.key("Return")
        # Both lines in one shot: a star passing over one can hide it from a single screenshot.
        first = game.wait_for(lambda s: boundary_line(s, 50) and boundary_line(s, 550), 10,
                              "the playing screen after Enter")
        game.save_shot("field")
        check_field(first)

        later = game.shot()
        fell, stayed = star_moves(first, later)
        check(fell >= 15 and fell > 3 * stayed, "stars did not fall: %d fell, %d did not" % (fell, stayed))

        check_steering(game)
        check_laser(game)

        # Pause: nothing of the play moves, not even a steered ship; the stars fall on.
        game.key("p")
        time.sleep(0.2)
        game.key_down("Left")
        try:
            a = game.shot()
            time.sleep(0.6)
            b = game.shot()
        finally:
            game.key_up("Left")
        changed = int((alien_mask(a) != alien_mask(b)).sum())
        check(changed <= 12, "%d alien pixels changed while paused" % changed)
        check(ship_box(a) == ship_box(b), "the ship moved while paused: %s then %s" % (ship_box(a), ship_box(b)))
        fell, stayed = star_moves(a, b)
        check(fell >= 15, "the stars stopped while paused: %d fell, %d did not" % (fell, stayed))

        # Resumed, the play moves again.
        game.key("p")
        time.sleep(0.2)
        a = game.shot()
        time.sleep(0.6)
        b = game.shot()
        check(int((alien_mask(a) != alien_mask(b)).sum()) > 12, "the aliens did not move after the pause ended")

        game.key("q")
        game.expect_clean_exit("q during play")


def test(binary):
    # An attack run can destroy the ship within the first seconds of play; only then is
    # the whole scenario run again, in a new game.
    for attempt in range(1, 4):
        try:
            return play(binary)
        except ShipLost as lost:
            print("attempt %d: %s" % (attempt, lost))
    raise harness.Failure("the ship was lost early in 3 games in a row")


if __name__ == "__main__":
    harness.run(test)
