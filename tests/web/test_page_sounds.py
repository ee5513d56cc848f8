"""The sounds the page's worker makes at start-up (soundgen.wasm), which the page hands to the
game, are byte for byte the twelve files the build writes on the desktop (build/Sounds/):
the same generator, compiled twice."""

import hashlib
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import webpage  # noqa: E402
from webpage import check  # noqa: E402

NAMES = ["player_shot", "player_exploded", "enemy_exploded", "bonus_life", "end_of_stage", "enemy_attack",
         "kamikaze_attack", "kamikaze_launched", "new_player", "opening", "game_over", "bgm"]

# SHA-256 of every sound the page's worker (sounds.js) makes, run again in the loaded page:
# what it posts is what the page hands to the game.
DIGESTS = """
var done = arguments[arguments.length - 1];
var maker = new Worker("sounds.js"), made = [];
maker.onerror = function (event) { done("the worker failed: " + event.message); };
maker.onmessage = function (event) {
  if (event.data.error) return done("the worker failed: " + event.data.error);
  if (!event.data.done) return made.push(event.data);
  maker.terminate();
  Promise.all(made.map(function (sound) {
    return crypto.subtle.digest("SHA-256", sound.bytes).then(function (hash) {
      return [sound.name, Array.from(new Uint8Array(hash), function (b) { return (b + 256).toString(16).slice(1); }).join("")];
    });
  })).then(done, function (e) { done(String(e)); });
};
"""


def test(folder, build):
    with webpage.Page(folder) as page:
        page.wait_for_state("ready")  # the sounds are made before the invitation shows
        made = page.driver.execute_async_script(DIGESTS)
        check(isinstance(made, list), "no sounds: %s" % made)
        made = dict(made)
        expected = {}
        for name in NAMES:
            with open(os.path.join(build, "Sounds", name + ".wav"), "rb") as f:
                expected[name + ".wav"] = hashlib.sha256(f.read()).hexdigest()
        check(sorted(made) == sorted(expected), "the page made %s, expected %s" % (sorted(made), sorted(expected)))
        differ = [name for name in expected if made[name] != expected[name]]
        check(not differ, "made differently in the page: %s" % differ)
        page.check_console_clean()


if __name__ == "__main__":
    webpage.run(test)
