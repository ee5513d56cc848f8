"""`make uninstall` (tools/install-tree.sh uninstall) removes only what lies inside the
prefix, whatever its list says: a line with "..", an absolute path, or a folder on its way
replaced by a symbolic link is skipped with a warning, as is a file that cannot be
removed; the rest of the list is still removed. Needs no build: the prefix and its list
are made here.

Usage: test_uninstall.py
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__
from test_installed_files import SOURCE_DIR, check, report  # noqa: E402

LIST = "share/games/zolga-virade/make-install.list"


def make_file(path, text="kept\n"):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def main():
    scratch = tempfile.mkdtemp(prefix="zv-uninstall-")
    try:
        prefix = os.path.join(scratch, "prefix")
        victim = os.path.join(scratch, "victim")
        outside = [os.path.join(victim, name) for name in ("precious", "absolute", "linked/file")]
        for path in outside:
            make_file(path)
        # The prefix's share/doc is a link to a folder outside it, with a file of the same name.
        os.makedirs(os.path.join(prefix, "share"))
        os.symlink(os.path.join(victim, "linked"), os.path.join(prefix, "share/doc"))
        ours = ["games/zolga-virade", "share/games/zolga-virade/Sounds/a.wav", LIST]
        for path in ours:
            make_file(os.path.join(prefix, path))
        os.makedirs(os.path.join(prefix, "lib/stuck/inside"))  # a folder where the list says file
        lines = ["f " + path for path in ours] + [
            "f ../victim/precious",
            "f " + outside[1],
            "f share/doc/file",
            "f ./games/../../victim/precious",
            "f lib/stuck",
            "d share/doc",
            "d ../victim/linked",
            "d games",
            "d share/games/zolga-virade/Sounds",
            "d share/games/zolga-virade",
            "d share/games",
        ]
        with open(os.path.join(prefix, LIST), "w") as f:
            f.write("\n".join(sorted(lines)) + "\n")

        done = subprocess.run(["sh", os.path.join(SOURCE_DIR, "tools/install-tree.sh"), "uninstall", prefix],
                              capture_output=True, text=True, timeout=60)
        check(done.returncode == 0, "uninstall failed (exit %d):\n%s%s" % (done.returncode, done.stdout, done.stderr))
        for path in outside:
            check(os.path.isfile(path), "uninstall removed %s, outside the prefix" % path)
        check(os.path.isdir(victim + "/linked"), "uninstall removed a folder outside the prefix")
        warnings = [line for line in done.stderr.splitlines() if line.startswith("-- Warning: ")]
        for skipped in ("../victim/precious", outside[1], "share/doc/file", "./games/../../victim/precious",
                        "lib/stuck", "share/doc", "../victim/linked"):
            check(any(line.endswith(skipped) or ("/" + skipped + ":") in line for line in warnings),
                  "no warning for the skipped line %r:\n%s" % (skipped, done.stderr))
        check(len(warnings) == 7, "expected seven warnings, one a skipped line:\n%s" % done.stderr)
        left = sorted(os.path.relpath(os.path.join(d, n), prefix)
                      for d, dirs, files in os.walk(prefix) for n in dirs + files)
        check(left == ["lib", "lib/stuck", "lib/stuck/inside", "share", "share/doc"],
              "uninstall left %s" % left)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return report()


if __name__ == "__main__":
    sys.exit(main())
