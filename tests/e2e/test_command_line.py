"""The command line: --help and --version answer without a window, an unknown option is
refused, no sound device is said in one line, -geometry sizes and places the window (a missing size is the default's), --fullscreen fills the screen and F11 brings the
800 x 600 window back; F11 held switches once."""

import os
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import CYAN, check  # noqa: E402

OPTIONS = ["--help", "-h", "--version", "-V", "--fullscreen", "-f", "--no-sound", "--replay", "--verify", "--server",
           "--name", "-geometry", "-display"]


def wave_writer(folder):
    """Environment for OpenAL Soft to write its output to folder/out.wav: the file appears
    only when the game opens the audio device."""
    settings = os.path.join(folder, "alsoft.conf")
    output = os.path.join(folder, "out.wav")
    with open(settings, "w") as conf:
        conf.write("drivers=wave\n[wave]\nfile=%s\n" % output)
    return {"ALSOFT_CONF": settings, "ALSOFT_DRIVERS": "wave"}, output


def run_without_display(binary, *args, audio_env=None):
    """The game's exit code, stdout and stderr with no X display to open: a window tried
    would end it with the toolkit's error instead."""
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    env["ALSOFT_DRIVERS"] = "null"
    env.update(audio_env or {})
    done = subprocess.run([binary] + list(args), env=env, capture_output=True, text=True, timeout=20,
                          cwd=os.path.dirname(os.path.abspath(binary)))
    return done.returncode, done.stdout, done.stderr


def answers_without_window(binary, audio_env):
    for option in ("--help", "-h"):
        code, out, err = run_without_display(binary, option, audio_env=audio_env)
        check(code == 0 and err == "", "%s: exit %d, stderr %r" % (option, code, err))
        for named in OPTIONS:
            check(named in out, "%s does not name %s:\n%s" % (option, named, out))
    for option in ("--version", "-V"):
        code, out, err = run_without_display(binary, option, audio_env=audio_env)
        check((code, out, err) == (0, "zolga-virade 1.0.0\n", ""),
              "%s: exit %d, stdout %r, stderr %r" % (option, code, out, err))
    for option in ("--bogus", "-x"):
        code, out, err = run_without_display(binary, option)
        expected = "zolga-virade: unknown option '%s'\nTry 'zolga-virade --help'.\n" % option
        check((code, out, err) == (2, "", expected), "%s: exit %d, stdout %r, stderr %r" % (option, code, out, err))


def title_drawn(shot, width):
    """The title caption, centred on x 400 whatever the window's size."""
    return shot.count(0, 400, min(width, 800), 453, CYAN) > 150


def test(binary):
    with tempfile.TemporaryDirectory(prefix="zv-audio-") as folder:
        audio_env, wave = wave_writer(folder)
        answers_without_window(binary, audio_env)
        check(not os.path.exists(wave), "--help or --version opened the audio device")
        with harness.Game(binary, time_limit=40, env=audio_env, args=["--no-sound"]) as game:
            game.key("q")
            game.expect_clean_exit("q on the title screen")
        check(not os.path.exists(wave), "--no-sound opened the audio device")
        with harness.Game(binary, time_limit=40, env=audio_env) as game:
            game.key("q")
            game.expect_clean_exit("q on the title screen")
        check(os.path.exists(wave), "without --no-sound the audio device was not opened (is the check blind?)")

    # No sound device (ALSA's card is one that does not exist): one line says the game runs
    # silently, and none of the audio libraries' own.
    with harness.Game(binary, time_limit=40, env={"ALSOFT_DRIVERS": "alsa", "ALSA_CARD": "ZvNoSuchCard"}) as game:
        game.key("q")
        game.expect_clean_exit("q with no sound device")
        said = [line for line in game.stderr_text().splitlines() if "high score" not in line]
        check(said == ["zolga-virade: no sound device: the game runs silently"],
              "with no sound device stderr said %r" % said)

    with harness.Game(binary, time_limit=40, args=["-geometry", "400x300+10+20"]) as game:
        x, y, width, height = game._window_geometry()
        check((width, height) == (400, 300), "-geometry 400x300+10+20 opened a %d x %d window" % (width, height))
        check((x, y) == (10, 20), "-geometry 400x300+10+20 placed the window at (%d, %d)" % (x, y))
        game.key("q")
        game.expect_clean_exit("q on the title screen")

    # A place without a size, or half a size: the 800 x 600 window (or the part given) at
    # the place asked for; -0-0 counts from the screen's right and bottom edges.
    screen = tuple(int(v) for v in harness.SCREEN.split("x")[:2])
    for geometry, place, size in (("+100+50", (100, 50), (800, 600)),
                                  ("-0-0", (screen[0] - 800, screen[1] - 600), (800, 600)),
                                  ("1024x", None, (800, 600))):
        with harness.Game(binary, time_limit=40, args=["-geometry", geometry]) as game:
            x, y, width, height = game._window_geometry()
            check((width, height) == size, "-geometry %s opened a %d x %d window" % (geometry, width, height))
            check(place is None or (x, y) == place, "-geometry %s placed the window at (%d, %d)" % (geometry, x, y))
            game.key("q")
            game.expect_clean_exit("q on the title screen")

    with harness.Game(binary, time_limit=40, args=["--fullscreen"]) as game:
        # The toolkit goes full screen once its main loop runs: the window may show first.
        screen = tuple(int(v) for v in harness.SCREEN.split("x")[:2])
        game.wait_for(lambda s: game.window_size() == screen, 5, "a window of the screen's size %s" % (screen,))
        game.wait_frames()
        box = game.shot().extent(0, 0, screen[0], screen[1], CYAN)
        check(box is not None and abs((box[0] + box[2]) / 2 - screen[0] / 2) <= 3,
              "no title caption centred across the full screen: %s" % (box,))
        game.key("F11")
        game.wait_for(lambda s: game.window_size() == (800, 600), 5, "the 800 x 600 window after F11")
        game.wait_frames()
        check(title_drawn(game.shot(), 800), "no title caption in the window after F11")
        game.key("F11")
        game.wait_for(lambda s: game.window_size() == screen, 5, "full screen again after a second F11")
        game.key("q")
        game.expect_clean_exit("q in full screen")

    held_f11_switches_once(binary)


def held_f11_switches_once(binary):
    """F11 held for two seconds, repeated by the X server as the toolkit hears it (a key-up
    and a key-down together, many times a second): full screen once, and it stays."""
    screen = tuple(int(v) for v in harness.SCREEN.split("x")[:2])
    with harness.Game(binary, time_limit=40) as game:
        game._xdotool("keydown", "F11")
        sizes = []
        held_until = time.monotonic() + 2
        while time.monotonic() < held_until:
            sizes.append(game.window_size())
            time.sleep(0.05)
        game._xdotool("keyup", "F11")
        game.wait_frames()
        sizes.append(game.window_size())
        first_full = sizes.index(screen) if screen in sizes else len(sizes)
        check(sizes[-1] == screen and all(s == screen for s in sizes[first_full:]),
              "F11 held two seconds did not switch to full screen once: sizes seen %s" % sizes)
        game.key("F11")
        game.wait_for(lambda s: game.window_size() == (800, 600), 5, "the 800 x 600 window after the next F11")
        game.key("q")
        game.expect_clean_exit("q after F11 held")


if __name__ == "__main__":
    harness.run(test)
