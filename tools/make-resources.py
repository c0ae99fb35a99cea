#!/usr/bin/env python3
"""Builds the piano's embedded resources in resources/.

    python3 tools/make-resources.py            write resources/{tune.mid,score.gif,icon.ico,title.bin}
    python3 tools/make-resources.py --check    rebuild in memory and compare with the files on disk

Python 3 standard library only. Each file is made by a module of tools/embedded/ named after it (the
tune from the music in embedded/melody.py). The score picture is drawn by ImageMagick's `convert` with
the WenQuanYi Micro Hei font; everything else, including the GIF and ICO encoders, is written there, so
that the bytes depend on nothing but this code (and, for the score's pixels, the font renderer).
"""

import argparse
import os
import sys

from embedded.icon import make_icon
from embedded.output import write_or_check
from embedded.score import make_score
from embedded.title import make_title
from embedded.tune import make_tune

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT_DIR = os.path.join(ROOT, "resources")


def build_all():
    return {
        "tune.mid": make_tune(),
        "score.gif": make_score(),
        "icon.ico": make_icon(),
        "title.bin": make_title(),
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true",
                        help="compare freshly built bytes with the files in resources/ and write nothing")
    parser.add_argument("--out", default=OUT_DIR, help="folder to write to (default: resources/)")
    args = parser.parse_args()
    return write_or_check(build_all(), args.out, args.check, "resources")


if __name__ == "__main__":
    sys.exit(main())
