"""The installed game: `make install` into a scratch prefix with spaces in its path, the
command the desktop entry's Exec names, run from `/`, shows the title screen and plays the
opening sound from the installed Sounds/, `q` ends it cleanly. After a second install into
the same prefix, `make uninstall` from a tree with no build folder (a copy of the source,
after `make clean`) leaves that prefix as it was before: another package's desktop entry
and a folder that was there already survive, and nothing of the game is left.

Run with the build folder's game binary as its argument, like the other real-window tests.
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import numpy as np  # noqa: E402

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "install"))
import harness  # noqa: E402
from harness import check  # noqa: E402
from test_installed_files import desktop_command  # noqa: E402
from test_title import check_captions  # noqa: E402

# What `make clean` removes; a copy of the tree without them is the tree after it.
BUILT = shutil.ignore_patterns("build", "build-*", "dist", "obj-*", ".git")


def make(target, build_dir, prefix, tree=SOURCE_DIR):
    """Runs `make TARGET PREFIX=prefix` in the source tree on this build folder; fails on error."""
    # Not the outer make's job server: this is a make of its own.
    env = {k: v for k, v in os.environ.items() if k not in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL")}
    done = subprocess.run(["make", "-C", tree, "--no-print-directory", target,
                           "PREFIX=" + prefix, "BUILD_DIR=" + build_dir, "JOBS=2"],
                          env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=600)
    check(done.returncode == 0, "make %s PREFIX=%s failed (exit %d):\n%s%s"
          % (target, prefix, done.returncode, done.stdout[-3000:], done.stderr[-3000:]))


def samples_of(path):
    """The 16-bit samples of a PCM wave file (any channel count), found by walking its chunks."""
    with open(path, "rb") as f:
        data = f.read()
    check(data[:4] == b"RIFF" and data[8:12] == b"WAVE", "%s is not a wave file" % path)
    at = 12
    while at + 8 <= len(data):
        kind, size = data[at:at + 4], int.from_bytes(data[at + 4:at + 8], "little")
        if kind == b"data":
            body = data[at + 8:at + 8 + size]
            return np.frombuffer(body[:len(body) // 2 * 2], dtype="<i2")
        at += 8 + size + (size & 1)
    raise harness.Failure("%s has no data chunk" % path)


def everything_in(folder):
    """Every file and folder under folder, as paths relative to it, sorted."""
    return sorted(os.path.relpath(os.path.join(d, n), folder) for d, dirs, files in os.walk(folder) for n in dirs + files)


def test(binary):
    build_dir = os.path.dirname(os.path.abspath(binary))
    scratch = tempfile.mkdtemp(prefix="zv-install-")
    try:
        prefix = os.path.join(scratch, "my games", "a prefix")
        # Another package's menu entry beside the game's, and a folder the install also uses.
        others = os.path.join(prefix, "share/applications/org.example.other.desktop")
        os.makedirs(os.path.dirname(others))
        with open(others, "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Other\nExec=other\n")
        os.makedirs(os.path.join(prefix, "share/man/man6"))
        before = everything_in(prefix)
        make("install", build_dir, prefix)
        launcher = os.path.join(prefix, "games", "zolga-virade")
        check(os.access(launcher, os.X_OK), "make install wrote no runnable %s" % launcher)
        entry = os.path.join(prefix, "share/applications/org.zolgavirade.zolgavirade.desktop")
        command = desktop_command(entry)
        check(command == [launcher, "%f"], "the desktop entry runs %s, not %s %%f" % (command, launcher))

        # OpenAL Soft's wave writer records what the game plays.
        heard = os.path.join(scratch, "heard.wav")
        settings = os.path.join(scratch, "alsoft.conf")
        with open(settings, "w") as conf:
            conf.write("drivers=wave\nchannels=mono\nsample-type=int16\nfrequency=22050\n"
                       "[wave]\nfile=%s\n" % heard)
        sound = {"ALSOFT_DRIVERS": "wave", "ALSOFT_CONF": settings}

        with harness.Game(command[0], time_limit=60, cwd="/", env=sound,
                          sanitized=harness.uses_asan(binary)) as game:
            check(game.window_title() == "Zolga Virade", "window title is %r" % game.window_title())
            check_captions(game.shot())
            game.wait_frames(1.5)  # the opening sound plays on from the first frame
            game.key("q")
            game.expect_clean_exit("q on the title screen")

        samples = samples_of(heard)
        check(samples.size > 22050 // 2, "the device wrote only %d samples" % samples.size)
        loudest = int(np.abs(samples.astype(np.int32)).max())
        check(loudest > 1000, "the opening sound was not heard: the loudest sample is %d" % loudest)

        # Installing again keeps the record of the folders the first install created.
        make("install", build_dir, prefix)
        tree = os.path.join(scratch, "source")
        shutil.copytree(SOURCE_DIR, tree, ignore=lambda folder, names:
                        BUILT(folder, names) if folder == SOURCE_DIR else [])
        make("clean", os.path.join(tree, "build"), prefix, tree)
        make("uninstall", os.path.join(tree, "build"), prefix, tree)
        left = everything_in(prefix)
        check(left == before, "make uninstall left %s, not what was there before: %s"
              % (", ".join(left), ", ".join(before)))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    harness.run(test)
