"""A whole game in a real window: the formation, its attack runs and missiles, three ships
lost with no input, the game-over screen, "y" to play again and "n" to quit.

With no input the ship never fires, so the final score is 0. Attack runs start at random,
so the waits poll with generous limits and fail with what they were waiting for."""

import os
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import ALIEN_BLUE, CYAN, GREEN, MAGENTA, ORANGE, TITLE_BLUE, WHITE, check  # noqa: E402

ROWS_Y = (518, 470, 422)     # the formation's rows in an 800 x 600 window
SLOT_SPACING = 48
GAME_LIMIT = 115             # seconds for one game to lose its three ships
TIME_LIMIT = 280             # the whole test, two games included


def slot_colour(index):
    row, column = divmod(index, 10)
    if column in (0, 9):
        return CYAN
    return MAGENTA if row == 0 else ALIEN_BLUE


def slot_box(formation_x, index):
    """(x0, y0, x1, y1) around the 32 x 32 alien of a place, one unit of slack each side."""
    row, column = divmod(index, 10)
    cx, cy = formation_x + SLOT_SPACING * column, ROWS_Y[row]
    return cx - 17, cy - 17, cx + 18, cy + 18


def slots_filled(masks, formation_x):
    """Indices of the places whose box holds its own kind's colour and no other alien colour.
    masks: {colour: boolean mask of the whole window, rows by y upwards}."""
    filled = []
    for index in range(30):
        x0, y0, x1, y1 = slot_box(formation_x, index)
        if x0 < 0 or x1 > 800:
            continue
        counts = {c: int(m[y0:y1, x0:x1].sum()) for c, m in masks.items()}
        own = slot_colour(index)
        if counts[own] >= 30 and sum(counts.values()) == counts[own]:
            filled.append(index)
    return filled


def middle_x(points):
    xs = [p[0] for p in points]
    return (min(xs) + max(xs)) / 2


def alien_centre(shot, colour, x, y):
    """The x of the middle of the alien of that colour nearest (x, y), within 24 units of
    x: the middle of its outline's extent (every alien is symmetric about its x), or None."""
    near = [g for g in harness.groups(shot.points(x - 40, y - 20, x + 41, y + 21, colour))
            if abs(middle_x(g) - x) <= 24]
    if not near:
        return None
    return middle_x(max(near, key=len))  # the outline, not the eyes or the leader's dot


def find_formation(shot):
    """(formation x, places at home), the x as drawn, to half a unit. The column-0 x that
    fits the most places is only roughly right: the boxes have slack, and its middle moves
    when the places at one end are empty, their aliens away on attack runs. The places at
    home found there give it exactly, each as its alien's middle less its column's
    distance from column 0."""
    masks = {c: shot.mask(0, 0, 800, 600, c) for c in (CYAN, MAGENTA, ALIEN_BLUE)}
    fits = {fx: len(slots_filled(masks, fx)) for fx in range(16, 340)}
    most = max(fits.values())
    best = [fx for fx, n in fits.items() if n == most]
    rough = best[len(best) // 2]
    home = {}
    for index in slots_filled(masks, rough):
        row, column = divmod(index, 10)
        centre = alien_centre(shot, slot_colour(index), rough + SLOT_SPACING * column, ROWS_Y[row])
        if centre is not None:
            home[index] = centre - SLOT_SPACING * column
    if not home:
        return rough, []
    fx = sorted(home.values())[len(home) // 2]
    return fx, sorted(i for i, x in home.items() if abs(x - fx) <= 1)


def clusters(points, gap=2):
    """Groups of points closer than gap + 1 to each other: (x0, y0, x1, y1, size) each."""
    found = []
    for members in harness.groups(points, gap):
        xs = [p[0] for p in members]
        ys = [p[1] for p in members]
        found.append((min(xs), min(ys), max(xs), max(ys), len(members)))
    return found


def below_formation(shot, colour):
    """Clusters of the colour in the field below the formation's lowest row."""
    if shot.count(0, 55, 800, 400, colour) > 3000:
        return []  # not the playing screen
    return clusters(shot.points(0, 55, 800, 400, colour))


def attackers(shot):
    """Aliens away from the formation: alien-sized clusters below its lowest row."""
    return [c for colour in (MAGENTA, CYAN, ALIEN_BLUE) for c in below_formation(shot, colour)
            if c[2] - c[0] >= 20 or c[3] - c[1] >= 20]


def missiles(shot):
    """Missile-sized blue clusters (a 16-unit star) below the formation."""
    return [c for c in below_formation(shot, ALIEN_BLUE)
            if c[2] - c[0] <= 18 and c[3] - c[1] <= 18 and c[4] >= 6]


def missile_fell(earlier, later):
    """True when a missile of the earlier shot is found lower down in the later one."""
    for a in missiles(earlier):
        for b in missiles(later):
            drop = a[1] - b[1]
            if drop >= 10 and abs(b[0] - a[0]) <= drop:
                return True
    return False


def boundary_line(shot, y):
    return any(shot.count(0, row, 800, row + 1, WHITE) >= 798 for row in (y - 1, y))


def playing(shot):
    return boundary_line(shot, 50) and boundary_line(shot, 550)


def reserve_icons(shot):
    return sum(1 for k in range(1, 6) if shot.count(800 - 29 * k, 5, 800 - 29 * k + 25, 38, WHITE) > 30)


def game_over_shown(shot):
    """The game-over screen, its captions at any stage of their fade."""
    return not boundary_line(shot, 50) and shot.lit(150, 395, 650, 470) > 300


def play_until_game_over(game, limit, counts):
    """Polls a game with no input until the game-over screen, adding each new number of
    reserve icons seen to counts; returns the first game-over shot."""
    deadline = time.monotonic() + limit
    while True:
        shot = game.shot()
        if game_over_shown(shot):
            return shot
        if playing(shot):
            icons = reserve_icons(shot)
            if not counts or counts[-1] != icons:
                counts.append(icons)
        check(time.monotonic() < deadline,
              "no game over within %d s with no input; reserve icons seen: %s" % (limit, counts))
        time.sleep(0.5)


def check_game_over_captions(game):
    """After the 1.7 s fade: "GAME OVER", the final score of 0 and the prompt, at full colour."""
    shot = game.wait_for(lambda s: s.count(0, 398, 800, 467, TITLE_BLUE) > 300, 5,
                         "\"GAME OVER\" to fade in to (0, 128, 255)")
    time.sleep(0.3)
    shot = game.save_shot("game_over") or game.shot()
    expected = [("GAME OVER", TITLE_BLUE, 399, 467, 187, 300),
                ("FINAL SCORE: 0", GREEN, 349, 377, 267, 150),
                ("PLAY AGAIN Y/N", ORANGE, 199, 221, 301, 100)]
    for what, colour, y0, y1, left, least in expected:
        box = shot.extent(0, y0, 800, y1, colour)
        check(box is not None and shot.count(0, y0, 800, y1, colour) >= least,
              "the game-over caption %r is missing (no full %s in y %d..%d)" % (what, colour, y0, y1))
        check(left - 1 <= box[0] <= left + 16 and abs((box[0] + box[2]) / 2 - 400) <= 12,
              "the game-over caption %r spans x %d..%d, expected from about %d, centred on 400"
              % (what, box[0], box[2], left))
    check(shot.count(0, 0, 800, 190, WHITE) + shot.count(0, 540, 800, 600, WHITE) == 0,
          "the playing screen's lines, icons or HUD are still drawn on the game-over screen")


def check_formation_at_play(game, first):
    """The formation at the start of play and in its first seconds: every kind at its
    place before the first attack run (2 s after Enter), then attack runs leaving it and
    missiles falling while it drifts at 2 units a second."""
    # The formation, before the first attack run (2 s after Enter): every kind at its place.
    fx1, filled = find_formation(first)
    missing = sorted(set(range(30)) - set(filled))
    check(not missing, "formation places without their alien at formation x %.1f: %s" % (fx1, missing))
    check(31.5 <= fx1 <= 36.5, "the formation's column 0 stands at x %.1f, expected it to start from 32" % fx1)

    # Attack runs leave the formation and missiles fall, while the formation drifts.
    saw_attack = saw_missile = False
    previous = first
    deadline = time.monotonic() + 40
    while not (saw_attack and saw_missile):
        check(time.monotonic() < deadline, "in 40 s of play: attack run seen %s, falling missile seen %s"
              % (saw_attack, saw_missile))
        time.sleep(0.15)
        shot = game.shot()
        saw_attack = saw_attack or bool(attackers(shot))
        saw_missile = saw_missile or missile_fell(previous, shot)
        previous = shot
    # The drift is one unit per 500 ms, each step due 500 ms after the frame that took the
    # last, so slow frames on a busy machine stretch it a little: measure over 10 s.
    time.sleep(max(0.0, first.taken_at + 10 - time.monotonic()))
    previous = game.shot()
    fx2, filled = find_formation(previous)
    rate = (fx2 - fx1) / (previous.taken_at - first.taken_at)
    print("formation x %.1f, then %.1f %.1f s later (%d places at home): %.2f units/s"
          % (fx1, fx2, previous.taken_at - first.taken_at, len(filled), rate))
    check(len(filled) >= 10 and 1.6 <= rate <= 2.4,
          "the formation drifted from x %.1f to %.1f at %.2f units/s (%d places fitted), expected 2"
          % (fx1, fx2, rate, len(filled)))


def test(binary):
    with harness.Game(binary, time_limit=TIME_LIMIT) as game:
        test_start = time.monotonic()
        game.key("Return")
        first = game.wait_for(playing, 10, "the playing screen after Enter")
        started = time.monotonic()
        game.save_shot("formation")
        counts = [reserve_icons(first)]
        check(counts == [2], "a new game shows %d reserve icons, expected 2" % counts[0])

        check_formation_at_play(game, first)

        # With no input the three ships are lost one after the other and the game ends.
        play_until_game_over(game, GAME_LIMIT, counts)
        print("first game over after %.0f s; reserve icons seen: %s" % (time.monotonic() - started, counts))
        check(counts == [2, 1, 0],
              "reserve icons did not go down from 2 to 0 as ships were lost: %s" % counts)
        check_game_over_captions(game)

        # Keys that are not y, n or q leave the game-over screen alone.
        game.key("Return", "space", "p")
        time.sleep(0.3)
        check(game_over_shown(game.shot()), "the game-over screen left on a key other than y, n or q")

        # "y": a new game, with its full formation and two reserve icons.
        game.key("y")
        again = game.wait_for(playing, 10, "the playing screen after y")
        started = time.monotonic()
        check(reserve_icons(again) == 2, "the new game shows %d reserve icons, expected 2" % reserve_icons(again))
        check(len(find_formation(again)[1]) == 30, "the new game does not start with a full formation")

        # The second game ends too; "n" on its game-over screen ends the process cleanly.
        play_until_game_over(game, TIME_LIMIT - 15 - (time.monotonic() - test_start), [])
        print("second game over after %.0f s" % (time.monotonic() - started))
        game.key("n")
        game.expect_clean_exit("n on the game-over screen")


if __name__ == "__main__":
    harness.run(test)
