"""Watching a replay in the page. A file that is no replay this game can play, picked on the
invitation or on the ending line, shows the reader's reason (the sentence the desktop's
--verify gives) and changes nothing else. A game the desktop recorded (zolga-replaybot),
picked, plays in the game's window, with the right arrow held four times as fast, to
GAME OVER with the score --verify gives, where the game says END OF REPLAY and y, n and Enter
start nothing; q leaves to the title, and it can be watched again from the ending line. The
game tells the page each screen it shows as it changes, the watched game's and then the
title's. The
same game with another first key diverges: the watch stops at the frame --verify names and plays
no further. Picked while the game still loads, a file is read once it has loaded:
refused with its reason on the invitation, or watched."""

import json
import os
import re
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(1, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import webpage  # noqa: E402
from test_verify import first_key_at, resealed  # noqa: E402
from webpage import Keys, check  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402

SEED = 4  # the bot loses its three ships in 30 s of play: about 8 s watched fast
LIMIT = 4 * 1024 * 1024


def spoiled(good):
    damaged = bytearray(good)
    damaged[len(good) // 2] ^= 0x40
    return [("not-a-replay.zvr", b"hello, not a replay\n"), ("empty.zvr", b""),
            ("cut.zvr", good[:len(good) // 2]), ("damaged.zvr", bytes(damaged)),
            ("huge.zvr", bytes(LIMIT + 10))]


def desktop(build, *args):
    return subprocess.run([os.path.join(build, "zolga-virade")] + list(args), capture_output=True, text=True,
                          timeout=60)


def reason(build, path):
    """The reader's sentence for the file, as --verify says it."""
    done = desktop(build, "--verify", path)
    check(done.returncode == 2, "--verify took %s: %r" % (path, done.stdout))
    return done.stderr.strip().split(": ", 2)[2]


# Every screen the game tells the page of, in order (installed once the page has loaded).
RECORD_TOLD = """
window.__zvTold = [];
var tell = Module.onScreen;
Module.onScreen = function (screen) { __zvTold.push(screen); tell(screen); };
"""


def seen(page):
    """What the player could tell apart: the page's state and panel, and what it keeps."""
    return page.js("return [Page.state(), document.getElementById('message').textContent,"
                   " document.getElementById('panel').className, JSON.stringify(localStorage),"
                   " window.Module && Module.calledRun ? Module._zv_screen() : -1];")


def pick(page, path):
    page.driver.find_element(By.ID, "pick").send_keys(path)


def refused_alike(page, build, files):
    """Each file picked on the screen shown: its reason in the page, nothing else changed."""
    for path in files:
        before = seen(page)
        pick(page, path)
        expected = reason(build, path)
        page.wait_for(lambda: page.js("return document.getElementById('refusal').textContent;") == expected, 5,
                      "the reason %r for %s (the page says %r)" % (
                          expected, os.path.basename(path),
                          page.js("return document.getElementById('refusal').textContent;")))
        after = seen(page)
        check(after == before, "picking %s changed the page: %s, was %s" % (os.path.basename(path), after, before))
        check(page.js("return document.getElementById('refusal').getAttribute('aria-live');") == "polite",
              "the reason is not read out")


def watch_to_game_over(page, path, score):
    pick(page, path)
    page.wait_for_state("watching", 10)
    check(page.js("return document.getElementById('panel').classList.contains('off');"),
          "the panel still covers the game while watching")
    page.key_down(Keys.RIGHT)
    try:
        page.wait_for(lambda: page.js("return Module._zv_screen();") == 3, 60, "GAME OVER in the watched replay",
                      interval=0.2)
    finally:
        page.key_up(Keys.RIGHT)
    shown = page.js("return Module._zv_score();")
    check(shown == score, "the watched replay ends with score %d; --verify gives %d" % (shown, score))


def with_another_key(good):
    """The replay with another first key, its checksum made right: a game that diverges."""
    return resealed(good, first_key_at(good), bytes(16))


def watch_end(page):
    return page.js("return Module._zv_watch_end();")


def ended_and_still(page, score):
    """At the end of the replay: said, and the game's keys start or end nothing."""
    page.wait_for(lambda: watch_end(page) == 0, 10, "the watch saying END OF REPLAY")
    page.key("y", "n", Keys.ENTER)
    seen_now = [page.state(), page.js("return Module._zv_screen();"), page.js("return Module._zv_score();"),
                watch_end(page)]
    check(seen_now == ["watching", 3, score, 0], "y, n or Enter at the end of a replay: %s" % seen_now)


def diverges(page, build, path):
    done = desktop(build, "--verify", path)
    frame = re.search(r"at frame (\d+)", done.stderr)
    check(done.returncode == 1 and frame is not None, "--verify did not find the divergence: %r" % done.stderr)
    pick(page, path)
    page.wait_for_state("watching", 10)
    page.key_down(Keys.RIGHT)
    try:
        page.wait_for(lambda: watch_end(page) > 0, 60, "the divergence", interval=0.2)
    finally:
        page.key_up(Keys.RIGHT)
    check(watch_end(page) == int(frame.group(1)), "the page stopped at frame %s, --verify names %s"
          % (watch_end(page), frame.group(1)))
    score = page.js("return Module._zv_score();")
    time.sleep(1.0)  # a second of frames: none may play
    check(page.js("return Module._zv_score();") == score and page.state() == "watching",
          "the game played on past the divergence")
    page.key("q")
    page.wait_for(lambda: page.state() == "playing" and page.js("return Module._zv_screen();") == 0, 5,
                  "the title after q")


def test(folder, build):
    with tempfile.TemporaryDirectory(prefix="zv-watch-") as scratch:
        good = os.path.join(scratch, "bot.zvr")
        subprocess.run([os.path.join(build, "zolga-replaybot"), "record", good, str(SEED), "2"], check=True,
                       timeout=60)
        summary = desktop(build, "--verify", good)
        check(summary.returncode == 0, "--verify on the bot's replay: %r" % summary.stderr)
        score = int(re.match(r"score (\d+) ", summary.stdout).group(1))
        with open(good, "rb") as f:
            files = []
            for name, data in spoiled(f.read()):
                files.append(os.path.join(scratch, name))
                with open(files[-1], "wb") as out:
                    out.write(data)

        with webpage.Page(folder) as page:
            page.wait_for_state("ready")
            page.js("localStorage.setItem('zolga-virade.high-score', '4321');")
            refused_alike(page, build, files)

            page.js(RECORD_TOLD)
            watch_to_game_over(page, good, score)
            ended_and_still(page, score)
            page.key("q")
            page.wait_for(lambda: page.state() == "playing" and page.js("return Module._zv_screen();") == 0, 5,
                          "the title after q")
            told = page.wait_for(lambda: (lambda t: t if t[-1:] == [0] else None)(page.js("return __zvTold;")), 10,
                                 "the page told of the title after q")
            check(told[0] == 1 and told[-2:] == [3, 0] and set(told) <= {0, 1, 2, 3}
                  and all(a != b for a, b in zip(told, told[1:])),
                  "the screens told while watching and after: %s" % told)
            check(page.js("return Module._zv_score();") == 0 and
                  page.js("return localStorage.getItem('zolga-virade.high-score');") == "4321",
                  "the watched game's score reached the player's game or its high score")
            check(page.js("return localStorage.getItem('zolga-virade.last-replay');") is None,
                  "a watched replay was kept as the player's last game")

            page.key("q")
            page.wait_for_state("ended", 5)
            refused_alike(page, build, files[3:4])
            check(page.js("return !document.getElementById('again').classList.contains('off')"
                          " && !document.getElementById('watch').classList.contains('off');"),
                  "no Play again or Watch a replay on the ending line after a refused file")
            pick(page, good)
            page.wait_for_state("watching", 10)
            page.key("q")
            page.wait_for(lambda: page.state() == "playing" and page.js("return Module._zv_screen();") == 0, 5,
                          "the title after q")
            page.check_console_clean()

            diverging = os.path.join(scratch, "diverging.zvr")
            with open(good, "rb") as f, open(diverging, "wb") as out:
                out.write(with_another_key(f.read()))
            page.key("q")
            page.wait_for_state("ended", 5)
            diverges(page, build, diverging)
            # The one line the game said, as on the desktop's stderr; nothing else went wrong.
            errors = [e for e in page.console_errors() if "diverges from the replay" not in e]
            check(not errors, "errors in the browser's console: %s" % errors)

        for path, refused in ((files[0], True), (good, False)):
            with webpage.Page(folder, probes=[webpage.HOLD_SOUNDS]) as page:
                page.wait_for_sound_worker()
                pick(page, path)
                page.wait_for(lambda: page.message() == "Loading Zolga Virade\u2026", 5,
                              "the page saying it loads after a file was picked")
                page.let_sounds_go()
                if refused:
                    expected = reason(build, path)
                    page.wait_for(lambda: page.js("return document.getElementById('refusal').textContent;")
                                  == expected, 10, "the reason %r once loaded" % expected)
                    check(page.state() == "ready" and "Press any key or click to play" in page.message(),
                          "after the refusal the page is %r and says %r" % (page.state(), page.message()))
                else:
                    page.wait_for_state("watching", 10)
                page.check_console_clean()


if __name__ == "__main__":
    webpage.run(test)
