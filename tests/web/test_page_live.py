"""A ranked game in the page survives its table: streamed live to the real server on
127.0.0.1 until the server is stopped mid-game, it goes on at once with keys of its own, the
page says so in one quiet line, and at GAME OVER it offers no submission while its replay is
kept like any other."""

import os
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "server"))
import webpage  # noqa: E402
from webpage import Keys, check  # noqa: E402
import serverproc  # noqa: E402

GAME_LIMIT = 150  # seconds for a ship firing from the middle to lose all three


def screen(page):
    return page.js("return Module._zv_screen();")


def play_ms(page):
    return page.js("return Module._zv_play_ms();")


def test(folder, build):
    server_binary = os.path.join(build, "server", "zolga-virade-server")
    with tempfile.TemporaryDirectory(prefix="zv-live-") as scratch:
        server = serverproc.Server(server_binary, os.path.join(scratch, "table.sqlite"), "--web", os.path.abspath(folder),
                                    rank_offline=False)
        try:
            with webpage.Page(folder, url=server.url + "/", time_limit=GAME_LIMIT + 120) as page:
                lose_the_table(page, server)
        finally:
            server.stop()


def lose_the_table(page, server):
    page.wait_for_state("ready")
    page.key(Keys.ENTER)  # starts the program: the title
    page.wait_for(lambda: page.js("return Module._zv_has_next_token();"), 10, "the next game's token")
    page.key(Keys.ENTER)
    page.wait_for(lambda: screen(page) == 1, 5, "the playing screen")
    page.wait_for(lambda: webpage.live_played_ms(server.url) >= 2000, 30,
                  "the game streamed live (the server lists %s)" % webpage.live_games(server.url), interval=0.5)
    check(webpage.quiet_line(page) == "", "a ranked game said %r" % webpage.quiet_line(page))

    server.stop()
    page.wait_for(lambda: webpage.quiet_line(page), 30, "the quiet line once the table is gone", interval=0.2)
    check("no longer ranked" in webpage.quiet_line(page), "the quiet line reads %r" % webpage.quiet_line(page))
    # The game goes on, with its own keys from the first epoch no key came for.
    went_on_from = play_ms(page)
    page.wait_for(lambda: play_ms(page) > went_on_from + 3000, 30, "play going on without the table", interval=0.2)
    local_from = page.js("return Module._zv_keyed_locally_from();")
    check(local_from >= 1, "the game did not go on with keys of its own (keyed locally from %r)" % local_from)
    check(screen(page) == 1, "the game stopped playing (screen %r)" % screen(page))

    deadline = time.monotonic() + GAME_LIMIT
    while screen(page) != 3:
        check(time.monotonic() < deadline, "no game over within %d s" % GAME_LIMIT)
        page.key(" ")
        time.sleep(0.3)
    page.wait_for(lambda: page.js("return !document.getElementById('saved').classList.contains('off');"), 10,
                  "the replay kept at GAME OVER")
    check(page.js("return document.getElementById('submit').classList.contains('off');"),
          "a game that went unranked is offered to the table")
    check("no longer ranked" in webpage.quiet_line(page), "the quiet line went at GAME OVER")


if __name__ == "__main__":
    webpage.run(test)
