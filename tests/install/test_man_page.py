"""The man page's sections as man renders them: each option of the game's --help in OPTIONS
and each variable in ENVIRONMENT is a paragraph of its own, its tag at the section's tag
indent (a missing .TP runs an option into the paragraph before it, indented as its text),
and the sections a man page of a game has are all there, in order. Usage: test_man_page.py
PAGE.6.in (the placeholders of the source are rendered as they stand)."""

import os
import re
import subprocess
import sys

SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "KEYS", "FILES", "ENVIRONMENT", "DIAGNOSTICS",
            "EXIT STATUS"]
TAGGED = {
    "OPTIONS": ["-f, --fullscreen", "--no-sound", "--no-demo", "--server url --name name", "--replay file",
                "--verify file", "-h, --help", "-V, --version", "-display name", "-geometry WxH+X+Y"],
    "ENVIRONMENT": ["DISPLAY", "XDG_DATA_HOME", "ALSOFT_DRIVERS", "ZV_UNPACED"],
}
TAG_INDENT = 7  # man's tag column under a section heading


def rendered(page):
    env = dict(os.environ, MANWIDTH="100", LC_ALL="C.UTF-8", MAN_KEEP_FORMATTING="")
    done = subprocess.run(["man", "--nh", "--nj", "-l", page], capture_output=True, text=True, env=env, timeout=60)
    if done.returncode != 0:
        raise SystemExit("FAIL: man could not render %s: %s" % (page, done.stderr.strip()))
    # No bold or underline: man's overstrikes out.
    return re.sub(r".\x08", "", done.stdout).replace("\u2010", "-").replace("\u2212", "-")


def sections(text):
    found, name = {}, None
    for line in text.splitlines():
        if re.match(r"^[A-Z][A-Z ]+$", line):
            name = line.strip()
            found[name] = []
        elif name:
            found[name].append(line)
    return found


def main():
    page = sys.argv[1]
    parts = sections(rendered(page))
    failures = []
    headings = [name for name in parts if name in SECTIONS]
    if headings != SECTIONS:
        failures.append("sections %s, expected %s in that order" % (list(parts), SECTIONS))
    for section, tags in TAGGED.items():
        lines = parts.get(section, [])
        for tag in tags:
            at = [line for line in lines if line.strip().startswith(tag)]
            if not at:
                failures.append("%s: no line starts with %r (run into the paragraph before it?)" % (section, tag))
            elif not any(len(line) - len(line.lstrip()) == TAG_INDENT for line in at):
                failures.append("%s: %r is not a paragraph of its own (tag indent %d): %r"
                                % (section, tag, TAG_INDENT, at[0]))
    for failure in failures:
        print("FAIL: " + failure)
    if failures:
        sys.exit(1)
    print("PASS: %d sections, %d tagged paragraphs" % (len(headings), sum(len(t) for t in TAGGED.values())))


if __name__ == "__main__":
    main()
