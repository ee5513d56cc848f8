"""What goes wrong gets a sentence on the page, not a blank page: a browser without WebGL
(at the first key, when the page makes its drawing surface), the WebGL context taken away
during play, and a .wasm that does not load."""

import os
import shutil
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import webpage  # noqa: E402
from webpage import Keys, check  # noqa: E402


def wait_for_sentence(page, words):
    page.wait_for_state("failed", 20)
    check(words in (page.message() or ""), "the page says %r, expected a sentence with %r" % (page.message(), words))
    check(page.js("return document.getElementById('canvas').classList.contains('off');"),
          "the canvas is still shown beside the error")


def test(folder, build):
    with webpage.Page(folder, chromium_args=["--disable-webgl", "--disable-3d-apis"]) as page:
        page.wait_for_state("ready")
        page.key(Keys.ENTER)
        wait_for_sentence(page, "WebGL is not available")
        check(not page.sounds(), "the opening sound plays though the game cannot be drawn")

    with webpage.Page(folder) as page:
        page.wait_for_state("ready")
        page.key(Keys.ENTER)
        page.wait_for(lambda: page.shot().lit(0, 0, 800, 600) > 0, 5, "the title screen")
        stopped = page.sounds_stopped()
        page.js("document.getElementById('canvas').getContext('webgl')"
                ".getExtension('WEBGL_lose_context').loseContext();")
        wait_for_sentence(page, "WebGL) away")
        check(page.sounds_stopped() > stopped, "the opening sound plays on over the sentence")

    with tempfile.TemporaryDirectory(prefix="zv-web-") as broken:
        for name in os.listdir(folder):
            if not name.endswith(".wasm"):
                shutil.copy(os.path.join(folder, name), broken)
        with webpage.Page(broken) as page:
            wait_for_sentence(page, "could not be loaded")


if __name__ == "__main__":
    webpage.run(test)
