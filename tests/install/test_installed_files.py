"""The files `cmake --install` writes, checked with Debian's own validators and by looking
at the icons: the desktop entry (desktop-file-validate), the AppStream metadata with the
desktop entry it launches (appstreamcli validate / validate-tree, offline), the man page
(man --warnings), and each icon PNG at its stated size and not blank.

The prefix has spaces in it: the desktop entry must start the installed command by its
absolute path (a menu does not search PREFIX/games) and the man page must name the
installed files as they are. The README's pictures are installed where its links point,
and the release date shown in the AppStream metadata and the man page is the one on
debian/changelog.

Usage: test_installed_files.py BUILD_DIR
"""

import email.utils
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

from PIL import Image

ICON_SIZES = (16, 32, 48, 64, 128, 256)
SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

problems = []


def check(condition, message):
    if not condition:
        problems.append(message)


def run(*command, env=None):
    done = subprocess.run(list(command), capture_output=True, text=True, env=env, timeout=120)
    return done.returncode, (done.stdout + done.stderr).strip()


def one(prefix, pattern):
    found = glob.glob(os.path.join(prefix, pattern))
    check(len(found) == 1, "expected one file %s, found %s" % (pattern, found))
    return found[0] if found else os.path.join(prefix, pattern)


def check_validators(prefix):
    desktop = one(prefix, "share/applications/*.desktop")
    metainfo = one(prefix, "share/metainfo/*.metainfo.xml")
    man_page = one(prefix, "share/man/man6/zolga-virade.6")

    # desktop-file-validate prints nothing for a clean file: any line is an error, warning or hint.
    code, out = run("desktop-file-validate", desktop)
    check(code == 0 and not out, "desktop-file-validate %s:\n%s" % (desktop, out))

    # appstreamcli marks problems E: (error), W: (warning), I: (info) and P: (pedantic).
    for command in (("validate", metainfo), ("validate-tree", prefix)):
        code, out = run("appstreamcli", command[0], "--no-net", command[1])
        bad = [line for line in out.splitlines() if line[:2] in ("E:", "W:")]
        check(code == 0 and not bad, "appstreamcli %s --no-net:\n%s" % (" ".join(command), out))

    # The AppStream id, the desktop file's name and its launchable agree.
    app_id = os.path.basename(metainfo)[:-len(".metainfo.xml")]
    check(os.path.basename(desktop) == app_id + ".desktop",
          "desktop file %s does not match the AppStream id %s" % (os.path.basename(desktop), app_id))
    with open(metainfo) as f:
        check("<launchable type=\"desktop-id\">%s.desktop</launchable>" % app_id in f.read(),
              "the AppStream launchable is not %s.desktop" % app_id)

    # The entry starts the installed command, by its absolute path, and shows the installed icon.
    launcher = os.path.join(prefix, "games", "zolga-virade")
    command = desktop_command(desktop)
    check(command == [launcher, "%f"], "Exec=%s runs %s, not the installed %s with the file opened"
          % (desktop_entry(desktop).get("Exec"), command, launcher))
    icon = desktop_entry(desktop).get("Icon", "?")
    check(os.path.exists(os.path.join(prefix, "share/icons/hicolor/scalable/apps", icon + ".svg")),
          "Icon=%s has no scalable icon" % icon)

    # man prints its warnings (and groff's) on stderr; the page itself goes to stdout.
    env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80")
    done = subprocess.run(["man", "--warnings", "-l", man_page], capture_output=True, text=True,
                          env=env, timeout=120)
    check(done.returncode == 0 and not done.stderr.strip(),
          "man --warnings -l %s:\n%s" % (man_page, done.stderr))
    check("ZOLGA-VIRADE(6)" in done.stdout, "the man page does not render as zolga-virade(6)")
    # The installed files as typed, spaces and hyphens intact; a long one may go on to the
    # next line after a slash.
    text = "".join(line.strip() for line in done.stdout.splitlines())
    for path in (launcher, os.path.join(prefix, "share/games/zolga-virade/Sounds/"),
                 os.path.join(prefix, "lib/games/zolga-virade/zolga-virade")):
        check(path in text, "the man page does not name %s:\n%s" % (path, done.stdout))

    # One release date: the one on debian/changelog, shown by the metadata and the man page.
    with open(os.path.join(SOURCE_DIR, "debian/changelog")) as f:
        signed = re.search(r"^ -- .*?>  (.*)$", f.read(), re.M).group(1)
    released = email.utils.parsedate_to_datetime(signed).strftime("%Y-%m-%d")
    with open(metainfo) as f:
        check('date="%s"' % released in f.read(), "the AppStream release is not dated %s" % released)
    with open(man_page) as f:
        check(re.search(r"^\.TH \S+ 6 %s " % released, f.read(), re.M),
              "the man page is not dated %s" % released)


def desktop_entry(path):
    """The keys of a desktop entry file, as written."""
    with open(path) as f:
        return dict(line.split("=", 1) for line in f.read().splitlines() if "=" in line)


def desktop_command(path):
    """The command line a desktop entry's Exec runs, read as a menu reads it: the value's
    escapes first (\\s, \\\\, ...); then words split at spaces, where a word in double
    quotes keeps its spaces and a backslash in it escapes " ` $ or \\; then %% to %."""
    value = desktop_entry(path).get("Exec", "")
    value = re.sub(r"\\(.)", lambda m: {"s": " ", "n": "\n", "t": "\t", "r": "\r"}.get(m.group(1), m.group(1)),
                   value)
    words = []
    for match in re.finditer(r'"((?:[^"\\]|\\["`$\\])*)"|([^ "]+)', value):
        quoted, plain = match.groups()
        word = re.sub(r'\\(["`$\\])', r"\1", quoted) if quoted is not None else plain
        words.append(word.replace("%%", "%"))
    return words


def check_readme_pictures(prefix):
    """Every picture the installed README links to is installed where the link points."""
    doc = os.path.join(prefix, "share/doc/zolga-virade")
    with open(os.path.join(doc, "README.md")) as f:
        links = re.findall(r"!\[[^]]*\]\(([^)]+)\)", f.read())
    check(links, "the installed README shows no pictures")
    for link in links:
        check(os.path.isfile(os.path.join(doc, link)), "the README's picture %s is not installed in %s" % (link, doc))


def check_replay_type(prefix):
    """The .zvr type: the shared-mime-info package file as update-mime-database reads it, and
    the desktop entry that opens it."""
    package = os.path.join(prefix, "share/mime/packages/zolga-virade.xml")
    check(os.path.isfile(package), "no %s" % package)
    if not os.path.isfile(package):
        return
    scratch = tempfile.mkdtemp(prefix="zv-mime-")
    try:
        os.makedirs(os.path.join(scratch, "packages"))
        shutil.copy(package, os.path.join(scratch, "packages"))
        code, out = run("update-mime-database", "-V", scratch)
        check(code == 0 and "error" not in out.lower(), "update-mime-database:\n%s" % out)
        with open(os.path.join(scratch, "globs2")) as f:
            check(re.search(r"^\d+:application/x-zolga-virade-replay:\*\.zvr$", f.read(), re.M),
                  "the database has no *.zvr glob for the replay type")
        with open(os.path.join(scratch, "magic"), "rb") as f:
            check(b"ZVR\x1a" in f.read(), "the database has no ZVR magic")
    finally:
        shutil.rmtree(scratch)
    desktop = one(prefix, "share/applications/*.desktop")
    check(desktop_entry(desktop).get("MimeType") == "application/x-zolga-virade-replay;",
          "the desktop entry does not open replays")


def check_icons(prefix):
    for size in ICON_SIZES:
        path = os.path.join(prefix, "share/icons/hicolor/%dx%d/apps/zolga-virade.png" % (size, size))
        if not os.path.exists(path):
            check(False, "icon %s is missing" % path)
            continue
        image = Image.open(path).convert("RGBA")
        check(image.size == (size, size), "%s is %s, expected %dx%d" % (path, image.size, size, size))
        # Not blank: an opaque dark ground with bright strokes on it.
        pixels = list(image.getdata())
        opaque = [p for p in pixels if p[3] == 255]
        check(len(opaque) > len(pixels) // 2, "%s is mostly transparent" % path)
        light = [p for p in opaque if max(p[:3]) >= 160]
        dark = [p for p in opaque if max(p[:3]) < 60]
        check(light and len(dark) > len(opaque) // 2,
              "%s: %d light and %d dark of %d opaque pixels: not strokes on a dark ground"
              % (path, len(light), len(dark), len(opaque)))


def check_newline_refused(scratch):
    """A prefix with a newline, which the desktop entry's Exec line cannot hold, is refused
    with a message that says so, before anything is written."""
    prefix = os.path.join(scratch, "two\nlines")
    code, out = run("cmake", "--install", sys.argv[1], "--prefix", prefix)
    check(code != 0 and "holds a newline" in out, "a prefix with a newline: exit %d:\n%s" % (code, out))
    check(not os.path.exists(prefix), "a refused prefix was written to")


def main():
    if len(sys.argv) != 2:
        print("usage: %s BUILD_DIR" % sys.argv[0], file=sys.stderr)
        return 2
    scratch = tempfile.mkdtemp(prefix="zv-files-")
    prefix = os.path.join(scratch, "a prefix", "with spaces")
    try:
        code, out = run("cmake", "--install", sys.argv[1], "--prefix", prefix)
        if code != 0:
            print("FAIL: cmake --install:\n%s" % out, file=sys.stderr)
            return 1
        check_validators(prefix)
        check_icons(prefix)
        check_replay_type(prefix)
        check_readme_pictures(prefix)
        check_newline_refused(scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return report()


def report():
    """Prints each problem found (or PASS); the exit code for them."""
    for problem in problems:
        print("FAIL: %s" % problem, file=sys.stderr)
    if problems:
        return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
