"""The campaign's levels, built from their data files (tools/scenegen/levels/*.toml).

Every level is a flat ground with a road along its route; its "Route" child holds the points
from the start to beyond the finish, in order, and a level with a walking part also has a
"WalkRoute" from the character's spot to the hand-over volume beside the car. Round the road
stand the level's set pieces (the file's [[piece]] entries: cutscenes, groups of people and
cars, the station, the drag zone ...) and the scenery (houses, trees, lamps, barriers and
fences, placed from the level's seed, clear of the road and of what the pieces keep clear),
each house, tree and large prop with a soft shadow on the grass. A crash barrier closes the
map; past it the grass goes on to a skyline of distant blocks and hills.

All levels share the same origin: the on-foot character stands at the world origin and each
walking level puts its car and hand-over volume near it. Only one level is shown at a time,
so the layouts may overlap.

sample_scene.py puts the levels into the campaign scene: build_mode1 and build_mode2 make the
roots under "Levels" and "LevelsM2" and fill a Wiring with what the campaign controller and the
demo driver are given.
"""

import math
import os
import random
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import level_data as ld  # noqa: E402
import models  # noqa: E402
import ui_style as style  # noqa: E402
from level_data import Field  # noqa: E402
from scenelib import (GroundLook, along_path, bind, blob_shadow, block, button, clip, distance_to_path,  # noqa: E402
                      edge_anchor, event, ground_shadow, image, label, material, road, rounded, sound, track,
                      trigger, waypoints, yaw_of)

ROAD_WIDTH = 12.0
CAR_Y = 0.55          # a vehicle's root above the road when it stands on its wheels
GM = "GameManager"    # where the campaign controller sits

# Colours
GRASS, ASPHALT = "#4f7a3a", "#3a3a40"
NIGHT_GRASS = "#1f3320"
BLACK, GOLD = "#000000", "#ffcc33"


# --- Levels: their data files --------------------------------------------------------------
#
# Each level's content is a data file in tools/scenegen/levels/: story-1.toml ... for the story
# mode ("Levels/Level0" ...), checkpoint-1.toml ... for the checkpoint mode ("LevelsM2/M2Level0"
# ...); docs/scene-format.md says how to change one. The schemas below (level_schema and the
# piece kinds) say what a file may hold.
#
# A road runs from the start point (where the car stands) to a little beyond the finish
# volume; `finish.at` is the distance along it of the finish volume. The level's "Route" is
# the same line with its corners rounded off, so a car that follows it stays on the road and
# drives through the volume.


# How far the seen ground reaches past the map's edge (to the skyline), and how finely it is
# cut: fog is worked out per vertex, so the grass near the car must have vertices near it for
# its fog to agree with what stands on it (the shadows laid on it).
GROUND_REACH, GROUND_CELL = 160, 12.0   # metres past the edge, metres to a cell near the car
FAR_CELLS = 6         # cells along each side of a strip of ground past the edge (a plain colour)
GRASS_TILE = 6.0      # metres of grass to a texture tile


def level_root(levels_obj, name, grass, points, margin=70, extra=()):
    root = levels_obj.child(name, active=False)
    xs = [p[0] for p in points] + [0] + [p[0] for p in extra]
    zs = [p[1] for p in points] + [0] + [p[1] for p in extra]
    cx, cz = (min(xs) + max(xs)) / 2, (min(zs) + max(zs)) / 2
    w, d = max(xs) - min(xs) + 2 * margin, max(zs) - min(zs) + 2 * margin
    # What the wheels meet: the ground box inside the map's edge. What is seen: the grass over
    # it, and past the edge (behind the crash barrier, which hides the join) plain ground of the
    # grass's mean colour on to the skyline: far off a picture adds nothing but its cost.
    root.child("Ground", pos=(round(cx, 2), -0.5, round(cz, 2)), scale=(round(w, 2), 1, round(d, 2))).add("BoxCollider")
    tint, far = ("#ffe4ff", "#5c9248") if grass == GRASS else ("#586850", "#20431a")
    cells = max(8, round(max(w, d) / GROUND_CELL))
    surface = root.child("GroundSurface", pos=(round(cx, 2), 0, round(cz, 2)))
    surface.add("MeshHolder", mesh={"primitive": "plane", "width": round(w, 2), "depth": round(d, 2), "divisions": cells})
    tiles = [round(w / GRASS_TILE, 2), round(d / GRASS_TILE, 2)]
    surface.add("MeshRenderer", materials=[material(tint, texture="grass", scale=tiles)])
    root.ground = GroundLook(tint, cx - w / 2, cz - d / 2, w / tiles[0], d / tiles[1], 0.01)
    beyond = root.child("FarGround")
    r = GROUND_REACH
    for name, x, z, sx, sz in (("North", cx, cz + (d + r) / 2, w + 2 * r, r), ("South", cx, cz - (d + r) / 2, w + 2 * r, r),
                               ("East", cx + (w + r) / 2, cz, r, d), ("West", cx - (w + r) / 2, cz, r, d)):
        strip = beyond.child(name, pos=(round(x, 2), 0, round(z, 2)))
        strip.add("MeshHolder", mesh={"primitive": "plane", "width": round(sx, 2), "depth": round(sz, 2),
                                      "divisions": FAR_CELLS})
        strip.add("MeshRenderer", materials=[material(far)])
    edge_walls(root, cx, cz, w, d)
    skyline(root, cx, cz, w, d, night=grass != GRASS)
    return root


# --- The skyline past the map's edge --------------------------------------------------------
#
# Beyond the crash barrier the town goes on and the land rises: blocks of distant buildings
# a little way out and a ring of green hills behind them, all plain shapes without pictures (they join the level's one batch of untextured parts) that
# the fog melts into the sky. Nothing out there has a collider: the barrier keeps cars in.

SKYLINE_DAY = {"hills": "#7aa070"}
SKYLINE_NIGHT = {"walls": "#3a4458",
                 "windows": {"color": "#a89468", "keywords": ["_EMISSION"], "colors": {"_EmissionColor": "#483a1c"}},
                 "hills": "#1a2a1e"}
SKYLINE_CLUSTERS = 5  # the nodes of town/skyline.glb: Cluster0 ...


def around(cx, cz, w, d, out, spacing):
    """Points round the map's edge pushed `out` metres further, with their outward directions:
    (x, z, nx, nz), straight along the sides and in arcs round the corners."""
    pts = []
    corners = [(1, 1), (1, -1), (-1, -1), (-1, 1)]
    for k, (sx, sz) in enumerate(corners):
        # The corner's arc, then the side to the next corner (clockwise seen from above).
        ox, oz = cx + sx * w / 2, cz + sz * d / 2
        start = 90.0 * k  # the outward direction where the arc starts (0: north, 90: east)
        steps = max(2, int(out * math.pi / 2 // spacing))
        for i in range(steps):
            a = math.radians(start + 90.0 * i / steps)
            pts.append((ox + math.sin(a) * out, oz + math.cos(a) * out, math.sin(a), math.cos(a)))
        nx, nz = corners[(k + 1) % 4]
        a = math.radians(start + 90.0)
        dx, dz = math.sin(a), math.cos(a)
        ex, ez = cx + nx * w / 2, cz + nz * d / 2
        length = math.hypot(ex - ox, ez - oz)
        n = max(1, int(length // spacing))
        for i in range(n):
            t = i / n
            pts.append((ox + (ex - ox) * t + dx * out, oz + (ez - oz) * t + dz * out, dx, dz))
    return pts


def skyline(root, cx, cz, w, d, night):
    """The level's skyline (see above), the same for the same map."""
    look = SKYLINE_NIGHT if night else SKYLINE_DAY
    # Its few materials are written out once, named, and named again after that (the file
    # stays small; every level's skyline draws with the same ones).
    if not hasattr(root.parent, "skyline_materials"):
        root.parent.skyline_materials = set()
    written = root.parent.skyline_materials

    def shared(key, value):
        name = "campaign_skyline_%s_%s" % ("night" if night else "day", key)
        if name in written:
            return name
        written.add(name)
        m = dict(value) if isinstance(value, dict) else {"color": value}
        m["name"] = name
        return m

    rng = random.Random("skyline %.1f %.1f %.1f %.1f" % (cx, cz, w, d))
    sky = root.child("Skyline")
    # A range of hills (scenery/ridge.glb, pieces overlapping into one line).
    # (A piece is 100 m long as made; stretched along its crest it covers `spacing` and more.)
    for name, out, spacing, depth, low, high in (("Hills", 150, 130, 1.1, 14, 34),):
        group = sky.child(name)
        for i, (x, z, nx, nz) in enumerate(around(cx, cz, w, d, out, spacing)):
            yaw = round(math.degrees(math.atan2(-nx, -nz)), 1)
            along = round(spacing / 100 * rng.uniform(1.3, 1.6), 2)
            model_obj(group, "%s%02d" % (name[:-1], i), "scenery/ridge.glb", (round(x, 2), 0, round(z, 2)), yaw,
                      scale=(along, round(rng.uniform(low, high), 1), round(depth * rng.uniform(0.9, 1.2), 2)),
                      node="Ridge%d" % rng.randrange(3))
            group.children[-1].components[-1]["fields"] = {"materials": [shared(name.lower(), look[name.lower()])]}
    # Clusters of distant blocks (town/skyline.glb), square to the edge they stand behind.
    blocks = sky.child("Town")
    for i, (x, z, nx, nz) in enumerate(around(cx, cz, w, d, 0, 58)):
        if rng.random() < 0.4:
            continue
        out, side = rng.uniform(28, 64), rng.uniform(-8, 8)
        bx, bz = x + nx * out - nz * side, z + nz * out + nx * side
        yaw = round(math.degrees(math.atan2(-nx, -nz)) / 90) * 90 % 360
        size = round(rng.uniform(0.65, 1.0), 2)
        o = model_obj(blocks, "Block%02d" % i, "town/skyline.glb", (round(bx, 2), 0, round(bz, 2)), yaw,
                      scale=(size, size, size), node="Cluster%d" % rng.randrange(SKYLINE_CLUSTERS))
        if night:  # dark walls, lit windows
            o.components[-1]["fields"] = {"materials": [shared("walls", look["walls"]), shared("windows", look["windows"])]}


# The map's edge: a striped crash barrier round the ground, seen from the road, with a collider
# taller than it looks so that no car leaves the world over it.
EDGE_HEIGHT, EDGE_THICK, EDGE_COLLIDER = 1.2, 0.8, 4.0


def edge_walls(root, cx, cz, w, d):
    walls = root.child("Edge")
    inset = EDGE_THICK / 2 + 1
    for name, x, z, sx, sz in (("North", cx, cz + d / 2 - inset, w, EDGE_THICK),
                               ("South", cx, cz - d / 2 + inset, w, EDGE_THICK),
                               ("East", cx + w / 2 - inset, cz, EDGE_THICK, d),
                               ("West", cx - w / 2 + inset, cz, EDGE_THICK, d)):
        length = max(sx, sz)
        wall = walls.child(name, pos=(round(x, 2), EDGE_HEIGHT / 2, round(z, 2)),
                           scale=(round(sx, 2), EDGE_HEIGHT, round(sz, 2)))
        wall.add("MeshHolder", mesh="box").add("MeshRenderer", materials=[
            material("#ffffff", texture="stripes", scale=[round(length / 2.4, 2), 1])])
        k = EDGE_COLLIDER / EDGE_HEIGHT
        wall.add("BoxCollider", size=[1, round(k, 3), 1], center=[0, round((k - 1) / 2, 3), 0])


def placed(parent, name, x, z, yaw, y=0.0, **kw):
    return parent.child(name, pos=(round(x, 3), y, round(z, 3)), rot=(0, round(yaw, 2), 0), **kw)


# The generated buildings: (file, footprint width, depth, height).
BUILDINGS = [("town/building0.glb", 8, 8, 6), ("town/building1.glb", 7, 9, 3), ("town/building2.glb", 10, 8, 6),
             ("town/building3.glb", 9, 9, 9), ("town/building4.glb", 10, 10, 15), ("town/building5.glb", 9, 12, 12)]
TREES = ["nature/tree_round.glb", "nature/tree_pine.glb"]


def model_obj(parent, name, path, pos, yaw=0, scale=None, node=None, **kw):
    """An object drawn with a generated model's mesh (and its materials)."""
    o = parent.child(name, pos=pos, rot=(0, yaw, 0) if yaw else None, scale=scale, **kw)
    o.add("MeshHolder", mesh=models.mesh(path, node)).add("MeshRenderer")
    return o


def roadside_props(root, points, keep_clear, fences=True):
    """Looks only, no colliders: red and white barriers round the outside of every bend, and
    (with `fences`) white fences along both sides of the first straight, clear of its ends.
    Returns the ground they take, as (x, z, radius), for the trees to keep off."""
    taken = []
    props = root.child("Roadside")
    half = ROAD_WIDTH / 2

    def clear(x, z, r):
        return all(math.hypot(x - cx, z - cz) >= cr + r for cx, cz, cr in keep_clear)

    for i in range(1, len(points) - 1):
        (x0, z0), (x1, z1), (x2, z2) = points[i - 1], points[i], points[i + 1]
        a = yaw_of(x1 - x0, z1 - z0)
        b = yaw_of(x2 - x1, z2 - z1)
        turn = (b - a + 180) % 360 - 180
        if abs(turn) < 10:
            continue
        # The outside of the bend: away from the side it turns to, between the two stretches.
        out = (a + b) / 2 + (90 if abs(b - a) > 180 else -90) * (1 if turn > 0 else -1) + (180 if abs(b - a) > 180 else 0)
        for k, spread in enumerate((-24, 0, 24)):
            ang = math.radians(out + spread)
            px, pz = x1 + math.sin(ang) * (half * 1.45 + 1.5), z1 + math.cos(ang) * (half * 1.45 + 1.5)
            if not clear(px, pz, 2):
                continue
            model_obj(props, "Barrier%02d_%d" % (i, k), "props/barrier.glb", (round(px, 2), 0, round(pz, 2)),
                      round(out + spread + 90, 1))
            taken.append((round(px, 2), round(pz, 2), 2))
    if fences and len(points) > 1:
        (x0, z0), (x1, z1) = points[0], points[1]
        length = math.hypot(x1 - x0, z1 - z0)
        yaw = yaw_of(x1 - x0, z1 - z0)
        rx, rz = math.cos(math.radians(yaw)), -math.sin(math.radians(yaw))
        s_at, k = 14.0, 0
        while s_at + 12 <= length - 16:
            mid = s_at + 6
            for side in (-1, 1):
                px = x0 + (x1 - x0) * mid / length + side * rx * (half + 1.6)
                pz = z0 + (z1 - z0) * mid / length + side * rz * (half + 1.6)
                if clear(px, pz, 6.5):
                    model_obj(props, "Fence%02d" % k, "props/fence.glb", (round(px, 2), 0, round(pz, 2)),
                              round(yaw + 90, 1), node="FenceRun")
                    taken.append((round(px, 2), round(pz, 2), 6.5))
                    k += 1
            s_at += 14
    return taken


# No building stands within this distance of a level's sightlines (what its cutscene cameras
# must see, from one point on the ground to another).
SIGHT_CLEARANCE = 4


def scenery(root, points, seed, keep_clear=(), night=False, fences=True, sightlines=()):
    """Buildings (solid) facing the road and trees (looks only) beside it, never on it. A
    building that would stand in a sightline is left out (its draws still made, so the rest
    of the town stays as it was)."""
    rng = random.Random(seed)
    town = root.child("Town")
    shadows = shadow_group(root)
    xs = [p[0] for p in points]
    zs = [p[1] for p in points]
    count = 0
    for _ in range(400):
        if count >= 22:
            break
        x = rng.uniform(min(xs) - 50, max(xs) + 50)
        z = rng.uniform(min(zs) - 30, max(zs) + 50)
        path, w, d, h = BUILDINGS[rng.randrange(len(BUILDINGS))]
        reach = math.hypot(w, d) / 2
        if distance_to_path(x, z, points) - reach < ROAD_WIDTH / 2 + 6:
            continue
        if any(math.hypot(x - cx, z - cz) - reach < r for cx, cz, r in keep_clear):
            continue
        # Face the nearest stretch of road (in quarter turns, so the footprint stays a box).
        best = min(range(len(points) - 1), key=lambda i: distance_to_path(x, z, points[i:i + 2]))
        (x0, z0), (x1, z1) = points[best], points[best + 1]
        t = max(0.0, min(1.0, ((x - x0) * (x1 - x0) + (z - z0) * (z1 - z0)) / max(1e-6, (x1 - x0) ** 2 + (z1 - z0) ** 2)))
        yaw = yaw_of(x0 + (x1 - x0) * t - x, z0 + (z1 - z0) * t - z)
        yaw = round(yaw / 90) * 90 % 360
        if any(distance_to_path(x, z, line) < reach + SIGHT_CLEARANCE for line in sightlines):
            count += 1
            continue
        b = model_obj(town, "House%02d" % count, path, (round(x, 2), 0, round(z, 2)), yaw)
        b.add("BoxCollider", center=[0, h / 2, 0], size=[w, h, d])
        across, along = (d, w) if yaw % 180 else (w, d)
        ground_shadow(shadows, "House%02d" % count, root.ground, x, z, across, along, h)
        count += 1
    keep_clear = list(keep_clear) + roadside_props(root, points, keep_clear, fences=fences)
    trees = root.child("Trees")
    n = 0
    for _ in range(300):
        if n >= 16:
            break
        x = rng.uniform(min(xs) - 40, max(xs) + 40)
        z = rng.uniform(min(zs) - 20, max(zs) + 40)
        if distance_to_path(x, z, points) < ROAD_WIDTH / 2 + 3:
            continue
        if any(math.hypot(x - cx, z - cz) < r + 2 for cx, cz, r in keep_clear):
            continue
        k = rng.uniform(0.8, 1.3)
        model_obj(trees, "Tree%02d" % n, TREES[n % 2], (round(x, 2), 0, round(z, 2)), round(rng.uniform(0, 360), 1),
                  scale=(round(k, 2), round(k, 2), round(k, 2)))
        ground_shadow(shadows, "Tree%02d" % n, root.ground, x, z, 2.4 * k, 2.4 * k, 4.5 * k, pad=0.8, shape="Round")
        n += 1
    lamps = root.child("Lamps")
    for i, s_at in enumerate(range(20, int(path_len(points)), 40)):
        x, z, yaw = along_path(points, s_at)
        side = 1 if i % 2 else -1
        rx, rz = math.cos(math.radians(yaw)), -math.sin(math.radians(yaw))
        px, pz = x + side * rx * (ROAD_WIDTH / 2 + 0.6), z + side * rz * (ROAD_WIDTH / 2 + 0.6)
        if any(math.hypot(px - cx, pz - cz) < r for cx, cz, r in keep_clear):
            continue
        model_obj(lamps, "Lamp%02d" % i, "props/street_lamp.glb", (round(px, 2), 0, round(pz, 2)),
                  round(yaw - 90 * side, 1), node="Pole")


def path_len(points):
    return sum(math.hypot(x1 - x0, z1 - z0) for (x0, z0), (x1, z1) in zip(points, points[1:]))


def finish_gate(root, points, at, tag, with_body, with_sound):
    """The finish volume across the road at distance `at`, with its arch."""
    x, z, yaw = along_path(points, at)
    f = placed(root, "Finish", x, z, yaw, y=0, tag=tag)
    if with_body:
        f.add("RigidBody", isKinematic=True, useGravity=False, mass=500)
    f.add("BoxCollider", isTrigger=True, center=[0, 2, 0], size=[ROAD_WIDTH + 2, 4, 3])
    if with_sound:
        sound(f, "finish_siren", 4.0, loop=True, spatialBlend=1.0)
    gate = f.child("Gate")
    gate.add("MeshHolder", mesh=models.mesh("props/finish_gate.glb")).add("MeshRenderer")
    return f


def start_point(root, points, name="Start"):
    (x0, z0), (x1, z1) = points[0], points[1]
    return placed(root, name, x0, z0, yaw_of(x1 - x0, z1 - z0), y=CAR_Y)


def hand_over(root, x, z):
    """The on-foot character's "Finish" volume beside the car: entering it hands over to driving."""
    return trigger(root, "HandOver", pos=(x, 1, z), size=(2, 2, 2), tag="Finish")


def camera_rig(parent, name, pos, rot, active=True):
    cam = parent.child(name, pos=pos, rot=rot, active=active)
    cam.add("Camera", fieldOfView=55)
    return cam


def intro_overlay(parent, sort=5):
    # Tagged as a film: the driving HUD draws nothing while it is shown.
    o = parent.child("Overlay", tag="Film")
    o.add("Canvas", referenceResolution=[1280, 720], sortOrder=sort)
    bars = o.child("Letterbox")
    # Bars along the top and bottom edges, as wide as the screen whatever its shape.
    for n, edge in (("Top", 1), ("Bottom", 0)):
        bar = image(bars, n, size=(0, 80), color=BLACK)
        bar.components[0]["fields"].update(anchorMin=[0, edge], anchorMax=[1, edge], pivot=[0.5, edge],
                                           anchoredPosition=[0, 0])
        bar.components[-1]["fields"]["raycastTarget"] = False
    return o


def bobbing(name, height=0.5, period=1.5):
    return clip(name, period, loop=True,
                tracks=[track("", "position.y", [(0, 2.0), (period / 2, 2.0 + height), (period, 2.0)])])


def arrow(parent, name, x, z, yaw):
    a = placed(parent, name, x, z, yaw, y=2.0, active=False)
    a.add("AnimationPlayer", clip=bobbing("campaign_arrow_bob"))
    shaft = a.child("Shaft", pos=(0, 0, -0.6), scale=(0.4, 0.4, 1.6))
    shaft.add("MeshHolder", mesh="box").add("MeshRenderer", materials=[material(GOLD)])
    head = a.child("Head", pos=(0, 0, 0.6), rot=(0, 45, 0), scale=(1.0, 0.4, 1.0))
    head.add("MeshHolder", mesh="box").add("MeshRenderer", materials=[material(GOLD)])
    return a


def shadow_group(root):
    """The level's soft shadows on the grass (see scenelib.ground_shadow), made on first use."""
    return next((c for c in root.children if c.name == "Shadows"), None) or root.child("Shadows")


def windmill(parent, x, z):
    ground_shadow(shadow_group(parent), "Windmill", parent.ground, x, z, 3.2, 3.2, 12, pad=1.2, shape="Round")
    mill = parent.child("Windmill", pos=(x, 0, z))
    model_obj(mill, "Tower", "props/windmill.glb", (0, 0, 0), node="Tower")
    # The rotor turns about its own up axis, so it is tipped forward to face along z.
    rotor = mill.child("Rotor", pos=(0, 11.5, 1.9), rot=(90, 0, 0))
    rotor.add("movvver")
    model_obj(rotor, "Blades", "props/windmill.glb", (0, 0, 0), node="Rotor").rot = (-90, 0, 0)
    return mill


PEOPLE = {"friend": "people/friend.glb", "fan": "people/fan.glb", "prisoner": "people/prisoner.glb",
          "officer": "people/officer.glb", "driver": "people/driver.glb"}


def figure(p, path):
    """A person's parts: the body (with head and arms) bobs, the arms and legs swing."""
    body = model_obj(p, "Body", path, (0, 0, 0), node="Body")
    model_obj(body, "Head", path, (0, 0, 0), node="Head")
    for arm, x in (("ArmL", -0.33), ("ArmR", 0.33)):
        model_obj(body, arm, path, (x, 1.46, 0), node=arm)
    for leg, x in (("LegL", -0.12), ("LegR", 0.12)):
        model_obj(p, leg, path, (x, 0.9, 0), node=leg)
    blob_shadow(p, (0.9, 0.9), y=0.03)


def person(parent, name, pos, look, active=True, tag=None):
    p = parent.child(name, pos=pos, active=active, tag=tag)
    figure(p, PEOPLE[look])
    return p


def walk_clips(prefix):
    swing = 28
    limbs = [track("Body/ArmL", "rotation.x", [(0, -swing), (0.3, swing), (0.6, -swing)]),
             track("Body/ArmR", "rotation.x", [(0, swing), (0.3, -swing), (0.6, swing)]),
             track("LegL", "rotation.x", [(0, swing), (0.3, -swing), (0.6, swing)]),
             track("LegR", "rotation.x", [(0, -swing), (0.3, swing), (0.6, -swing)])]
    walk = clip(prefix + "_walk", 0.6, loop=True,
                tracks=[track("Body", "position.y", [(0, 0), (0.15, 0.05), (0.3, 0), (0.45, 0.05), (0.6, 0)])] + limbs)
    rest = [track(t, "rotation.x", [(0, 0), (2.0, 0)]) for t in ("Body/ArmL", "Body/ArmR", "LegL", "LegR")]
    idle = clip(prefix + "_idle", 2.0, loop=True,
                tracks=[track("Body", "position.y", [(0, 0), (1.0, 0.015), (2.0, 0)])] + rest)
    return walk, idle


def car_shell(parent, name, pos, yaw, colour, active=True, tag=None, kind=1):
    """A car that only drives by script (parked, police, convoy): a vehicle model, no physics."""
    c = parent.child(name, pos=pos, rot=(0, yaw, 0), active=active, tag=tag)
    path = models.vehicle_file(kind)
    body = c.child("Body", pos=(0, models.VEHICLE_ORIGIN, 0))
    body.add("MeshHolder", mesh=models.mesh(path, "Body")).add("MeshRenderer", materials=[material(colour)])
    for wname, wpos in models.wheel_positions(kind):
        model_obj(body, wname, path, wpos, node=wname)
    blob_shadow(c, (2.4, 5.0))
    return c


# --- Level pieces: what a level file's [[piece]] entries can be ------------------------------
#
# A level file lists its set pieces in scene order, each with a `kind`. A kind is a schema (the
# fields its entry may have) and a builder that makes its objects under the level's root. A new
# kind is one decorated function here and a row in docs/scene-format.md; a piece's things (the
# people, cars and props inside a group or a cutscene) work the same way with @thing_kind.

PIECES = ld.Kinds()  # the kinds of [[piece]]: builder(level, entry)
THINGS = ld.Kinds()  # the kinds of thing in a group or a cutscene: builder(parent, entry)
piece_kind = PIECES.kind
thing_kind = THINGS.kind

# The campaign controller's lists that level pieces fill (a piece's `role`), in level order:
# the game finds each entry by its place in its list.
ROLES = ("cutScene", "finishscene", "choor", "start_cams", "arrow", "insts", "l4_building", "l4skipbtn", "m2_Cams")


class Wiring:
    """What the levels hand over to the campaign controller and the demo driver."""

    def __init__(self):
        self.slots = {role: [] for role in ROLES}
        self.demo_buttons = []   # every cutscene button, in level order: the demo presses them
        self.station = None      # the station piece's (object, prisoners, hint text, done text)

    def give(self, role, obj):
        if role:
            self.slots[role].append(obj)

    def one(self, role):
        if len(self.slots[role]) != 1:
            raise ld.LevelDataError("exactly one level piece must have role '%s' (found %d)"
                                    % (role, len(self.slots[role])))
        return self.slots[role][0]


class LevelBuild:
    """What a piece's builder is given: the level's root, the ground the scenery keeps off
    ((x, z, radius) circles; a piece adds its own) and the wiring."""

    def __init__(self, root, keep, wiring):
        self.root = root
        self.keep = keep
        self.wiring = wiring

    def give(self, role, obj):
        self.wiring.give(role, obj)


def press(v, where):
    """A button's call: "Gamemanager.Operation" (the campaign controller) or
    "AnimationsEvent.Operation" (the cutscene's own event receiver)."""
    if not isinstance(v, str) or not re.fullmatch(r"(Gamemanager|AnimationsEvent)\.\w+", v):
        ld.fail(where, "wants \"Gamemanager.Operation\" or \"AnimationsEvent.Operation\", not %r" % (v,))
    return v


def wire(call, holder):
    component, operation = call.split(".")
    return bind(GM if component == "Gamemanager" else holder, operation, component=component)


ROLE = Field(ld.one_of(*ROLES), None)
CLIP = {"name": Field(ld.text), "length": Field(ld.number), "loop": Field(ld.flag, False),
        "events": Field(ld.events, []),
        "tracks": Field(ld.tables({"path": Field(ld.text), "property": Field(ld.text), "keys": Field(ld.keys)}))}


def clip_of(c):
    return clip(c["name"], c["length"], loop=c["loop"], events=[event(t, f) for t, f in c["events"]],
                tracks=[track(t["path"], t["property"], t["keys"]) for t in c["tracks"]])


def on_ground(at, y=0):
    return (at[0], y, at[1])


def build_things(parent, things):
    for t in things:
        THINGS.build(t, parent)


# --- Things inside groups and cutscenes --------------------------------------------------------

@thing_kind("person", name=Field(ld.text), at=Field(ld.point), look=Field(ld.one_of(*PEOPLE)))
def person_thing(parent, t):
    return person(parent, t["name"], on_ground(t["at"]), t["look"])


@thing_kind("car", name=Field(ld.text), at=Field(ld.point), yaw=Field(ld.number), colour=Field(ld.colour),
            model=Field(ld.whole_between(0, len(models.GARAGE_ORDER) - 1), 1))
def car_thing(parent, t):
    return car_shell(parent, t["name"], on_ground(t["at"]), t["yaw"], t["colour"], kind=t["model"])


@thing_kind("box", name=Field(ld.text), pos=Field(ld.pos), size=Field(ld.pos), colour=Field(ld.colour),
            solid=Field(ld.flag, False))
def box_thing(parent, t):
    return block(parent, t["name"], pos=t["pos"], size=t["size"], color=t["colour"], collider=t["solid"])


@thing_kind("particles", name=Field(ld.text), pos=Field(ld.pos), rate=Field(ld.number), lifetime=Field(ld.number),
            colour=Field(ld.colour))
def particles_thing(parent, t):
    return parent.child(t["name"], pos=t["pos"]).add("ParticleEmitter", rate=t["rate"], lifetime=t["lifetime"],
                                                    startColor=t["colour"])


@thing_kind("lamp_post", name=Field(ld.text), at=Field(ld.point))
def lamp_post_thing(parent, t):
    lamp = parent.child(t["name"], pos=on_ground(t["at"]))
    pole = lamp.child("Pole", pos=(0, 3, 0), scale=(0.2, 3, 0.2))
    pole.add("MeshHolder", mesh="cylinder").add("MeshRenderer", materials=[material("#808080")])
    lamp.child("Bulb", pos=(0, 6.2, 0)).add("Light", type=1, color="#ffe0a0", intensity=2, range=18)
    return lamp


# --- Pieces ------------------------------------------------------------------------------------

SKIP_BUTTON = {"name": Field(ld.text), "caption": Field(ld.text, None), "pos": Field(ld.size2, (0, -318)),
               "size": Field(ld.size2), "glyph": Field(ld.text, "fast_forward"), "press": Field(press),
               "role": ROLE}


@piece_kind("cutscene", name=Field(ld.text), active=Field(ld.flag, True), role=ROLE, overlay=Field(ld.flag, False),
            camera=Field({"pos": Field(ld.pos), "rot": Field(ld.angles)}), skip_button=Field(SKIP_BUTTON, None),
            clip=Field(CLIP), actors=Field(THINGS, []), props=Field(THINGS, []))
def cutscene_piece(level, p):
    """A shot: an object playing a clip on its "Camera" child, with the letterbox overlay, a skip
    button, the actors (under "Actors") and props the shot shows."""
    holder = level.root.child(p["name"], active=p["active"])
    skip = None
    if p["skip_button"]:
        # The overlay with the button comes first: the clip's event receiver is handed the button.
        b = p["skip_button"]
        skip = button(intro_overlay(holder), b["name"], b["caption"], pos=b["pos"], size=b["size"], active=False,
                      glyph=b["glyph"], on_click=[wire(b["press"], holder)])
        edge_anchor(skip)  # in its bar, on a screen of any shape
        level.give(b["role"], skip)
        level.wiring.demo_buttons.append(skip)
    holder.add("AnimationPlayer", clip=clip_of(p["clip"]))
    if p["clip"]["events"]:
        receiver = {"gamee": GM}
        if skip:
            receiver["L1Skip"] = skip
        holder.add("AnimationsEvent", **receiver)
    camera_rig(holder, "Camera", pos=p["camera"]["pos"], rot=p["camera"]["rot"])
    if p["overlay"] and not skip:
        intro_overlay(holder)
    if p["actors"]:
        build_things(holder.child("Actors"), p["actors"])
    build_things(holder, p["props"])
    level.give(p["role"], holder)


BRIEF = {"text": Field(ld.text), "button": Field(ld.text), "press": Field(press), "role": ROLE}


@piece_kind("camera_shot", name=Field(ld.text), role=ROLE, pos=Field(ld.pos), rot=Field(ld.angles),
            overlay=Field(ld.flag, False), brief=Field(BRIEF, None), clip=Field(CLIP))
def camera_shot_piece(level, p):
    """A camera that plays its clip on itself, with the letterbox overlay and a brief (a text
    and the button that ends the shot)."""
    cam = camera_rig(level.root, p["name"], pos=p["pos"], rot=p["rot"])
    cam.add("AnimationPlayer", clip=clip_of(p["clip"]))
    if p["clip"]["events"]:
        cam.add("AnimationsEvent", gamee=GM)
    if p["overlay"] or p["brief"]:
        ov = intro_overlay(cam)
        if p["brief"]:
            b = p["brief"]
            brief = image(ov, "Brief", pos=(0, -120), size=(720, 260), color=style.PANEL, active=False)
            label(brief, "Text", b["text"], pos=(0, 50), size=(680, 80),
                  font_size=30).add("AutoTypeText", letterPause=0.03)
            start = button(brief, "Start", b["button"], pos=(0, -60), size=(240, 80), color=style.GREEN,
                           glyph="play", on_click=[wire(b["press"], cam)])
            brief.add("MenuNavigation", defaultButton=start, firstSelected=start)
            level.give(b["role"], brief)
            level.wiring.demo_buttons.append(start)
    level.give(p["role"], cam)


@piece_kind("group", name=Field(ld.text), active=Field(ld.flag, True), role=ROLE, things=Field(THINGS, []))
def group_piece(level, p):
    """Things the game shows or hides together (a crowd, a convoy)."""
    g = level.root.child(p["name"], active=p["active"])
    build_things(g, p["things"])
    level.give(p["role"], g)


@piece_kind("windmill", at=Field(ld.point), clear=Field(ld.number, 8))
def windmill_piece(level, p):
    windmill(level.root, *p["at"])
    level.keep.append((*p["at"], p["clear"]))


@piece_kind("arrow", name=Field(ld.text, "Arrow"), at=Field(ld.point), yaw=Field(ld.number), role=ROLE)
def arrow_piece(level, p):
    """A gold arrow bobbing over the ground, hidden until the game shows it."""
    level.give(p["role"], arrow(level.root, p["name"], *p["at"], p["yaw"]))


@piece_kind("block", name=Field(ld.text), pos=Field(ld.pos), size=Field(ld.pos), colour=Field(ld.colour),
            solid=Field(ld.flag, True), clear=Field(ld.number, 0), role=ROLE)
def block_piece(level, p):
    """A plain box (a building, a wall); `clear` keeps the scenery that far off its middle."""
    b = block(level.root, p["name"], pos=p["pos"], size=p["size"], color=p["colour"], collider=p["solid"])
    if p["clear"]:
        level.keep.append((p["pos"][0], p["pos"][2], p["clear"]))
    level.give(p["role"], b)


@piece_kind("station", at=Field(ld.point), clear=Field(ld.number), prisoner_path=Field(ld.points),
            prisoners=Field(ld.point_list), guard=Field(ld.point), bus_start=Field(ld.point), bus_yaw=Field(ld.number),
            bus_path=Field(ld.points), bus_speed=Field(ld.number), bus_clear=Field(ld.circles, []),
            hint=Field(ld.text), done=Field(ld.text))
def station_piece(level, p):
    """Prisoners walk into the station yard; the guard opens the door, the bus's arrival stops them."""
    root, keep = level.root, level.keep
    keep.append((*p["at"], p["clear"]))
    keep.extend(p["bus_clear"])
    path = waypoints(root, "PrisonPath", p["prisoner_path"])
    station = root.child("Station", pos=on_ground(p["at"]))
    ground_shadow(shadow_group(root), "Station", root.ground, p["at"][0], p["at"][1] + 2, 16, 12, 6)
    # Child 0 is the door (the station's sequence starts its animator): the model's leaf, in
    # the doorway of the building's front, sliding aside along the wall.
    door = model_obj(station, "Door", "town/station.glb", (0, 1.5, 7.3), node="Door")
    door.add("AnimationPlayer", playAutomatically=False,
             clips=[clip("campaign_door_open", 2.0, tracks=[track("", "position.x", [(0, 0), (2, 3)])])])
    door.add("Animator", enabled=False, entryClip="campaign_door_open")
    model_obj(station, "Building", "town/station.glb", (0, 0, 0), node="Station")
    # The walls keep the boxes they always had to stop things; the model draws them.
    for name, wall_pos, size in (("WallBack", (0, 3, 8), (16, 6, 1)), ("WallLeft", (-8, 3, 2), (1, 6, 12)),
                                 ("WallRight", (8, 3, 2), (1, 6, 12))):
        station.child(name, pos=wall_pos, scale=size).add("BoxCollider")
    walk, idle = walk_clips("campaign_prisoner")
    prisoners = root.child("Prisoners")
    plist = []
    # The prisoners follow the path one after the other; the guard (the last walker) goes
    # ahead, straight to the door, and his arrival at the yard opens it.
    walkers = p["prisoners"] + [p["guard"]]
    legs = ["P%02d" % i for i in range(len(p["prisoner_path"]))]
    for i, at in enumerate(walkers):
        guard = i == len(walkers) - 1
        w = person(prisoners, "P%d" % i, on_ground(at), "officer" if guard else "prisoner",
                   tag="stationdoor" if guard else None)
        w.add("WaypointMover", points=[path.find(leg) for leg in (legs[1:] if guard else legs)],
              movementSpeed=2.4 if guard else 1.2 + 0.1 * i, loop=False)
        if guard:
            w.add("RigidBody", isKinematic=True, useGravity=False)
            w.add("CapsuleCollider", height=1.8, radius=0.35, center=[0, 0.9, 0])
        elif i < len(walkers) - 2:  # all but the last prisoner stop to rest
            w.add("AnimationPlayer", clips=[walk, idle], playAutomatically=False)
            w.add("Animator", parameters=[{"name": "walk", "value": False}],
                  bindings=[{"parameter": "walk", "whenTrue": walk["name"], "whenFalse": idle["name"]}],
                  entryClip=walk["name"])
        else:
            w.add("AnimationPlayer", clip=walk)
            w.add("Animator", entryClip=walk["name"])
        plist.append(w)
    cell_light = station.child("CellLight", pos=(0, 6.5, 6))
    cell_light.add("Light", type=1, color="#ff4040", intensity=2, range=12)
    open_sign = label_sign(station, "OpenSign", (0, 6.3, 7.3), "#40ff40", active=False)
    barrier = model_obj(station, "YardGate", "town/station.glb", (0, 0, -6), node="Gate")
    plist += [cell_light, open_sign, barrier]
    # The prison bus drives into the yard on its own; it carries the "Finish" tag the station waits for.
    bus_path = waypoints(root, "BusPath", p["bus_path"])
    bus = car_shell(root, "PrisonBus", on_ground(p["bus_start"]), p["bus_yaw"], "#2a2a70", tag="Finish")
    bus.add("RigidBody", isKinematic=True, useGravity=False)
    bus.add("BoxCollider", center=[0, 1.2, 0], size=[2.4, 2.4, 8])
    bus.add("WaypointMover", points=[bus_path.find("P%02d" % i) for i in range(len(p["bus_path"]))],
            movementSpeed=p["bus_speed"], loop=False)
    # The station's own trigger volume: the yard in front of the door.
    station.add("BoxCollider", isTrigger=True, center=[0, 2, -4], size=[16, 4, 12])
    level.wiring.station = (station, plist, p["hint"], p["done"])


def label_sign(parent, name, pos, colour, active=True):
    o = parent.child(name, pos=pos, active=active, scale=(3, 0.8, 0.2))
    o.add("MeshHolder", mesh="box").add("MeshRenderer", materials=[material(colour)])
    return o


@piece_kind("drag_zone", zone=Field({"pos": Field(ld.pos), "size": Field(ld.pos)}), gate=Field(ld.point),
            sign=Field(ld.point), lane=Field(ld.points), escort_speed=Field(ld.number), escort_colour=Field(ld.colour),
            service_road=Field({"at": Field(ld.point), "length": Field(ld.number)}))
def drag_zone_piece(level, p):
    """A stretch of road where the car's drag rises; the escort on the service lane lifts the barrier."""
    root = level.root
    zone = root.child("DragZone", pos=p["zone"]["pos"])
    zone.add("BoxCollider", isTrigger=True, size=list(p["zone"]["size"]))
    gate = root.child("Gate", pos=on_ground(p["gate"]))
    closed = block(gate, "Closed", pos=(0, 1.2, 0), size=(6, 0.3, 0.3), color="#e02020", collider=False)
    opened = block(gate, "Open", pos=(-3, 3.5, 0), size=(0.3, 6, 0.3), color="#20e020", collider=False, active=False)
    zone.add("speedd", barreier=[closed, opened])
    block(root, "SlowSign", pos=on_ground(p["sign"], 2), size=(2, 4, 0.3), color="#ffd000", collider=False)
    lane = p["lane"]
    lane_obj = waypoints(root, "ServiceLane", lane)
    # The scenery keeps 6 m off the lane, from 10 m behind the escort's start to the lane's end.
    (x0, z0), (x1, z1) = lane[0], lane[1]
    first = math.hypot(x1 - x0, z1 - z0)
    for s_at in range(-10, int(path_len(lane)) + 1, 10):
        if s_at < 0:
            level.keep.append((x0 + (x1 - x0) / first * s_at, z0 + (z1 - z0) / first * s_at, 6))
        else:
            level.keep.append((*along_path(lane, s_at)[:2], 6))
    escort = car_shell(root, "Escort", on_ground(lane[0]), round(yaw_of(x1 - x0, z1 - z0)), p["escort_colour"],
                       tag="Car0")
    escort.add("RigidBody", isKinematic=True, useGravity=False)
    escort.add("BoxCollider", center=[0, 1, 0], size=[1.8, 1.6, 4.4])
    escort.add("WaypointMover", points=[lane_obj.find("P%02d" % i) for i in range(len(lane))],
               movementSpeed=p["escort_speed"], loop=False)
    block(root, "ServiceRoad", pos=on_ground(p["service_road"]["at"], -0.08),
          size=(5, 0.2, p["service_road"]["length"]), color=ASPHALT)


# --- The level files -----------------------------------------------------------------------

def level_schema(story):
    """What a story level's file (story=True) or a checkpoint level's file holds."""
    schema = {
        "scenery_seed": Field(ld.whole),
        "night": Field(ld.flag, False),
        "keep_clear": Field(ld.circles, []),
        "ground_covers": Field(ld.point_list, []),
        "sightline": Field(ld.tables({"from": Field(ld.point), "to": Field(ld.point)}), []),
        "road": Field({"points": Field(ld.points)}),
        "piece": Field(PIECES, []),
    }
    if story:
        schema["finish"] = Field({"at": Field(ld.number), "tag": Field(ld.one_of("Finish", "FinishL2")),
                                  "siren": Field(ld.flag, False)})
        schema["walk"] = Field({"points": Field(ld.points), "hand_over": Field(ld.point)}, None)
        schema["note"] = Field(ld.text, None)
    else:
        schema["finish"] = Field({"at": Field(ld.number)})
        schema["checkpoints"] = Field(ld.numbers)
        schema["barrier"] = Field(ld.tables({"from": Field(ld.number), "to": Field(ld.number)}), [])
    return schema


def load_levels(mode):
    """The levels of a mode ("story" or "checkpoint"), in order, from their files."""
    schema = level_schema(mode == "story")
    return [ld.load(path, schema) for path in ld.level_files(mode)]


def level_base(levels_obj, name, level):
    """A level's root with its ground, road, start point and route."""
    night = level["night"]
    pts = level["road"]["points"]
    root = level_root(levels_obj, name, NIGHT_GRASS if night else GRASS, pts, extra=level["ground_covers"])
    road(root, "Road", pts, ROAD_WIDTH, "#8a8a90" if night else "#dcdce0", texture="street")
    start = start_point(root, pts)
    waypoints(root, "Route", rounded(pts, 14))
    return root, start


def build_pieces(root, level, keep, wiring):
    lb = LevelBuild(root, keep, wiring)
    for entry in level["piece"]:
        PIECES.build(entry, lb)


def level_scenery(root, level, keep):
    scenery(root, level["road"]["points"], seed=level["scenery_seed"], keep_clear=keep, night=level["night"],
            sightlines=[(s["from"], s["to"]) for s in level["sightline"]])


# --- Mode-1 (story) levels -----------------------------------------------------------------

def build_mode1(levels, story, wiring):
    out = {"levels": [], "start": []}
    for n, level in enumerate(story):
        pts = level["road"]["points"]
        root, start = level_base(levels, "Level%d" % n, level)
        out["levels"].append(root)
        out["start"].append(start)
        fin = level["finish"]
        # A "Finish" volume also carries a body: the level's finish scene is played from it.
        finish_gate(root, pts, fin["at"], fin["tag"], with_body=fin["tag"] == "Finish", with_sound=fin["siren"])
        keep = list(level["keep_clear"])
        if level["walk"]:
            waypoints(root, "WalkRoute", level["walk"]["points"])
            hand_over(root, *level["walk"]["hand_over"])
        build_pieces(root, level, keep, wiring)
        level_scenery(root, level, keep)
    return out


# --- Mode-2 (checkpoint) levels ------------------------------------------------------------

# Low striped barriers along both edges of a checkpoint road, so that a car that leaves the
# road is turned back towards the gates: seen this high, with a collider taller than they look
# (a car at full speed does not hop them). They leave the corners open (the route rounds them
# off) and keep clear of the gates and the finish.
ROUTE_BARRIER_HEIGHT, ROUTE_BARRIER_THICK, ROUTE_BARRIER_COLLIDER = 0.7, 0.5, 2.5
ROUTE_BARRIER_GAP = 1.0      # from the road's edge to the barrier's face
CORNER_CLEAR = 16.0          # metres along the road kept open either side of a corner
FINISH_CLEAR = 6.0           # and either side of the finish, where the car glides to its spot
# The barriers run on under the checkpoints' arches (the posts stand in their line): a gap
# there, however narrow, let a car squeeze out of the road.


def route_barriers(root, points, runs, gates):
    """Barriers (looks and a collider, nothing that moves) along both edges of the road over
    each run {from, to} (metres along the road), as one piece per open stretch and side, open
    round each of `gates` ((metres along the road, metres kept clear either side))."""
    if not runs:
        return
    group = root.child("RouteBarriers")
    offset = ROAD_WIDTH / 2 + ROUTE_BARRIER_GAP + ROUTE_BARRIER_THICK / 2
    k = ROUTE_BARRIER_COLLIDER / ROUTE_BARRIER_HEIGHT
    s0, n = 0.0, 0
    last = len(points) - 2
    for i, ((x0, z0), (x1, z1)) in enumerate(zip(points, points[1:])):
        length = math.hypot(x1 - x0, z1 - z0)
        lo = s0 + (CORNER_CLEAR if i > 0 else 0.0)
        hi = s0 + length - (CORNER_CLEAR if i < last else 0.0)
        yaw = yaw_of(x1 - x0, z1 - z0)
        rx, rz = math.cos(math.radians(yaw)), -math.sin(math.radians(yaw))
        for run in runs:
            a, b = max(run["from"], lo), min(run["to"], hi)
            # Split the stretch round the gates on it.
            cuts = sorted((g, clear) for g, clear in gates if a - clear < g < b + clear)
            pieces, start = [], a
            for g, clear in cuts:
                pieces.append((start, g - clear))
                start = g + clear
            pieces.append((start, b))
            for p0, p1 in pieces:
                if p1 - p0 < 4:
                    continue
                mid = ((p0 + p1) / 2 - s0) / length
                for side, name in ((-1, "L"), (1, "R")):
                    x = x0 + (x1 - x0) * mid + side * rx * offset
                    z = z0 + (z1 - z0) * mid + side * rz * offset
                    o = placed(group, "Barrier%02d%s" % (n, name), x, z, yaw, y=ROUTE_BARRIER_HEIGHT / 2,
                               scale=(ROUTE_BARRIER_THICK, ROUTE_BARRIER_HEIGHT, round(p1 - p0, 2)))
                    o.add("MeshHolder", mesh="box").add("MeshRenderer", materials=[
                        material("#ffffff", texture="stripes", scale=[round((p1 - p0) / 2.4, 2), 1])])
                    o.add("BoxCollider", size=[1, round(k, 3), 1], center=[0, round((k - 1) / 2, 3), 0])
                n += 1
        s0 += length

def build_mode2(levels, checkpoint, wiring):
    out = {"levels": [], "start": [], "finishPos": []}
    for m, level in enumerate(checkpoint):
        pts = level["road"]["points"]
        root, start = level_base(levels, "M2Level%d" % m, level)
        out["levels"].append(root)
        out["start"].append(start)
        cps = root.child("CheckPoints")
        pulse = clip("campaign_checkpoint_pulse", 1.2, loop=True,
                     tracks=[track("Ring", "scale.x", [(0, 10), (0.6, 12.5), (1.2, 10)]),
                             track("Ring", "scale.z", [(0, 10), (0.6, 12.5), (1.2, 10)])])
        for i, at in enumerate(level["checkpoints"]):
            x, z, yaw = along_path(pts, at)
            cp = placed(cps, "CheckPoint%d" % i, x, z, yaw, tag="CheckPoint")
            cp.add("BoxCollider", isTrigger=True, center=[0, 2, 0], size=[ROAD_WIDTH + 2, 4, 2])
            cp.add("AnimationPlayer", clip=pulse)
            model_obj(cp, "Arch", "props/checkpoint_arch.glb", (0, 0, 0))
            # A glowing ring on the road that swells and shrinks while the checkpoint waits.
            ring = cp.child("Ring", pos=(0, 0.06, 0), scale=(10, 1, 10))
            ring.add("MeshHolder", mesh={"primitive": "plane", "width": 1, "depth": 1, "divisions": 1})
            ring.add("MeshRenderer", materials=[material("#40d0ff", texture="ring", shader="Unlit/Transparent")])
        finish_at = level["finish"]["at"]
        x, z, yaw = along_path(pts, finish_at)
        fin = placed(root, "Finish", x, z, yaw, tag="FinishM2")
        fin.add("BoxCollider", isTrigger=True, center=[0, 2, 0], size=[ROAD_WIDTH + 2, 4, 3])
        model_obj(fin, "Flag", "props/finish_gate.glb", (0, 0, 0))
        x, z, yaw = along_path(pts, finish_at + 12)
        out["finishPos"].append(placed(root, "FinishSpot", x, z, yaw, y=CAR_Y))
        keep = list(level["keep_clear"])
        build_pieces(root, level, keep, wiring)
        level_scenery(root, level, keep)
        route_barriers(root, pts, level["barrier"], [(finish_at, FINISH_CLEAR)])
    return out
