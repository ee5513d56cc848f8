"""The page in a real browser: the invitation, the opening sound after the first key, the
title captions where the desktop draws them, play with its keys and sounds, pause, and q
ending the game with "Play again" bringing the title back; a key pressed while the game
still loads starts it once loaded; no error in the console."""

import os
import sys
import time

sys.dont_write_bytecode = True
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "e2e"))
import webpage  # noqa: E402
from webpage import Keys, check  # noqa: E402
from test_title import check_captions  # noqa: E402
from test_playing import alien_mask, boundary_line, check_field, ship_box, ship_centre  # noqa: E402
from test_game import find_formation  # noqa: E402

OPENING, PLAYER_SHOT = 4.30, 0.20  # seconds of the two sounds' buffers


def wait_for_shot(page, done, timeout, what):
    return page.wait_for(lambda: (lambda s: s if done(s) else None)(page.shot()), timeout, what, interval=0)


def check_invitation_then_title(page):
    page.wait_for_state("ready")
    check("Press any key or click to play" in page.message(), "the invitation reads %r" % page.message())
    check(page.js("return !document.getElementById('guide').classList.contains('off');"),
          "no key guide with the invitation")
    check(page.sounds() == [], "sounds started before the first key: %s" % page.sounds())

    page.key("x")
    page.wait_for(lambda: page.sounds_of(OPENING), 5, "the opening sound after the first key")
    check(page.state() == "playing" and page.message() is None, "the invitation is still shown after a key")
    check_captions(wait_for_shot(page, lambda s: s.lit(0, 0, 800, 600) > 0, 5, "the title screen"))
    # The title's own keys only: these leave it as it is.
    page.key("Q", "y", "n", Keys.SPACE, "p")
    time.sleep(0.3)
    check_captions(page.shot())


def check_play(page):
    """Enter: the field, 30 aliens, HUD and ship; steering, a laser and its sound, pause."""
    page.key(Keys.ENTER)
    first = wait_for_shot(page, lambda s: boundary_line(s, 50) and boundary_line(s, 550), 10,
                         "the playing screen after Enter")
    check_field(first)
    # 30 aliens, each in its place; a star passing through a place can hide one from a
    # single shot, so a few shots are allowed.
    counts = []
    try:
        page.wait_for(lambda: counts.append(len(find_formation(page.shot())[1])) or counts[-1] == 30, 2,
                      "30 aliens in the formation", interval=0)
    except webpage.Failure:
        raise webpage.Failure("not 30 aliens in the formation: %s in successive shots" % counts)

    start = ship_centre(page.shot())
    for key, beyond in ((Keys.LEFT, lambda x: x < start - 100), (Keys.RIGHT, lambda x: x > start + 100)):
        page.key_down(key)
        try:
            wait_for_shot(page, lambda s: beyond(ship_centre(s)), 4, "the ship to move with %r" % key)
        finally:
            page.key_up(key)

    shots_before = len(page.sounds_of(PLAYER_SHOT))
    x = int(round(ship_centre(page.shot())))
    page.key(Keys.SPACE)
    wait_for_shot(page, lambda s: s.extent(x - 3, 84, x + 4, 549, (255, 255, 255)) is not None, 2,
                  "a laser above the ship after space")
    page.wait_for(lambda: len(page.sounds_of(PLAYER_SHOT)) > shots_before, 2, "the laser's sound")

    page.key("p")
    time.sleep(0.2)
    a = page.shot()
    time.sleep(0.6)
    b = page.shot()
    check(int((alien_mask(a) != alien_mask(b)).sum()) <= 12, "the aliens moved while paused")
    check(ship_box(a) == ship_box(b), "the ship moved while paused")
    page.key("p")
    time.sleep(0.6)
    check(int((alien_mask(b) != alien_mask(page.shot())).sum()) > 12, "the aliens did not move after the pause")


def check_quit_and_play_again(page):
    stopped = page.sounds_stopped()
    page.key("q")
    page.wait_for_state("ended", 5)
    started = len(page.sounds())
    check(page.sounds_stopped() > stopped, "the music plays on after q")
    check(page.message() == "The game has ended.", "the ending line reads %r" % page.message())
    check(page.js("return !document.getElementById('again').classList.contains('off')"
                  " && !document.getElementById('guide').classList.contains('off')"
                  " && document.getElementById('canvas').classList.contains('off');"),
          "no Play again and key guide, or the canvas still shown, after q")
    openings = len(page.sounds_of(OPENING))
    page.key("x", Keys.SPACE)  # only Enter or a click plays again
    time.sleep(0.3)
    check(page.state() == "ended", "a key other than Enter left the ending line")
    check(len(page.sounds()) == started, "a sound started after the game ended")
    page.key(Keys.ENTER)
    page.wait_for_state("playing", 5)
    check_captions(wait_for_shot(page, lambda s: s.lit(0, 0, 800, 600) > 0, 5, "the title after Play again"))
    page.wait_for(lambda: len(page.sounds_of(OPENING)) > openings, 3, "the opening sound after Play again")


def check_key_while_loading(folder):
    with webpage.Page(folder, probes=[webpage.HOLD_SOUNDS]) as page:
        page.wait_for_sound_worker()
        check("Press any key or click to play" in page.message(), "the invitation while loading reads %r"
              % page.message())
        page.key("x")
        time.sleep(0.3)
        check(page.state() == "loading" and page.message() == "Loading Zolga Virade\u2026",
              "a key while loading: the page is %r and says %r" % (page.state(), page.message()))
        check(page.sounds() == [], "a sound started before the game was loaded")
        page.let_sounds_go()
        page.wait_for(lambda: page.sounds_of(OPENING), 10, "the opening sound once the game has loaded")
        check(page.state() == "playing" and page.message() is None, "the page did not start the game")
        check_captions(wait_for_shot(page, lambda s: s.lit(0, 0, 800, 600) > 0, 5, "the title screen"))
        page.check_console_clean()


def play(page):
    check_invitation_then_title(page)
    check_play(page)
    check_quit_and_play_again(page)


def test(folder, build):
    webpage.in_new_games(folder, play)
    check_key_while_loading(folder)


if __name__ == "__main__":
    webpage.run(test)
