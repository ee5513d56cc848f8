"""The page served by the score server keeps the world table: a game played with the server's
token and seed is played live (the server lists it as it is played, its play time growing,
and the page never says it went unranked) and reaches GAME OVER, where the page offers to submit it; a name with markup is
refused with a sentence and the game is kept; the name field has the focus at GAME OVER, so a
name typed at once (letters the game takes as keys among them) is a name, and never reaches
the game;
the game submitted with a good name ranks, appears in the top 10 beside the key guide with
the score the game showed, above a score the table held from earlier rules, marked with them,
and its "Watch" plays it in the page to the same final score.
The server is the real program on 127.0.0.1 with SQLite in a scratch folder."""

import os
import sqlite3
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "server"))
import webpage  # noqa: E402
from webpage import Keys, check  # noqa: E402
import serverproc  # noqa: E402

GAME_LIMIT = 150                   # seconds for a ship firing from the middle to lose all three
NAME = "Nyq 1.-_"                  # letters the game would take as keys, were they to reach it


def screen(page):
    return page.js("return Module._zv_screen();")


def final_score(page):
    """The score of the game on the screen at GAME OVER (the watched one, during a watch)."""
    return page.js("return Module._zv_score();")


def said(page):
    return page.js("return document.getElementById('said').textContent;")


def top_rows(page):
    return page.js("return Array.from(document.querySelectorAll('#world tbody tr'), function (r) {"
                   " return [r.cells[0].textContent, r.cells[1].textContent, r.cells[1].children.length,"
                   "         r.cells[2].textContent, r.querySelector('button').textContent]; });")


def test(folder, build):
    server_binary = os.path.join(build, "server", "zolga-virade-server")
    with tempfile.TemporaryDirectory(prefix="zv-table-") as scratch:
        database = os.path.join(scratch, "table.sqlite")
        server = serverproc.Server(server_binary, database, "--web", os.path.abspath(folder), rank_offline=False)
        try:
            with webpage.Page(folder, url=server.url + "/", time_limit=2 * GAME_LIMIT + 60) as page:
                play_submit_and_watch(page, database)
        finally:
            server.stop()


def add_earlier_rules_score(database):
    """A score of nothing the table holds from a game of rules 1, as the running server keeps it."""
    with sqlite3.connect(database, timeout=30) as db:
        db.execute("INSERT INTO scores (name, score, stage, frames, play_ms, date_ms, token, rules_version)"
                   " VALUES ('OLD', 0, 1, 60, 1000, 0, 'earlier-rules', 1)")
    db.close()


def play_submit_and_watch(page, database):
    page.wait_for_state("ready")
    check(page.js("return document.querySelector('meta[name=\"zolga-virade-table\"]').content;") == "/api/",
          "the server's page does not say that a table is here")
    check(top_rows(page) == [], "an empty table shows rows: %s" % top_rows(page))
    page.key(Keys.ENTER)  # starts the program: the title
    page.wait_for(lambda: page.js("return Module._zv_has_next_token();"), 10, "the next game's token")
    page.key(Keys.ENTER)
    page.wait_for(lambda: screen(page) == 1, 5, "the playing screen")
    page.wait_for(lambda: page.js("return Module._zv_has_next_token();"), 10, "a token fetched for the game after")
    check("shown live" in page.js("return document.getElementById('shown').textContent;"),
          "the name field does not say that ranked games are shown live")
    base = page.url.rstrip("/")
    page.wait_for(lambda: webpage.live_played_ms(base) >= 3000, 30, "the game streamed live (the server lists %s)"
                  % webpage.live_games(base), interval=0.5)
    deadline = time.monotonic() + GAME_LIMIT
    while screen(page) != 3:
        check(time.monotonic() < deadline, "no game over within %d s" % GAME_LIMIT)
        page.key(" ")
        time.sleep(0.3)
    played = final_score(page)
    check(page.js("return Module._zv_keyed_locally_from();") == -1 and webpage.quiet_line(page) == "",
          "the live game went unranked: %r" % webpage.quiet_line(page))
    kept = int(page.js("return localStorage.getItem('zolga-virade.high-score');") or 0)
    check(kept > 0, "the game scored nothing, so it has no score to show")

    form = page.js("var f = document.getElementById('submit'), r = f.getBoundingClientRect();"
                   " return [f.classList.contains('off'), r.top, r.bottom];")
    check(not form[0] and form[1] >= 600 - 180 and form[2] <= 600,
          "the offer to submit is not in the free band under the captions: %s" % form)

    add_earlier_rules_score(database)  # before the submission, which makes the server read its top anew

    # The name field has the focus: a name typed at once, with no click, is a name.
    page.wait_for(lambda: page.js("return document.activeElement.id;") == "name", 5,
                  "the name field focused at GAME OVER")
    page.key("<b>x</b>", Keys.ENTER)
    page.wait_for(lambda: "1 to 16 letters" in said(page), 5, "the refusal of a name with markup")
    check(screen(page) == 3 and page.state() == "playing", "typing a name reached the game")

    page.key(*([Keys.BACKSPACE] * len("<b>x</b>")))
    page.key(NAME, Keys.ENTER)
    page.wait_for(lambda: "ranks 1" in said(page), 20, "the rank (the page says %r)" % said(page))
    check(str(kept) in said(page), "the server ranked another score than the game's %d: %r" % (kept, said(page)))
    check(screen(page) == 3, "the name's letters reached the game")
    check(page.js("return localStorage.getItem('zolga-virade.name');") == NAME, "the name is not remembered")

    page.driver.find_element("id", "name").send_keys(Keys.ESCAPE)
    page.key("n")
    page.wait_for_state("ended", 5)
    page.wait_for(lambda: top_rows(page), 10, "the top 10 on the ending screen")
    rows = top_rows(page)
    check(rows == [["1", NAME, 0, str(kept), "Watch"], ["2", "OLD", 0, "0 (rules 1)", "Watch"]],
          "the top 10 reads %s" % rows)
    check(page.js("return !document.getElementById('world').classList.contains('off');"), "the top 10 is hidden")

    page.driver.find_element("css selector", "#world button").click()
    page.wait_for_state("watching", 10)
    page.wait_for(lambda: screen(page) == 1, 10, "the replay's game under way")
    page.key_down(Keys.ARROW_RIGHT)
    page.wait_for(lambda: screen(page) == 3, GAME_LIMIT / 2, "GAME OVER in the replay", interval=0.5)
    page.key_up(Keys.ARROW_RIGHT)
    watched = final_score(page)
    check(watched > 0 and watched == played, "the replay's final score %d differs from the game's %d" % (watched, played))
    page.key("q")
    page.wait_for(lambda: page.state() == "playing" and screen(page) == 0, 5, "the player's title after the replay")
    check_seeds(page)
    page.check_console_clean()


# (seed as the server's JSON gives it, token, taken): a seed is a whole decimal 64-bit number
SEEDS = [
    ("18446744073709551615", "ab", True),
    ("0", "ab", True),
    ("18446744073709551616", "ab", False),
    ("-1", "ab", False),
    ("+5", "ab", False),
    (" 5", "ab", False),
    ("12a", "ab", False),
    ("", "ab", False),
    ("5", "x" * 1025, False),  # longer than a replay holds
]


def check_seeds(page):
    """The next game's seed and token, handed to the game as the page hands them."""
    for seed, token, taken in SEEDS:
        answer = page.js("var text = new TextEncoder().encode(arguments[0] + '\\0' + arguments[1] + '\\0');"
                         "var at = Module._zv_buffer(text.length); HEAPU8.set(text, at);"
                         "return Module._zv_next_game(at, at + arguments[0].length + 1);", seed, token)
        check(answer == int(taken), "seed %r, token of %d: answered %r" % (seed, len(token), answer))


if __name__ == "__main__":
    webpage.run(test)
