"""Takes the README's pictures from the real game in a real window (Xvfb), played by the bot:

    title.png       the title screen
    play.png        play in progress: an alien on an attack run, a missile, an explosion
    report.png      the stage report after the bot cleared stage 1
    game_over.png   the game-over screen, with the final score and "PLAY AGAIN Y/N"
    play.gif        a few seconds of play, half size, few colours

Usage: screenshots.py path/to/zolga-virade output-folder

The pictures are screenshots of the game window as they are; the animation's frames are
only scaled down and reduced to few colours. The game runs on a slowed clock so that the
bot keeps up and the animation gets many frames per second of play; the animation's frame
delays are the game-clock time between its screenshots, so it plays at the game's speed.
"""

import os
import subprocess
import sys
import time

import numpy as np
from PIL import Image

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bot  # noqa: E402
import harness  # noqa: E402
from harness import ORANGE, TITLE_BLUE  # noqa: E402

CLOCK_RATE = 0.25            # while clearing the stage
ANIMATION_RATE = 0.2         # while filming: about 30 frames per second of the game's clock
ANIMATION_FRAMES = 110
FRAME_STEP = 0.05            # at least this much of the game's clock between frames (browsers slow shorter delays)
ANIMATION_SCALE = 2          # the animation is 400 x 300
ANIMATION_COLOURS = 16


def fading_debris(shot):
    """Pixels of an alien hue in the first half of its fade to black: the debris of a fresh
    explosion (an alien fading back in to the formation looks the same, but only at its place)."""
    region = shot.region(0, bot.FIELD[0], 800, bot.FIELD[1]).astype(np.int16)
    red, green, blue = region[:, :, 0], region[:, :, 1], region[:, :, 2]
    dim = (blue >= 128) & (blue < 255)
    fade = 255 - blue
    magenta = dim & (red == blue) & (green == 0)
    cyan = dim & (red == 0) & (green == blue)
    common = dim & (red == np.maximum(10 - fade, 0)) & (green == np.maximum(120 - fade, 0))
    return int((magenta | cyan | common).sum())


class PlayPicker:
    """Keeps the screenshot of play that best shows an attack run, a missile and an explosion."""

    def __init__(self):
        self.best, self.best_score = None, -1

    def __call__(self, shot, sight):
        attackers = [a for a in sight.aliens if a[2] and 120 < a[1] < bot.FORMATION_FLOOR - 20]
        if not attackers or not sight.missiles or sight.ship_x is None:
            return
        debris = fading_debris(shot)
        score = min(debris, 150) + 20 * min(len(sight.missiles), 3) + 20 * min(len(attackers), 2)
        if debris >= 20 and score > self.best_score:
            self.best, self.best_score = shot, score


def save(shot, folder, name):
    path = os.path.join(folder, name)
    shot.save(path)
    print("%s: %d x %d, %d bytes" % (path, shot.width, shot.height, os.path.getsize(path)))


def title_and_stage(binary, folder):
    with harness.Game(binary, time_limit=700, env=bot.slow_clock_env(CLOCK_RATE)) as game:
        title = game.wait_for(lambda s: s.count(0, 199, 800, 221, ORANGE) > 150
                              and s.count(0, 300, 800, 381, TITLE_BLUE) > 300, 10, "the title screen")
        save(title, folder, "title.png")

        game.key("Return")
        game.wait_for(bot.playing, 10, "the playing screen")
        picker = PlayPicker()
        player = bot.Bot(game, CLOCK_RATE)
        start = time.monotonic()
        player.clear_stage(start + 600, on_shot=picker)
        print("stage cleared in %.0f s (%d games)" % (time.monotonic() - start, player.games))
        harness.check(picker.best is not None, "no screenshot of play showed an attack run, a missile "
                      "and an explosion together")
        save(picker.best, folder, "play.png")
        time.sleep(0.5)
        save(game.shot(), folder, "report.png")
        game.key("q")
        game.expect_clean_exit("q on the stage report")


def game_over(binary, folder):
    """A game at the game's own speed where the ship stays at its place and only fires:
    it scores now and then, and the aliens soon end the game."""
    with harness.Game(binary, time_limit=400) as game:
        game.key("Return")
        game.wait_for(bot.playing, 10, "the playing screen")
        deadline = time.monotonic() + 360
        while not bot.game_over(game.shot()):
            harness.check(time.monotonic() < deadline, "no game over within 360 s")
            game.key("space")
            time.sleep(0.3)
        game.wait_for(lambda s: s.count(0, 398, 800, 467, TITLE_BLUE) > 300, 10, "\"GAME OVER\" at full colour")
        time.sleep(0.5)
        save(game.shot(), folder, "game_over.png")
        game.key("n")
        game.expect_clean_exit("n on the game-over screen")


def animation(binary, folder):
    with harness.Game(binary, time_limit=300, env=bot.slow_clock_env(ANIMATION_RATE)) as game:
        game.key("Return")
        game.wait_for(bot.playing, 10, "the playing screen")
        player = bot.Bot(game, ANIMATION_RATE)
        frames = []

        def film(shot, sight):
            # From the first attack run on, a frame every FRAME_STEP of the game's clock.
            if frames and (shot.taken_at - frames[-1].taken_at) * ANIMATION_RATE < FRAME_STEP:
                return False
            if frames or any(a[2] and a[1] < bot.FORMATION_FLOOR for a in sight.aliens):
                frames.append(shot)
            return len(frames) >= ANIMATION_FRAMES

        player.clear_stage(time.monotonic() + 240, on_shot=film)
        game.key("q")

    size = (800 // ANIMATION_SCALE, 600 // ANIMATION_SCALE)
    images = [Image.fromarray(f.pixels).resize(size, Image.BOX) for f in frames]
    palette = images[len(images) // 2].quantize(ANIMATION_COLOURS)
    images = [im.quantize(palette=palette, dither=Image.Dither.NONE) for im in images]
    delays = [max(2, int(round((b.taken_at - a.taken_at) * ANIMATION_RATE * 1000 / 10) * 10))
              for a, b in zip(frames, frames[1:])] + [500]
    raw = os.path.join(folder, "play-raw.gif")
    path = os.path.join(folder, "play.gif")
    images[0].save(raw, save_all=True, append_images=images[1:], duration=delays, loop=0)
    subprocess.run(["gifsicle", "-O3", "--colors", str(ANIMATION_COLOURS), raw, "-o", path], check=True)
    os.remove(raw)
    print("%s: %d x %d, %d frames, %.1f s, %d bytes"
          % (path, size[0], size[1], len(images), sum(delays) / 1000, os.path.getsize(path)))


def main():
    if len(sys.argv) != 3:
        print("usage: %s path/to/zolga-virade output-folder" % sys.argv[0], file=sys.stderr)
        sys.exit(2)
    binary, folder = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    try:
        title_and_stage(binary, folder)
        game_over(binary, folder)
        animation(binary, folder)
    except (harness.Failure, harness.Timeout) as failure:
        print("FAIL: %s" % failure, file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
