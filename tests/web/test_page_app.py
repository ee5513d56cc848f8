"""The page as an app and as a document: its manifest parses and names icons that exist at
their sizes, drawn from the game's icon; the head has a description, a title and a social
preview of a picture that exists; zooming is not forbidden (only the game area keeps
fingers from it); the buttons have names, the canvas a label, the changing line is read
out; the game's manifest and worker are found by the browser itself; from a plain static
host the page shows no world table and asks none."""

import json
import os
import re
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import webpage  # noqa: E402
from PIL import Image  # noqa: E402
from webpage import check  # noqa: E402

# What the browser's own manifest reader made of it (the DevTools protocol's view).
def browser_manifest(page):
    return page.cdp("Page.getAppManifest")


def check_manifest(folder, page):
    with open(os.path.join(folder, "manifest.webmanifest")) as f:
        manifest = json.load(f)
    check(manifest.get("name") == "Zolga Virade" and manifest.get("short_name"),
          "the manifest's names: %r, %r" % (manifest.get("name"), manifest.get("short_name")))
    check(manifest.get("display") in ("standalone", "fullscreen") and manifest.get("orientation") == "landscape",
          "the manifest's display %r and orientation %r" % (manifest.get("display"), manifest.get("orientation")))
    check(manifest.get("theme_color") == "#000000" and manifest.get("background_color") == "#000000",
          "the manifest's colours are not black")
    sizes = set()
    for icon in manifest["icons"]:
        path = os.path.join(folder, icon["src"])
        check(os.path.isfile(path), "the manifest names %s, which is not in the page" % icon["src"])
        if icon["type"] == "image/png":
            with Image.open(path) as image:
                check("%dx%d" % image.size == icon["sizes"], "%s is %s, the manifest says %s"
                      % (icon["src"], image.size, icon["sizes"]))
                check(len(image.convert("RGB").getcolors(1 << 20) or []) > 4, "%s is blank" % icon["src"])
            sizes.add(icon["sizes"])
    check({"192x192", "512x512"} <= sizes, "the manifest's PNG icons are %s" % sorted(sizes))
    read = browser_manifest(page)
    check(not read.get("errors"), "the browser's reading of the manifest: %s" % read.get("errors"))


def check_head(folder, page):
    meta = page.js("var m = {}; document.querySelectorAll('meta[name], meta[property]').forEach(function (e) {"
                   " m[e.getAttribute('name') || e.getAttribute('property')] = e.content; }); return m;")
    viewport = meta.get("viewport", "")
    check("width=device-width" in viewport and not re.search(r"user-scalable\s*=\s*(no|0)|maximum-scale", viewport),
          "the viewport forbids zooming or does not fit the device: %r" % viewport)
    check(len(meta.get("description", "")) >= 50, "no real meta description: %r" % meta.get("description"))
    for key in ("og:title", "og:description", "og:image"):
        check(meta.get(key), "no %s" % key)
    with Image.open(os.path.join(folder, meta["og:image"])) as image:
        check(image.size == (800, 600), "the preview picture is %s" % (image.size,))
    check(len(page.driver.title) > len("Zolga Virade") + 10, "the title is only %r" % page.driver.title)
    # Only the game's area keeps fingers from scrolling and zooming.
    actions = page.js("return [getComputedStyle(document.body).touchAction,"
                      " getComputedStyle(document.getElementById('stage')).touchAction];")
    check(actions == ["auto", "none"], "touch-action of the page and the game area: %s" % actions)


def check_labels(page):
    page.wait_for_state("ready")
    names = page.js("return Array.from(document.querySelectorAll('button'), function (b) {"
                    " return [b.id, b.textContent.trim(), b.type]; });")
    check(all(name and kind == "button" for _, name, kind in names), "buttons without a name: %s" % names)
    label = page.js("return document.getElementById('canvas').getAttribute('aria-label');")
    check(label and "Zolga Virade" in label, "the canvas's label is %r" % label)
    check(page.js("return document.getElementById('message').getAttribute('role');") == "status",
          "the invitation and ending line are not read out as they change")
    # What the page controls: Play holds the focus at the invitation, and the page's style
    # rings a button focused from the keyboard (whether the browser shows the ring for a
    # focus it gave itself is the browser's own choice).
    focused = page.js("return document.activeElement.id;")
    check(focused == "play", "the focused control at the invitation is %r, not Play" % focused)
    ring = page.js("for (const sheet of document.styleSheets) for (const rule of sheet.cssRules)"
                   "  if (rule.selectorText === 'button:focus-visible') return rule.style.outlineStyle;"
                   " return null;")
    check(ring == "solid", "no solid outline for a button focused from the keyboard: %r" % ring)


def check_no_table(page):
    """A plain static host keeps no world table: the page shows none and asks it nothing."""
    seen = page.js("return [!!document.querySelector('meta[name=\"zolga-virade-table\"]'),"
                   " !document.getElementById('world').classList.contains('off'),"
                   " !document.getElementById('submit').classList.contains('off'),"
                   " performance.getEntriesByType('resource').map(function (e) { return e.name; })"
                   "   .filter(function (n) { return n.indexOf('/api/') >= 0; })];")
    check(seen == [False, False, False, []], "a table on a static host (tag, top 10, submit, requests): %s" % seen)


def test(folder, build):
    with webpage.Page(folder) as page:
        check_labels(page)
        check_no_table(page)
        check_manifest(folder, page)
        check_head(folder, page)
        page.check_console_clean()


if __name__ == "__main__":
    webpage.run(test)
