#!/usr/bin/python3
"""Checks the include rules of ARCHITECTURE.md on every folder with code: each folder of
src/ includes only the game's folders it may, and so do the programs beside the game
(server/, tools/, bench/, fuzz/, web/); only the folders that draw, play sound, talk to
the window or page, the network or a database include those libraries' headers.

Usage: check-includes.py ROOT (the source tree's top). Prints every breach as
FILE:LINE: what, and exits 1 when there is one."""
import os
import re
import sys

# Folder: the folders it may include (its own always). A folder of the game is named by
# its name under src/; the others by their path from the top.
MAY_INCLUDE = {
    "rules": set(),
    "replay": {"rules"},
    "core": set(),
    "sound": {"core"},
    "text": {"core"},
    "actors": {"core", "rules", "sound"},
    "session": {"core", "rules", "sound", "text", "actors"},
    "draw": {"core", "text", "actors", "session"},
    "soundgen": {"sound"},  # the sound table (sound/SoundId.h) names and orders its files
    "store": set(),
    "table": set(),  # what the world table and its clients agree on: names, token age
    # The replay's limits (replay/Replay.h) bound what a backend reads back as a kept replay.
    "platform": {"store", "soundgen", "replay", "rules", "table"},
    "app": {"core", "rules", "replay", "sound", "text", "actors", "session", "draw", "platform", "table"},
    # Beside the game. The score server reads the rules it shares with its clients (the
    # replay's limits, the table's names and token age) and reaches the game itself only where
    # it checks a replay (FILE_MAY_INCLUDE below).
    "server": {"replay", "table"},
    # The sound and icon generators, and the bot that plays the game with no window.
    "tools": {"app", "actors", "replay", "rules", "sound", "soundgen"},
    # Benchmarks of the game's parts against the recording fake of GL, of the replay files
    # on the tests' made-up game, and of the score server.
    "bench": {"actors", "session", "draw", "sound", "replay", "server", "tests/fake", "tests/support"},
    "fuzz": {"replay", "tests/support"},
    # The page's own code: its OpenAL on Web Audio and its ALUT (which answers the sound
    # bank's question of whether a sound is there), and the sound generator's worker.
    "web": {"soundgen", "sound"},
}
# The folders above that are not under src/.
BESIDE_THE_GAME = {"server", "tools", "bench", "fuzz", "web"}
# Single files allowed more than their folder.
FILE_MAY_INCLUDE = {
    "server/Verifier.cpp": {"app", "replay", "rules"},  # the game's own check, run in the child
    "server/LiveGames.cpp": {"app", "rules"},  # a live game's incremental check, its local keys
}
# System headers only some folders may reach.
SYSTEM = {
    "GL/": {"draw", "app", "platform"},
    "AL/": {"sound", "web"},
    "emscripten": {"app", "platform", "web"},
    # The network and its answers: the desktop backend's world-table client and the server.
    "curl/": {"platform", "server"},
    "nlohmann/": {"platform", "server"},
    "httplib.h": {"bench"},  # an HTTP client for the benchmarks (and the tests)
    "sqlite3.h": {"server"},
    "libpq-fe.h": {"server"},
    "benchmark/": {"bench"},
    # The test frameworks stay in tests/.
    "gtest/": set(),
    "gmock/": set(),
}
# Where a quoted include that is not beside its file is found (the builds' include folders).
SEARCH = ["src", "server", "tests/fake", "tests/support", "bench"]
# Top-level folders that hold no code of their own to check: the tests include whatever they
# test; the rest are builds, packaging and documents.
NOT_CHECKED = re.compile(r"^(tests|debian|docs|data|cmake|dist|build.*|obj-.*|\..*)$")
CODE = (".cpp", ".h", ".hpp", ".c", ".cc")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def folder_of(root, path):
    """The folder a file belongs to, as MAY_INCLUDE names it."""
    parts = os.path.relpath(path, root).split(os.sep)
    if parts[0] == "src" and len(parts) > 2:
        return parts[1]
    if parts[0] == "tests" and len(parts) > 2 and parts[1] in ("fake", "support"):
        return "tests/" + parts[1]
    return parts[0]


def resolve(root, path, header):
    """The file a quoted include names: beside the including file first, then the search."""
    for base in [os.path.dirname(path)] + [os.path.join(root, s) for s in SEARCH]:
        candidate = os.path.normpath(os.path.join(base, header))
        if os.path.isfile(candidate):
            return candidate
    return None


def code_files(root):
    for top in sorted(os.listdir(root)):
        if not os.path.isdir(os.path.join(root, top)) or NOT_CHECKED.match(top):
            continue
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(CODE):
                    yield os.path.join(folder, name)


def breaches(root):
    found = []
    for path in code_files(root):
        shown = os.path.relpath(path, root)
        folder = folder_of(root, path)
        if folder not in MAY_INCLUDE:
            found.append("%s: folder %s has no rule in ARCHITECTURE.md" % (shown, folder))
            continue
        allowed = MAY_INCLUDE[folder] | FILE_MAY_INCLUDE.get(shown.replace(os.sep, "/"), set())
        with open(path, encoding="utf-8") as text:
            for number, line in enumerate(text, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                quote, header = match.groups()
                if quote == '"':
                    target = resolve(root, path, header)
                    if target is None:
                        found.append("%s:%d: \"%s\" is nowhere in the tree" % (shown, number, header))
                        continue
                    to = folder_of(root, target)
                    if to != folder and to not in allowed:
                        found.append("%s:%d: %s may not include %s" % (shown, number, folder, header))
                    continue
                for prefix, reach in SYSTEM.items():
                    if header.startswith(prefix) and folder not in reach:
                        found.append("%s:%d: %s may not include <%s>" % (shown, number, folder, header))
    return found


def main():
    if len(sys.argv) != 2 or not os.path.isdir(os.path.join(sys.argv[1], "src")):
        sys.exit("usage: check-includes.py ROOT (the source tree's top, holding src/)")
    found = breaches(sys.argv[1])
    for line in found:
        print(line)
    if found:
        print("%d include(s) break the rules of ARCHITECTURE.md" % len(found))
        return 1
    print("every include keeps the rules of ARCHITECTURE.md")
    return 0


if __name__ == "__main__":
    sys.exit(main())
