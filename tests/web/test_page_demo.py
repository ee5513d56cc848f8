"""The title's demo in the page, from the replay the program carries inside itself (the page
has no files): after 20 idle seconds on the title the recorded game plays with "DEMO" above
its field, a click on the game or a key brings the title back without starting a game, and
nothing goes to the console (a demo that could not be read says so there)."""

import os
import sys

sys.dont_write_bytecode = True
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "e2e"))
import webpage  # noqa: E402
from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from webpage import Keys, check  # noqa: E402
from bot import playing  # noqa: E402
from test_demo import demo_shown, title_shown  # noqa: E402


def test(folder, build):
    with webpage.Page(folder, time_limit=240) as page:
        page.wait_for_state("ready")
        page.key("x")
        page.wait_for(lambda: title_shown(page.shot()), 30, "the title screen after the first key")
        canvas = page.driver.find_element("css selector", "#canvas")
        for what, leave in (("a click on the game", lambda: ActionChains(page.driver).click(canvas).perform()),
                            ("Enter", lambda: page.key(Keys.ENTER))):
            # 20 s of the page's own clock; a busy machine may take longer to draw them.
            page.wait_for(lambda: demo_shown(page.shot()), 150, "the demo after 20 idle seconds", interval=0.25)
            check(page.js("return Module._zv_screen();") == 0, "the demo is not on the title")
            leave()
            page.wait_for(lambda: title_shown(page.shot()), 30, "the title after %s in the demo" % what)
            page.wait_for(lambda: page.js("return Module._zv_screen();") == 0 and not playing(page.shot()), 5,
                          "the title, not a game, after %s in the demo" % what)
        said = [(entry["level"], entry["message"]) for entry in page.driver.get_log("browser")]
        check(not [m for level, m in said if level == "SEVERE" or "demo" in m],
              "the page's console: %s" % said)


if __name__ == "__main__":
    webpage.run(test)
