#!/usr/bin/env bash
# Checks every #include "..." of the game folders, the platform modules and the app against the
# allowed edges of docs/architecture.md (the table "Allowed edges"). Prints each file that
# includes a folder it may not use, with the edge, and fails if there is one.
set -euo pipefail
cd "$(dirname "$0")/.."
python3 - <<'PY'
import os, re, sys

PLATFORM_MODULES = ["core", "store", "input", "anim", "audio", "render", "ui", "physics", "packages", "scene"]
allowed = {}
for line in open("docs/architecture.md", encoding="utf-8"):
    m = re.match(r"^\| `([a-z/]+)` \|(.*)\|\s*$", line)
    if not m:
        continue
    uses = set()
    for token in re.findall(r"`([a-z/]+)`", m.group(2)):
        uses.update("platform/" + p for p in PLATFORM_MODULES) if token == "platform" else uses.add(token)
    allowed[m.group(1)] = uses
if not allowed:
    sys.exit("check-includes: no allowed edges found in docs/architecture.md")

def folder_of(path):
    """The module a repository path belongs to, or None when it belongs to none."""
    parts = path.split("/")
    if parts[0] == "platform" and len(parts) > 2:
        name = "platform/" + parts[1]
    else:
        name = parts[0]
    return name if name in allowed else None

include = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
bad = 0
for folder in sorted(allowed):
    if not os.path.isdir(folder):
        continue
    for dirpath, _, files in os.walk(folder):
        for f in sorted(files):
            if not f.endswith((".h", ".cpp", ".hpp", ".inl")):
                continue
            path = os.path.join(dirpath, f)
            for n, text in enumerate(open(path, encoding="utf-8", errors="replace"), 1):
                m = include.match(text)
                if not m:
                    continue
                target = m.group(1)
                # A path beside the including file ("x.h", "../flow/y.h") names a file of the tree.
                beside = os.path.normpath(os.path.join(dirpath, target))
                if os.path.exists(beside) and (target.startswith(".") or "/" not in target):
                    target = beside
                elif not os.path.exists(target):
                    continue  # a header from outside the tree (a system or package header)
                to = folder_of(target)
                if to == folder or to in allowed[folder]:
                    continue
                edge = f"{folder} -> {to}" if to else f"{folder} -> {target} (not a module)"
                print(f"{path}:{n}: forbidden include \"{m.group(1)}\" ({edge})")
                bad += 1
if bad:
    print(f"check-includes: {bad} include(s) outside the allowed edges of docs/architecture.md", file=sys.stderr)
    sys.exit(1)
PY
