"""A player for the real-window tests: it sees the game only through screenshots and
plays it only through keys, like a person at the keyboard.

Each turn it takes one screenshot and finds the ship (white, on its row above the
lower line), the aliens and the missiles (clusters of the alien colours in the field)
and whether its laser is still in flight (a white vertical line in the field). Then it
steers away from whatever is about to reach the ship (following each missile's and
alien's course from the previous screenshot), or else under the formation alien it can
hit soonest, and fires when the laser is free and an alien is straight above. After a
game over it presses y and plays on.

The game may run on a slowed clock (slow_clock_env) so that the bot's turn, one
screenshot and a few key presses, stays short next to the game's own motion.
"""

import glob
import time

import numpy as np

import harness
from harness import ALIEN_BLUE, CYAN, MAGENTA, WHITE

# libfaketime's thread-safe build: the game's sound library runs threads of its own.
FAKETIME_LIBS = glob.glob("/usr/lib/*/faketime/libfaketimeMT.so.1")

FIELD = (52, 548)            # between the boundary lines at 50 and 550
SEEN = (0, 548)              # aliens are looked for down to the bottom edge: flank aliens climb back from it
SHIP_ROWS = (53, 86)         # the ship's row above the lower line; its box reaches 82
FORMATION_FLOOR = 400        # the formation's lowest row is centred at 422
CELL = 4                     # clusters are found on a grid of 4 x 4 unit cells
ALIEN_COLOURS = (MAGENTA, CYAN, ALIEN_BLUE)
REPORT_YELLOW = (255, 255, 0)

AIM_SLACK = 10               # the laser hits when within this of an alien's centre (16)
NUDGE_RANGE = 48             # closer than this, the ship is steered by a timed key press
STEER_SPEED = 400            # the ship's speed in units per second of the game's clock
LASER_SPEED = 512            # the laser's climb, units per second of the game's clock
KEY_LAG = 0.04               # seconds a timed key press lasts beyond its sleep (xdotool's start-up)
DANGER_HEIGHT = 230          # threats lower than this over the ship are dodged
MISSILE_REACH = 32           # ... a missile when its centre comes within this of the ship's (8 + 12 + slack)
ALIEN_REACH = 44             # ... an alien (16 + 12 + slack)
SHIP_BAND = (38, 102)        # centres of threats at these heights can touch the ship (y 50..82)
FALL_SPEED = 256             # a missile's fall, units per second of the game's clock
MAX_SPEED = 700              # faster than anything flies: farther apart is not the same thing
LOOKAHEAD_STEP = 0.04        # the threats' courses are followed in these steps of game time ...
LOOKAHEAD_STEPS = 16         # ... this many of them


def slow_clock_env(rate, start="2026-01-01 00:00:00"):
    """Environment for the game that runs its clock (time of day and the monotonic clock
    the toolkit's elapsed time reads) at rate times real speed, from a fixed start, so the
    random seed the game takes from the time of day is fixed too."""
    harness.check(FAKETIME_LIBS, "libfaketime is not installed (Debian package libfaketime)")
    return {"LD_PRELOAD": FAKETIME_LIBS[0], "FAKETIME": "@%s x%s" % (start, rate)}


class Sight:
    """What one screenshot shows of the playing screen, in window units."""

    def __init__(self, shot):
        self.shot = shot
        self.ship_x = _ship_centre(shot)
        # The laser is a 32-unit vertical line, from the ship's row up; no column of the
        # ship's outline holds more than a few pixels.
        white = shot.mask(0, FIELD[0], 800, FIELD[1], WHITE)
        self.laser = bool(white.sum(axis=0).max() >= 12)
        self.aliens, self.missiles = [], []
        for x0, y0, x1, y1, colours in _clusters(shot):
            # An alien is 32 units square; a spinning missile's star stays within 24 on the grid.
            big = x1 - x0 >= 28 or y1 - y0 >= 28
            if big or MAGENTA in colours or CYAN in colours:
                self.aliens.append(((x0 + x1) / 2, (y0 + y1) / 2, big))
            elif x1 - x0 >= 6:
                self.missiles.append(((x0 + x1) / 2, (y0 + y1) / 2))

    def formation(self):
        return [a for a in self.aliens if a[1] >= FORMATION_FLOOR and a[2]]

    def targets(self):
        """(x, y) of the aliens worth a shot: those in the formation, or while it is empty,
        those on attack runs well above the ship."""
        return [a[:2] for a in self.formation() or [a for a in self.aliens if a[2] and a[1] > 200]]

    def threats(self):
        """(x, y, reach) of missiles and aliens low enough to hit the ship soon: the ship
        is in danger when its centre is within reach of theirs."""
        return [(x, y, ALIEN_REACH) for x, y, _ in self.aliens if y < DANGER_HEIGHT + 60] + \
               [(x, y, MISSILE_REACH) for x, y in self.missiles if y < DANGER_HEIGHT]


def _ship_centre(shot):
    """x of the ship's centre, or None when no whole ship is on its row (lost, exploding or
    gliding in). A laser just fired from a moving ship may stand beside it on the row: the
    ship is the run of lit columns that is as wide as a ship (24 units)."""
    lit = np.nonzero(shot.mask(0, SHIP_ROWS[0], 800, SHIP_ROWS[1], WHITE).any(axis=0))[0]
    runs = []
    for x in lit:
        if runs and x - runs[-1][1] <= 2:
            runs[-1][1] = x
        else:
            runs.append([x, x])
    ships = [(a + b) / 2 for a, b in runs if 18 <= b - a <= 26]
    return ships[0] if len(ships) == 1 else None


def _clusters(shot):
    """(x0, y0, x1, y1, colours) of each group of alien-coloured pixels in the field, with
    gaps of up to one grid cell bridged; the box is accurate to a cell."""
    y0, y1 = SEEN
    rows = (y1 - y0) // CELL * CELL
    region = shot.region(0, y0, 800, y0 + rows)
    red, green, blue = (region[:, :, i] for i in range(3))
    full_blue = blue == 255  # all three alien colours have it
    grids = {}
    for colour in ALIEN_COLOURS:
        m = full_blue & (red == colour[0]) & (green == colour[1])
        grids[colour] = m.reshape(rows // CELL, CELL, 800 // CELL, CELL).any(axis=(1, 3))
    lit = grids[MAGENTA] | grids[CYAN] | grids[ALIEN_BLUE]
    found = []
    for cells in harness.groups(zip(*np.nonzero(lit)), gap=2):
        rs = [r for r, _ in cells]
        cs = [c for _, c in cells]
        colours = {colour for colour, g in grids.items() if any(g[r, c] for r, c in cells)}
        found.append((min(cs) * CELL, min(rs) * CELL + y0, (max(cs) + 1) * CELL,
                      (max(rs) + 1) * CELL + y0, colours))
    return found


def report_shown(shot):
    """The stage report: its yellow lines in the middle of the screen."""
    return shot.count(150, 320, 650, 530, REPORT_YELLOW) > 400


def playing(shot):
    return any(shot.count(0, row, 800, row + 1, WHITE) >= 798 for row in (49, 50))


def game_over(shot):
    """The game-over captions, and no alien anywhere: a screenshot taken while the game
    redraws its window can miss the playing screen's lines."""
    return (not playing(shot) and not report_shown(shot) and shot.lit(150, 395, 650, 470) > 300
            and not any(shot.count(0, 0, 800, 600, colour) for colour in ALIEN_COLOURS))


class Bot:
    """Plays one game in the harness's window until a stage is cleared."""

    def __init__(self, game, clock_rate=1.0):
        self.game = game
        self.clock_rate = float(clock_rate)  # the game's seconds per real second
        self.target = None    # x of the alien being lined up
        self.previous = None  # the previous Sight, for the threats' velocities
        self.held = None      # the arrow key held down, if any
        self.shots_fired = 0  # space presses made while the ship was in play
        self.turns = 0
        self.games = 1        # games started ("y" after a game over starts another)

    def hold(self, key):
        if key == self.held:
            return
        if self.held:
            self.game.key_up(self.held)
        if key:
            self.game.key_down(key)
        self.held = key

    def release(self):
        self.hold(None)

    def turn(self, sight):
        """One decision from one screenshot of the playing screen."""
        self.turns += 1
        threats = self.track(sight)
        x = sight.ship_x
        if x is None:
            self.release()  # lost or gliding in: nothing to steer yet
            return
        if self.danger(x, threats):
            self.escape(x, threats)
        else:
            target = self.pick_target(sight, x, threats)
            step = x + max(-NUDGE_RANGE, min(NUDGE_RANGE, target - x)) if target is not None else x
            if target is None or abs(target - x) <= AIM_SLACK - 2 or self.path_danger(x, step, threats):
                self.release()
            elif abs(target - x) < NUDGE_RANGE:
                self.nudge(target - x)
            else:
                self.hold("Left" if target < x else "Right")
        above = [a for a in sight.targets() if abs(a[0] - x) <= AIM_SLACK]
        if above and not sight.laser:
            self.game.key("space")
            self.shots_fired += 1

    def track(self, sight):
        """(x, y, vx, vy, reach) of the threats: velocities in units per second of the game's
        clock, from the nearest thing of the same kind in the previous screenshot; a thing
        seen for the first time is taken to fall straight down."""
        previous, self.previous = self.previous, sight
        span = (sight.shot.taken_at - previous.shot.taken_at) * self.clock_rate if previous else 0
        before = previous.threats() if previous and 0 < span < 0.5 else []
        tracked = []
        for x, y, reach in sight.threats():
            vx, vy = 0.0, -FALL_SPEED
            near = [(px, py) for px, py, r in before if r == reach and abs(px - x) <= MAX_SPEED * span + 8
                    and -MAX_SPEED * span - 8 <= y - py <= MAX_SPEED * span + 8]
            if near:
                px, py = min(near, key=lambda p: abs(p[0] - x) + abs(p[1] - y))
                vx, vy = (x - px) / span, (y - py) / span
            tracked.append((x, y, vx, vy, reach))
        return tracked

    @staticmethod
    def danger(px, threats):
        """True when a threat now, or on its course over the next moments, comes within
        reach of a ship centred at px on its row."""
        for x, y, vx, vy, reach in threats:
            for step in range(LOOKAHEAD_STEPS + 1):
                t = step * LOOKAHEAD_STEP
                ty = y + vy * t
                if SHIP_BAND[0] <= ty <= SHIP_BAND[1] and abs(x + vx * t - px) < reach:
                    return True
        return False

    def path_danger(self, x, to, threats):
        lo, hi = sorted((x, to))
        return any(self.danger(px, threats) for px in np.arange(lo, hi + 1, 8))

    def escape(self, x, threats):
        """Runs for the nearest place no threat will reach; toward the roomier side when
        there is none."""
        for distance in range(8, 400, 8):
            for px in (x - distance, x + distance):
                if 14 <= px <= 786 and not self.danger(px, threats):
                    self.hold("Left" if px < x else "Right")
                    return
        self.hold("Left" if x > 400 else "Right")

    def nudge(self, dx):
        """Moves the ship by about dx units with one key press timed for the distance: a
        screenshot takes longer than the ship needs to pass a close target."""
        self.release()
        key = "Left" if dx < 0 else "Right"
        self.game.key_down(key)
        time.sleep(max(0.0, abs(dx) / (STEER_SPEED * self.clock_rate) - KEY_LAG))
        self.game.key_up(key)

    def pick_target(self, sight, x, threats):
        """x of the alien to get under: the one lined up before while it is still there,
        else the target that the ship reaches and the laser hits soonest (the laser is the
        slower of the two), in a column no threat is about to cover."""
        safe = [a for a in sight.targets() if not self.danger(a[0], threats)]
        if not safe:
            self.target = None
            return None
        if self.target is not None:
            kept = min(safe, key=lambda a: abs(a[0] - self.target))[0]
            if abs(kept - self.target) <= 8:
                self.target = kept
                return kept
        self.target = min(safe, key=lambda a: abs(a[0] - x) / STEER_SPEED + (a[1] - SHIP_ROWS[1]) / LASER_SPEED)[0]
        return self.target

    def clear_stage(self, deadline, on_shot=None):
        """Plays until the stage report shows; returns its screenshot. After a game over it
        presses y and plays the new game. Fails when the deadline (time.monotonic()) passes.
        on_shot(shot, sight), when given, sees every screenshot of play before the bot acts
        on it; when it returns true, play stops there and None is returned."""
        try:
            while True:
                harness.check(time.monotonic() < deadline,
                              "the bot did not clear the stage in time (%d games, %d turns, %d shots)"
                              % (self.games, self.turns, self.shots_fired))
                shot = self.game.shot()
                if report_shown(shot):
                    return shot
                if playing(shot):
                    sight = Sight(shot)
                    if on_shot and on_shot(shot, sight):
                        return None
                    self.turn(sight)
                elif game_over(shot):
                    self.release()
                    time.sleep(0.5)
                    self.game.key("y")
                    self.games += 1
                    self.shots_fired = 0
                    time.sleep(0.5)
        finally:
            self.release()
