#!/usr/bin/python3
"""Checks that each rule the game, the page and the score server share is written once:
the largest replay file (src/replay/Replay.h), the names the world table takes, the age
at which a client replaces its token and a live game's limits (src/table/TableRules.h). The
page reads them from the game's exports; a copy of one anywhere else (a literal value, a
second definition, a character class of names) is a breach. Usage: check-one-source.py ROOT. Prints every breach
as FILE:LINE: what, and exits 1 when there is one; first it plants a copy of each rule in a
scratch tree and fails unless each is found."""
import os
import re
import sys
import tempfile

HOMES = {"src/replay/Replay.h", "src/table/TableRules.h"}
FOLDERS = ["src", "server", "web"]
SUFFIXES = (".cpp", ".h", ".js", ".html")

# What a copy looks like: the rule it copies, then the pattern.
COPIES = [
    ("the replay size limit", re.compile(r"(?<![\w.])[14]u?\s*\*\s*1024u?\s*\*\s*1024\b|\b4194304\b|\b4\s*<<\s*20\b")),
    ("the replay size limit", re.compile(r"\bkMaxFileBytes\s*=")),
    ("the name rule", re.compile(r"A-Za-z|a-zA-Z|>=\s*'a'|\{1,16\}|\bkMaxNameLength\s*=")),
    ("the token age", re.compile(r"minutes\(\s*9\s*\)|\b5\s*\*\s*60000\b|\b5\s*\*\s*60\s*\*\s*1000\b"
                                 r"|\b10\s*\*\s*60\s*\*\s*1000\b|\bTOKEN_AGE\s*=\s*\d|\bkTokenRefreshMs\s*=")),
    ("a live game's limits", re.compile(r"\bkLive(StartMs|IdleMs|TokenRefreshMs|FieldWidth|FieldHeight)\s*="
                                             r"|\bstartWithinMs\s*=\s*\d")),
]


def breaches(root):
    found = []
    for folder in FOLDERS:
        for place, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                path = os.path.join(place, name)
                relative = os.path.relpath(path, root)
                if not name.endswith(SUFFIXES) or relative in HOMES:
                    continue
                with open(path, encoding="utf-8", errors="replace") as text:
                    for number, line in enumerate(text, 1):
                        for rule, pattern in COPIES:
                            if pattern.search(line):
                                found.append("%s:%d: a copy of %s: %s" % (relative, number, rule, line.strip()))
    return found


def planted_copies_are_found():
    planted = {
        "web/page.js": "var REPLAY_LIMIT = 4 * 1024 * 1024;\n",
        "server/Rules.h": "constexpr std::size_t kMaxFileBytes = 1;\n",
        "src/app/Names.cpp": "var ok = /^[A-Za-z0-9 ]$/;\n",
        "src/platform/desktop/WorldTable.cpp": "constexpr auto kFreshFor = std::chrono::minutes(9);\n",
        "web/table.js": "var TOKEN_AGE = 300000;\n",
        "server/Live.h": "    std::int64_t startWithinMs = 30000;\n",
    }
    with tempfile.TemporaryDirectory() as root:
        for relative, line in planted.items():
            os.makedirs(os.path.dirname(os.path.join(root, relative)), exist_ok=True)
            with open(os.path.join(root, relative), "w", encoding="utf-8") as out:
                out.write("// nothing to see\n" + line)
        caught = {line.split(":")[0] for line in breaches(root)}
    missed = sorted(set(planted) - caught)
    for relative in missed:
        print("check-one-source.py: a planted copy in %s went unnoticed" % relative)
    return not missed


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    if not planted_copies_are_found():
        return 1
    found = breaches(sys.argv[1])
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
