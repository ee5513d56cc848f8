"""The page keeps every game's replay. A game played to GAME OVER offers its replay as a
"Download replay" link in the game's band below its lower boundary line, never over the
field, the game's area unchanged, until the next game starts; local
storage holds the same bytes as the last and the best game; the desktop's --verify plays
the downloaded file to the score the page kept as its high score. With the browser's
storage full, a game's end still offers its link, storage keeps what it held, one warning
says so, and the page goes on."""

import base64
import os
import re
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import webpage  # noqa: E402
from webpage import Keys, check  # noqa: E402

GAME_LIMIT = 150  # firing from the middle, the aliens take the three ships in a minute or two
GAME_OVER = 3


def screen(page):
    return page.js("return Module._zv_screen();")


def stored(page, name):
    text = page.js("return localStorage.getItem(arguments[0]);", "zolga-virade.%s-replay" % name)
    return None if text is None else base64.b64decode(text)


def link(page):
    """The replay's link as the player sees it: None while hidden, else its text, file name,
    box and bytes."""
    if page.js("return document.getElementById('saved').classList.contains('off');"):
        return None
    shown = page.js("var a = document.getElementById('download'), r = a.getBoundingClientRect();"
                    "return [a.textContent, a.download, [r.left, r.top, r.width, r.height]];")
    fetched = page.driver.execute_async_script(
        "var done = arguments[arguments.length - 1];"
        "fetch(document.getElementById('download').href).then(function (r) { return r.arrayBuffer(); })"
        ".then(function (b) { var u = new Uint8Array(b), s = '';"
        "  for (var i = 0; i < u.length; ++i) s += String.fromCharCode(u[i]);"
        "  done(btoa(s)); }, function (e) { done('failed: ' + e); });")
    return shown[0], shown[1], shown[2], base64.b64decode(fetched)


def verify(build, replay):
    with tempfile.NamedTemporaryFile(suffix=".zvr") as f:
        f.write(replay)
        f.flush()
        done = subprocess.run([os.path.join(build, "zolga-virade"), "--verify", f.name], capture_output=True,
                              text=True, timeout=60)
    line = re.match(r"score (\d+) stage \d+ frames \d+ time \d+:\d\d$", done.stdout.strip())
    check(done.returncode == 0 and line, "--verify on the page's replay: exit %d, %r %r"
          % (done.returncode, done.stdout, done.stderr))
    return int(line.group(1))


def play_to_game_over(page):
    page.key(Keys.ENTER)
    page.wait_for(lambda: screen(page) == 1, 10, "the playing screen after Enter")
    deadline = time.monotonic() + GAME_LIMIT
    while screen(page) != GAME_OVER:
        check(time.monotonic() < deadline, "no game over within %d s" % GAME_LIMIT)
        page.key(Keys.ENTER if screen(page) == 2 else Keys.SPACE)
        time.sleep(0.3)


def check_link_placed(page, shown, area):
    """The link reads and names its file as it should, lies in the window, and while the game
    is shown, in the game's area below its lower boundary line (50 of its 600 units), the
    area as it was in play."""
    text, name, (left, top, width, height), _ = shown
    check(text == "Download replay", "the link reads %r" % text)
    check(re.fullmatch(r"zolga-virade-\d{8}-\d{4}\.zvr", name), "the link downloads as %r" % name)
    check(top >= 0 and top + height <= page.height and width > 0,
          "the link at %s is not in the window" % ((left, top, width, height),))
    check(page.canvas_rect() == area, "the game's area moved from %s to %s" % (area, page.canvas_rect()))
    if page.state() == "playing":
        c_left, c_top, c_width, c_height = area
        check(top >= c_top + c_height * 550 / 600 - 1 and top + height <= c_top + c_height + 1,
              "the link at %s is not in the band below the game's lower boundary line, in the area at %s"
              % ((left, top, width, height), area))


def fill_storage(page):
    """Fills the origin's local storage until it takes not one more character."""
    page.js("var size = 1 << 20, n = 0;"
            "while (size >= 1) { try { localStorage.setItem('filler' + n++, 'x'.repeat(size)); }"
            "                    catch (e) { size >>= 1; } }")


def test(folder, build):
    with webpage.Page(folder, time_limit=GAME_LIMIT + 90) as page:
        page.wait_for_state("ready")
        page.key("x")
        page.wait_for(lambda: page.state() == "playing", 5, "the title after the first key")
        check(link(page) is None, "a replay link before any game")
        area = page.canvas_rect()
        play_to_game_over(page)
        page.wait_for(lambda: link(page), 3, "the replay's link at GAME OVER")
        shown = link(page)
        check_link_placed(page, shown, area)
        replay = shown[3]
        kept = page.js("return Module.__ZN8platform13keptHighScoreEv() >>> 0;")
        check(kept > 0, "the game kept no high score")
        check(stored(page, "last") == replay and stored(page, "best") == replay,
              "local storage does not hold the link's bytes as the last and best replay")
        score = verify(build, replay)
        check(score == kept, "--verify gives score %d; the page kept %d" % (score, kept))
        print("the page kept %d; its replay (%d bytes) verifies to %d" % (kept, len(replay), score))

        # The next game takes the link away, and the game its whole window again.
        page.key("y")
        page.wait_for(lambda: screen(page) == 1 and link(page) is None, 3, "the link gone in the next game")
        check(page.canvas_rect() == area, "the game's area moved to %s in the next game" % (page.canvas_rect(),))

        # Storage full: q ends this game with a replay storage cannot take (what it holds
        # as the last is smaller than the new one).
        before = b"ZVR held before"
        page.js("localStorage.setItem('zolga-virade.last-replay', arguments[0]);", base64.b64encode(before).decode())
        fill_storage(page)
        page.key("q")
        page.wait_for_state("ended", 5)
        quit_shown = page.wait_for(lambda: link(page), 3, "the replay's link after q")
        check_link_placed(page, quit_shown, area)
        check(quit_shown[3] != replay, "the link still offers the game before")
        check(stored(page, "last") == before and stored(page, "best") == replay,
              "full storage lost the replays it held")
        verify(build, quit_shown[3])
        log = page.driver.get_log("browser")
        errors = [e["message"] for e in log if e["level"] == "SEVERE"]
        check(not errors, "errors in the browser's console: %s" % errors)
        warned = [e["message"] for e in log if "did not keep the last game's replay" in e["message"]]
        check(len(warned) == 1, "one warning for the replay storage refused, not %s" % warned)
        page.js("localStorage.clear();")
        page.key(Keys.ENTER)
        page.wait_for(lambda: page.state() == "playing" and link(page) is None, 3, "Play again, without the link")


if __name__ == "__main__":
    webpage.run(test)
