"""tools/check-includes.py on a small tree of its own: a tree that keeps the rules passes,
and each planted breach is reported, by file and line, with the run failing. And every
folder the check has a rule for has its row in ARCHITECTURE.md's tables, where the rules
are written for people.

    test_include_check.py CHECKER
"""

import importlib.util
import os
import subprocess
import sys
import tempfile

# A tree that keeps the rules: the logic, the drawing, the server's check and a benchmark.
CLEAN = {
    "src/rules/Random.h": "#pragma once\n#include <cstdint>\n",
    "src/actors/Alien.h": '#pragma once\n#include "rules/Random.h"\n',
    "src/draw/Draw.cpp": '#include "actors/Alien.h"\n#include <GL/gl.h>\n',
    "server/Store.h": "#pragma once\n#include <sqlite3.h>\n",
    "server/Verifier.cpp": '#include "Store.h"\n#include "rules/Random.h"\n',
    "bench/server/Bench.cpp": '#include "Store.h"\n#include "../../tests/support/Made.h"\n#include <httplib.h>\n',
    "tests/support/Made.h": "#pragma once\n",
    "tests/actors/AlienTest.cpp": '#include "draw/Draw.cpp"\n#include <gtest/gtest.h>\n',
}

# What is planted, where (its line is the file's last), and what the report says.
PLANTED = [
    ("the logic reaching the drawing", "src/actors/Alien.h", '#include "draw/Draw.cpp"', "actors may not include draw/Draw.cpp"),
    ("GL outside the drawing", "src/actors/Alien.h", "#include <GL/gl.h>", "actors may not include <GL/gl.h>"),
    ("the server's store reaching the game", "server/Store.h", '#include "rules/Random.h"', "server may not include rules/Random.h"),
    ("the game reaching the server", "src/rules/Random.h", '#include "Store.h"', "rules may not include Store.h"),
    ("the game reaching the tests", "src/draw/Draw.cpp", '#include "../../tests/support/Made.h"', "draw may not include"),
    ("a database in a tool", "tools/Tool.cpp", "#include <libpq-fe.h>", "tools may not include <libpq-fe.h>"),
    ("a test framework in a benchmark", "bench/server/Bench.cpp", "#include <gtest/gtest.h>", "bench may not include <gtest/gtest.h>"),
    ("a header that is nowhere", "fuzz/Fuzz.cpp", '#include "replay/Gone.h"', '"replay/Gone.h" is nowhere in the tree'),
    ("code in a folder with no rule", "extra/Thing.cpp", "int x;", "folder extra has no rule"),
    ("a game folder with no rule", "src/misc/Thing.h", "#pragma once", "folder misc has no rule"),
]


def write(root, files):
    for name, text in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)


def check(checker, root):
    return subprocess.run([sys.executable, checker, root], capture_output=True, text=True, timeout=60)


def main():
    checker = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as root:
        write(root, CLEAN)
        done = check(checker, root)
        if done.returncode != 0:
            failures.append("the clean tree was refused: " + done.stdout)
    for what, name, line, said in PLANTED:
        with tempfile.TemporaryDirectory() as root:
            write(root, CLEAN)
            path = os.path.join(root, name)
            before = CLEAN.get(name, "")
            write(root, {name: before + line + "\n"})
            where = "%s:%d: " % (name, before.count("\n") + 1) if "has no rule" not in said else name + ": "
            done = check(checker, root)
            if done.returncode != 1 or not any(l.startswith(where) and said in l for l in done.stdout.splitlines()):
                failures.append("%s (%s) not reported as %r: rc %d, %s" % (what, path, where + said, done.returncode,
                                                                          done.stdout.strip()))
    loader_spec = importlib.util.spec_from_file_location("check_includes", checker)
    rules = importlib.util.module_from_spec(loader_spec)
    loader_spec.loader.exec_module(rules)
    with open(os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(checker))), "ARCHITECTURE.md")) as f:
        architecture = f.read()
    for folder in sorted(rules.MAY_INCLUDE):
        row = "| `%s/` |" % (folder if folder in rules.BESIDE_THE_GAME else "src/" + folder)
        if row not in architecture:
            failures.append("ARCHITECTURE.md has no row %s for a folder the check has a rule for" % row)
    done = check(checker, "/nonexistent")
    if done.returncode == 0 or "usage" not in done.stderr:
        failures.append("a folder with no src/ was not refused with its usage: " + done.stderr)
    for failure in failures:
        print("FAIL:", failure)
    if failures:
        return 1
    print("the clean tree passes; %d planted breaches reported" % len(PLANTED))
    return 0


if __name__ == "__main__":
    sys.exit(main())
