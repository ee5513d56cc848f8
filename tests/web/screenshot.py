"""Takes the README's picture of the browser page, from headless Chromium:

    web.png    the page as it opens, before the first key: the invitation and the key guide

Usage: screenshot.py path/to/web-page-folder output-folder
"""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import webpage  # noqa: E402
from PIL import Image  # noqa: E402


def main(folder, out):
    with webpage.Page(folder, width=800, height=600) as page:
        page.wait_for_state("ready")
        Image.fromarray(page.screenshot()).save(os.path.join(out, "web.png"), optimize=True)
        page.check_console_clean()


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    main(sys.argv[1], sys.argv[2])
