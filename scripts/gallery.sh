#!/usr/bin/env bash
# Renders one picture of every scene and key moment of the game into docs/gallery/ and writes
# docs/gallery.md: the game plays itself (the demo) offscreen, and the pictures are picked by
# what the demo reports (a scene shown, a level started or finished, a run over).
#   scripts/gallery.sh            # builds the release game first
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j 6 --target gearshift >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
every=20
build/release/app/gearshift --screenshot "$work/shots" --frames 21000 --every "$every" --demo >"$work/run.jsonl" 2>/dev/null
# Moments the demo does not play: a car put back on the road, backing up, and the test drive's
# ring road round a corner.
build/release/app/gearshift --screenshot "$work/recovery" --frames 237 --scenario tools/gallery/recovery.script >/dev/null 2>&1
build/release/app/gearshift --screenshot "$work/reversing" --frames 384 --scenario tools/gallery/reversing.script >/dev/null 2>&1
build/release/app/gearshift --screenshot "$work/ringroad" --frames 256 --scenario tools/gallery/ring-road.script >/dev/null 2>&1
# The level-complete card's reward moment, and the test drive under way (the demo shows neither
# close up).
build/release/app/gearshift --screenshot "$work/reward" --frames 676 --scenario tools/gallery/reward.script >/dev/null 2>&1
build/release/app/gearshift --screenshot "$work/test-drive" --frames 330 --scenario tools/gallery/test-drive.script \
  >/dev/null 2>&1
# The settings panel, opened from the garage's gear button (the demo never opens it).
printf 'frames 40\nclick Canvas/SettingsButton\nframes 10\n' >"$work/settings.script"
build/release/app/gearshift --screenshot "$work/settings" --scenario "$work/settings.script" --scene Garage --every 50 \
  >/dev/null 2>&1
python3 - "$work" "$every" <<'PY'
import json, os, shutil, sys
work, every = sys.argv[1], int(sys.argv[2])
events, files = [], {}
for line in open(os.path.join(work, "run.jsonl")):
    line = line.strip()
    if not line.startswith("{"):
        continue
    j = json.loads(line)
    if "file" in j:
        files[j["frame"]] = j["file"]
    elif "event" in j:
        events.append(j)

def first(**want):
    for e in events:
        if all(e.get(k) == v for k, v in want.items()):
            return e["frame"]
    raise SystemExit("gallery: the demo never reported %r" % want)

def after(frame, **want):
    for e in events:
        if e["frame"] > frame and all(e.get(k) == v for k, v in want.items()):
            return e["frame"]
    raise SystemExit("gallery: nothing like %r after frame %d" % (want, frame))

story = first(event="level-start", mode=1, level=0)
story_done = first(event="level-finish", mode=1, level=0)
checkpoint = first(event="level-start", mode=2, level=0)
night = first(event="level-start", mode=1, level=3)
arcade = first(event="scene", scene="CS_Road")
over = first(event="game-over")
menu = first(event="scene", scene="MainMenu")
shots = [
    ("garage", "The garage: the showroom with the first car on its turntable", first(event="scene", scene="Garage") + 30),
    ("main-menu", "The main menu", menu + 10),
    ("level-selection", "Choosing a story level", menu + 60),
    ("intro", "The first level's intro film", story + 20),
    ("walking", "On foot: the thumb stick and the arrow to the car", story + 300),
    ("story-driving", "Driving through the town in the first story level", story + 900),
    ("night-driving", "The night level", night + 600),
    ("level-complete", "Level complete", after(story_done, event="scene") - 20),
    ("checkpoint-driving", "A checkpoint level: the arches to drive through, the needle to the next one and the count", checkpoint + 420),
    ("arcade-menu", "The arcade's start menu", first(event="scene", scene="CS_StartMenu") + 80),
    ("arcade-run", "An arcade run (portrait)", arcade + 400),
    ("game-over", "Game over", over + 80),
]
out = os.path.join("docs", "gallery")
os.makedirs(out, exist_ok=True)
lines = ["# Gallery", "",
         "One picture of every scene and key moment, as the game draws them (1280x720, the arcade "
         "in portrait). `scripts/gallery.sh` plays the demo offscreen and writes them all again.", ""]
for name, caption, frame in shots:
    near = min(files, key=lambda f: abs(f - frame))
    shutil.copyfile(files[near], os.path.join(out, name + ".png"))
    lines += ["## " + caption, "", "![%s](gallery/%s.png)" % (caption, name), ""]
    print("gallery: %s from frame %d" % (name, near))
extra = [("recovery", "Off the world and back: the car put on the nearest road, facing along it", "recovery"),
         ("reversing", "Backing up", "reversing"),
         ("ring-road", "The test drive's ring road, one surface round its bends", "ringroad"),
         ("reward", "The reward: the coins counted, a burst of coins and sparkles with a chime", "reward"),
         ("test-drive", "The test drive: pedals, the rev counter and the gear, the drift scores in their box", "test-drive")]
for name, caption, folder in extra:
    shot = sorted(os.listdir(os.path.join(work, folder)))[-1]
    shutil.copyfile(os.path.join(work, folder, shot), os.path.join(out, name + ".png"))
    lines += ["## " + caption, "", "![%s](gallery/%s.png)" % (caption, name), ""]
    print("gallery: %s" % name)
caption = "The settings panel, opened from the garage"
shutil.copyfile(os.path.join(work, "settings", "000050-garage.png"), os.path.join(out, "settings.png"))
lines += ["## " + caption, "", "![%s](gallery/settings.png)" % caption, ""]
print("gallery: settings from the garage")
with open(os.path.join("docs", "gallery.md"), "w") as f:
    f.write("\n".join(lines))
PY
