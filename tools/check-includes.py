#!/usr/bin/python3
"""Checks the include rules of ARCHITECTURE.md: each folder of src/ includes only the
folders it may; only the folders that draw, play sound or talk to the window or page
include GL, AL or emscripten, and only the platform libcurl and JSON. Usage:
check-includes.py SRC_DIR. Prints every breach as FILE:LINE: what, and exits 1 when there
is one."""
import os
import re
import sys

# Folder: the game's folders it may include (its own always).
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
    "platform": {"store", "soundgen", "replay", "table"},
    "app": {"core", "rules", "replay", "sound", "text", "actors", "session", "draw", "platform", "table"},
}
# System headers only some folders may reach: the window and drawing, sound, the page.
SYSTEM = {
    "GL/": {"draw", "app", "platform"},
    "AL/": {"sound"},
    "emscripten": {"app", "platform"},
    # The network and its answers: the desktop backend's world-table client alone.
    "curl/": {"platform"},
    "nlohmann/": {"platform"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def breaches(src):
    found = []
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(root, name)
            folder = os.path.relpath(path, src).split(os.sep)[0]
            if folder not in MAY_INCLUDE:
                found.append("%s: folder %s has no rule in ARCHITECTURE.md" % (path, folder))
                continue
            with open(path, encoding="utf-8") as text:
                for number, line in enumerate(text, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    quote, header = match.groups()
                    target = header.split("/")[0]
                    if quote == '"' and "/" in header and target in MAY_INCLUDE:
                        if target != folder and target not in MAY_INCLUDE[folder]:
                            found.append("%s:%d: %s may not include %s" % (path, number, folder, header))
                    for prefix, allowed in SYSTEM.items():
                        if header.startswith(prefix) and folder not in allowed:
                            found.append("%s:%d: %s may not include <%s>" % (path, number, folder, header))
    return found


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: check-includes.py SRC_DIR")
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
