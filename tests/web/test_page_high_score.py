"""The page keeps the high score in the browser's local storage: a score replaces the kept
one only when it is higher, and a stored value that is not a plain 32-bit count is none."""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import webpage  # noqa: E402
from webpage import check  # noqa: E402

KEY = "zolga-virade.high-score"

# (stored text or None, what the game reads as kept)
READS = [
    (None, 0),
    ("0", 0),
    ("15000", 15000),
    ("4294967295", 4294967295),
    ("4294967296", 0),
    ("99999999999", 0),
    ("-5", 0),
    ("12abc", 0),
    ("1e4", 0),
    (" 42", 0),
    ("", 0),
]

# (stored text or None, score offered, answer, stored text afterwards)
KEEPS = [
    (None, 700, True, "700"),
    ("700", 300, False, "700"),
    ("700", 700, False, "700"),  # an equal score is not a new high score
    (None, 0, False, None),      # nor is no score at all
    ("700", 701, True, "701"),
    ("bad", 10, True, "10"),
    ("4294967296", 5, True, "5"),
]


def store(page, text):
    if text is None:
        page.js("localStorage.removeItem(arguments[0]);", KEY)
    else:
        page.js("localStorage.setItem(arguments[0], arguments[1]);", KEY, text)


def test(folder, build):
    with webpage.Page(folder) as page:
        page.wait_for_state("ready")
        for text, expected in READS:
            store(page, text)
            kept = page.js("return Module.__ZN8platform13keptHighScoreEv() >>> 0;")
            check(kept == expected, "stored %r reads as %r, expected %r" % (text, kept, expected))
        for text, score, answer, after in KEEPS:
            store(page, text)
            said = page.js("return !!Module.__ZN8platform13keepHighScoreEj(arguments[0]);", score)
            now = page.js("return localStorage.getItem(arguments[0]);", KEY)
            check(said == answer and now == after, "stored %r, offered %d: answered %r and kept %r, expected %r and %r"
                  % (text, score, said, now, answer, after))
        page.check_console_clean()


if __name__ == "__main__":
    webpage.run(test)
