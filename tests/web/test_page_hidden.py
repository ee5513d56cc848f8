"""A hidden tab draws nothing (the browser stops animation frames) and play goes on sanely
when the tab comes back: the field, the ship and the formation as before, paused as a
hidden window pauses the desktop game, and moving again after p."""

import os
import sys
import time

sys.dont_write_bytecode = True
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "e2e"))
import webpage  # noqa: E402
from webpage import Keys, check  # noqa: E402
from test_playing import alien_mask, boundary_line, check_field  # noqa: E402
from test_game import find_formation, playing  # noqa: E402

# How long the page was hidden, and the animation frames it ran meanwhile.
FRAME_COUNTER = """
window.__zvHidden = { ms: 0, since: null, frames: 0 };
document.addEventListener("visibilitychange", function () {
  var h = window.__zvHidden;
  if (document.visibilityState === "hidden") h.since = performance.now();
  else if (h.since !== null) { h.ms += performance.now() - h.since; h.since = null; }
});
(function () {
  var raf = window.requestAnimationFrame;
  window.requestAnimationFrame = function (callback) {
    return raf.call(window, function (t) {
      if (document.visibilityState === "hidden") ++window.__zvHidden.frames;
      callback(t);
    });
  };
})();
"""


def play(page):
    page.key("x")
    page.wait_for(lambda: page.shot().lit(0, 0, 800, 600) > 0, 5, "the title screen")
    page.key(Keys.ENTER)
    page.wait_for(lambda: boundary_line(page.shot(), 50), 10, "the playing screen")

    game = page.driver.current_window_handle
    page.driver.switch_to.new_window("tab")  # the game's tab goes to the background
    time.sleep(3)
    page.driver.close()
    page.driver.switch_to.window(game)
    page.cdp("Page.bringToFront")
    time.sleep(0.5)
    hidden = page.js("return __zvHidden;")
    print("hidden for %.0f ms, %d frames meanwhile" % (hidden["ms"], hidden["frames"]))
    check(hidden["ms"] > 2000, "the tab was never hidden: %s" % hidden)
    check(hidden["frames"] == 0, "%d frames ran while the tab was hidden" % hidden["frames"])
    # A star passing over a boundary line can hide it from one screenshot (stars move while
    # paused): a few screenshots are allowed within a second.
    shot = page.wait_for(lambda: (lambda s: s if playing(s) else None)(page.shot()), 1,
                         "the playing screen after the tab came back")
    check_field(shot)  # the field, the ship on its row, the HUD
    _, filled = find_formation(shot)
    check(len(filled) >= 20, "only %d aliens in their places after the tab came back" % len(filled))
    time.sleep(0.6)
    check(int((alien_mask(shot) != alien_mask(page.shot())).sum()) <= 12, "the play was not paused by the hidden tab")
    page.key("p")
    time.sleep(0.6)
    check(int((alien_mask(shot) != alien_mask(page.shot())).sum()) > 12, "the play does not move after p")


def test(folder, build):
    webpage.in_new_games(folder, play, setup=webpage.loaded_with(FRAME_COUNTER))


if __name__ == "__main__":
    webpage.run(test)
