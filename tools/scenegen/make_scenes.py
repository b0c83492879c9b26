#!/usr/bin/env python3
"""Makes every generated scene again: runs each generator in this folder, which writes its
files into scenes/ (or into the folder given with --out).

    python3 tools/scenegen/make_scenes.py              # after changing a level file or a generator
    python3 tools/scenegen/make_scenes.py --out DIR    # what scripts/check-scenes.sh compares

scenes/build_list.json is written by hand; every other file in scenes/ comes from here.
"""

import argparse
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# The generators and the scene files each one writes.
GENERATORS = ["sample_scene.py", "free_drive.py", "arcade_scenes.py", "frontend_scenes.py"]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", help="write the scenes into this folder instead of scenes/")
    args = parser.parse_args()
    env = dict(os.environ)
    if args.out:
        os.makedirs(args.out, exist_ok=True)
        env["GS_SCENES_DIR"] = os.path.abspath(args.out)
    for name in GENERATORS:
        done = subprocess.run([sys.executable, os.path.join(HERE, name)], env=env)
        if done.returncode != 0:
            sys.exit("make_scenes: %s failed; the scenes are not all made" % name)


if __name__ == "__main__":
    main()
