#!/usr/bin/env python3
"""Writes scenes/sample_scene.json: the campaign scene "SampleScene".

One scene holds every campaign level of both modes (each a root under "Levels" or
"LevelsM2", hidden until the controller shows the selected one), the six player vehicles
(in the garage's order), the on-foot character, the cutscenes, the interface and the sounds.
Every level is a flat ground with a road along its route; its "Route" child holds the points
from the start to beyond the finish, in order, and a level with a walking part also has a
"WalkRoute" from the character's spot to the hand-over volume beside the car.

All levels share the same origin: the on-foot character stands at the world origin and each
walking level puts its car and hand-over volume near it. Only one level is shown at a time,
so the layouts may overlap.

Run it from anywhere: python3 tools/scenegen/sample_scene.py
"""

import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import models  # noqa: E402
import ui_style as style  # noqa: E402
from scenelib import (MIDDLE_LEFT, Scene, along_path, bind, blob_shadow, block, button, canvas,  # noqa: E402
                      choice, clip, distance_to_path, event, icon, image, label, material, no_raycast,
                      panel, rect, road, rounded, sound, title, track, trigger, tyre_templates, waypoints,
                      yaw_of)

VEHICLES = 6          # the garage lists the same six, in this order
ROAD_WIDTH = 12.0
CAR_Y = 0.55          # a vehicle's root above the road when it stands on its wheels
SHELL_Y = 0.35        # the body model's origin above the vehicle's root
GM = "GameManager"    # where the campaign controller sits

# Colours
GRASS, ASPHALT, KERB = "#4f7a3a", "#3a3a40", "#8a8a90"
NIGHT_GRASS, NIGHT_ASPHALT = "#1f3320", "#202026"
WHITE, BLACK, GOLD = "#ffffff", "#000000", "#ffcc33"
BODY_COLOURS = ["#d03030", "#3060d0", "#30a040", "#e0a020", "#8040c0", "#f0f0f0"]


# --- Levels: routes and props --------------------------------------------------------------
#
# A road runs from the start point (where the car stands) to a little beyond the finish
# volume; `finish_at` is the distance along it of the finish volume. The level's "Route" is
# the same line with its corners rounded off, so a car that follows it stays on the road and
# drives through the volume.

MODE1 = [
    {   # index 0: a walk to the car, a drive through the town, the finish in the square
        "route": [(9, 8), (9, 70), (60, 70), (100, 110), (100, 178)],
        "finish_at": 220, "finish_tag": "Finish", "walk": [(0, 2), (2, 6), (5, 8)],
        "handover": (5, 8),
    },
    {   # index 1: the fixed van (vehicle 5) from its depot to the yard
        "route": [(0, 0), (0, 80), (-50, 130), (-50, 225)],
        "finish_at": 212, "finish_tag": "FinishL2",
    },
    {   # index 2: prisoners led into the station, a walk to the car, a drive out of town
        "route": [(10, 6), (10, 90), (70, 150), (160, 150), (160, 208)],
        "finish_at": 297, "finish_tag": "Finish", "walk": [(0, 3), (4, 6), (6, 6)],
        "handover": (6, 6),
    },
    {   # index 3: at night, a walk to the car and a drive up the valley
        "route": [(-10, 8), (-10, 100), (-80, 170), (-80, 265)],
        "finish_at": 250, "finish_tag": "Finish", "walk": [(0, 4), (-3, 8), (-6, 8)],
        "handover": (-6, 8),
    },
    {   # index 4: through the drag zone, then the long road to the harbour
        "route": [(0, 0), (0, 120), (60, 180), (60, 265)],
        "finish_at": 240, "finish_tag": "FinishL2",
    },
]

MODE2 = [
    {"route": [(0, 0), (0, 100), (80, 180), (80, 268)], "checkpoints": [50, 156, 240], "finish_at": 250},
    {"route": [(0, 0), (0, 90), (-60, 150), (-60, 240)], "checkpoints": [45, 128, 200], "finish_at": 214},
    {"route": [(0, 0), (0, 70), (70, 70), (70, 178)], "checkpoints": [35, 105, 150], "finish_at": 166},
]


def level_root(levels_obj, name, grass, points, margin=70, extra=()):
    root = levels_obj.child(name, active=False)
    xs = [p[0] for p in points] + [0] + [p[0] for p in extra]
    zs = [p[1] for p in points] + [0] + [p[1] for p in extra]
    cx, cz = (min(xs) + max(xs)) / 2, (min(zs) + max(zs)) / 2
    w, d = max(xs) - min(xs) + 2 * margin, max(zs) - min(zs) + 2 * margin
    g = block(root, "Ground", pos=(round(cx, 2), -0.5, round(cz, 2)), size=(round(w, 2), 1, round(d, 2)), color=grass)
    tint = "#c8e8b0" if grass == GRASS else "#586850"
    g.components[1]["fields"]["materials"] = [material(tint, texture="grass", scale=[round(w / 6, 2), round(d / 6, 2)])]
    return root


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


# What the cutscene cameras must see, per story level: (from, to) on the ground; no building
# stands within SIGHT_CLEARANCE of the line between them.
SIGHTLINES = {
    0: [((104, 230), (116, 204)), ((104, 230), (112, 196))],       # the finish: podium and fans
    2: [((-46, 2), (-28, 40)), ((-29, 2), (-28, 40)), ((-12, 2), (-28, 40))],  # the intro: the station
}
SIGHT_CLEARANCE = 4


def scenery(root, points, seed, keep_clear=(), night=False, fences=True, sightlines=()):
    """Buildings (solid) facing the road and trees (looks only) beside it, never on it. A
    building that would stand in a sightline is left out (its draws still made, so the rest
    of the town stays as it was)."""
    rng = random.Random(seed)
    town = root.child("Town")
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
    for n, y in (("Top", 320), ("Bottom", -320)):
        image(bars, n, pos=(0, y), size=(1280, 80), color=BLACK)
        bars.children[-1].components[-1]["fields"]["raycastTarget"] = False
    return o


def shown_for(seconds):
    """A clip that keeps its object shown for a while, then hides it (notes and hints)."""
    return clip("campaign_note_%g" % seconds, seconds + 0.05,
                tracks=[track("", "active", [(0, 1), (seconds, 1), (seconds + 0.05, 0)])])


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


def windmill(parent, x, z):
    mill = parent.child("Windmill", pos=(x, 0, z))
    model_obj(mill, "Tower", "props/windmill.glb", (0, 0, 0), node="Tower")
    # The rotor turns about its own up axis, so it is tipped forward to face along z.
    rotor = mill.child("Rotor", pos=(0, 11.5, 1.9), rot=(90, 0, 0))
    rotor.add("movvver")
    model_obj(rotor, "Blades", "props/windmill.glb", (0, 0, 0), node="Rotor").rot = (-90, 0, 0)
    return mill


PEOPLE = {"#2060a0": "people/friend.glb", "#c03060": "people/fan.glb", "#e07020": "people/prisoner.glb",
          "#203060": "people/officer.glb", "#3070c0": "people/driver.glb"}


def figure(p, path):
    """A person's parts: the body (with head and arms) bobs, the arms and legs swing."""
    body = model_obj(p, "Body", path, (0, 0, 0), node="Body")
    model_obj(body, "Head", path, (0, 0, 0), node="Head")
    for arm, x in (("ArmL", -0.33), ("ArmR", 0.33)):
        model_obj(body, arm, path, (x, 1.46, 0), node=arm)
    for leg, x in (("LegL", -0.12), ("LegR", 0.12)):
        model_obj(p, leg, path, (x, 0.9, 0), node=leg)
    blob_shadow(p, (0.9, 0.9), y=0.03)


def person(parent, name, pos, colour, active=True, tag=None):
    p = parent.child(name, pos=pos, active=active, tag=tag)
    figure(p, PEOPLE.get(colour, "people/driver.glb"))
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


# --- Mode-1 levels -------------------------------------------------------------------------

def build_mode1(levels):
    out = {"levels": [], "start": [None] * 5, "finishscene": [None] * 6, "cut": [None, None],
           "choor": None, "start_cams": None, "arrows": [None, None], "l4_building": None,
           "buttons": {}, "skip": {}}
    for n, plan in enumerate(MODE1):
        night = n == 3
        pts = plan["route"]
        root = level_root(levels, "Level%d" % n, NIGHT_GRASS if night else GRASS, pts,
                          extra=[(-90, 90)] if n == 2 else ())
        out["levels"].append(root)
        road(root, "Road", pts, ROAD_WIDTH, "#8a8a90" if night else "#dcdce0", "#5a5a5e" if night else "#909094",
             texture="street")
        out["start"][n] = start_point(root, pts)
        waypoints(root, "Route", rounded(pts, 14))
        finish_gate(root, pts, plan["finish_at"], plan["finish_tag"],
                    with_body=plan["finish_tag"] == "Finish", with_sound=plan["finish_tag"] == "Finish" and n > 0)
        keep = [(0, 0, 12)]  # the walking area round the origin
        if "walk" in plan:
            waypoints(root, "WalkRoute", plan["walk"])
            hand_over(root, *plan["handover"])
        build_level_extras(n, root, out, keep)
        scenery(root, pts, seed=100 + n, keep_clear=keep, night=night, sightlines=SIGHTLINES.get(n, ()))
    return out


def build_level_extras(n, root, out, keep):
    gm = GM
    if n == 0:
        # Intro: a camera sweeping over the square while the skip button waits in the corner.
        intro = root.child("Intro")
        ov = intro_overlay(intro)
        skip = button(ov, "Skip", "SKIP", pos=(0, -318), size=(170, 56), active=False, glyph="fast_forward",
                      on_click=[bind(gm, "L1Skip", component="Gamemanager")])
        out["skip"][0] = skip
        intro.add("AnimationPlayer", clip=clip("campaign_intro_level1", 8.0,
                  events=[event(0.5, "L1SkipBtn"), event(8.0, "Leve101")],
                  tracks=[track("Camera", "position.z", [(0, -30), (8, 4)]),
                          track("Camera", "position.y", [(0, 14), (8, 4)]),
                          track("Camera", "rotation.y", [(0, 0), (8, 30)])]))
        intro.add("AnimationsEvent", gamee=gm, L1Skip=skip)
        camera_rig(intro, "Camera", pos=(0, 14, -30), rot=(20, 0, 0))
        actors = intro.child("Actors")
        person(actors, "Friend", (3, 0, 3), "#2060a0")
        car_shell(actors, "ParkedCar", (16, 0, 20), 90, "#a0a0a0")
        out["cut"][0] = intro
        crowd = root.child("Crowd", active=False)
        for i in range(5):
            person(crowd, "Fan%d" % i, (110 + 2.5 * i, 0, 196), "#c03060")
        out["choor"] = crowd
        windmill(root, -25, 40)
        keep.append((-25, 40, 8))
        fin = root.child("FinishScene", active=False)
        fin.add("AnimationPlayer", clip=clip("campaign_finish_level1", 4.0, events=[event(4.0, "FinishGame")],
                tracks=[track("Camera", "rotation.y", [(0, 150), (4, 210)])]))
        fin.add("AnimationsEvent", gamee=gm)
        camera_rig(fin, "Camera", pos=(104, 6, 230), rot=(12, 160, 0))
        podium = fin.child("Podium", pos=(116, 0.5, 204), scale=(6, 1, 4))
        podium.add("MeshHolder", mesh="box").add("MeshRenderer", materials=[material(GOLD)])
        fin.child("Confetti", pos=(116, 8, 204)).add("ParticleEmitter", rate=60, lifetime=3, startColor=GOLD)
        out["finishscene"][0] = fin
    elif n == 1:
        # Intro: the depot camera; the brief's START button ends it.
        cam = camera_rig(root, "IntroCamera", pos=(12, 8, -18), rot=(18, -34, 0))
        cam.add("AnimationPlayer", clip=clip("campaign_intro_level2", 6.0, loop=True,
                tracks=[track("", "position.x", [(0, 12), (3, -12), (6, 12)]),
                        # Turned to keep the van (at the origin) in the middle of the shot.
                        track("", "rotation.y", [(0, -34), (3, 34), (6, -34)])]))
        ov = intro_overlay(cam)
        brief = image(ov, "Brief", pos=(0, -120), size=(720, 260), color=style.PANEL, active=False)
        label(brief, "Text", "Take the van to the yard. Mind the bend.", pos=(0, 50), size=(680, 80),
              font_size=30).add("AutoTypeText", letterPause=0.03)
        start = button(brief, "Start", "START", pos=(0, -60), size=(240, 80), color=style.GREEN, glyph="play",
                       on_click=[bind(gm, "L2startAnim", component="Gamemanager")])
        brief.add("MenuNavigation", defaultButton=start, firstSelected=start)
        out["start_cams"] = cam
        out["insts0"] = brief
        out["buttons"]["start"] = start
        windmill(root, 20, 60)
        keep.append((20, 60, 8))
        fin = root.child("FinishScene", active=False)
        fin.add("AnimationPlayer", clip=clip("campaign_finish_level2", 4.0, events=[event(4.0, "FinishGame")],
                tracks=[track("Camera", "position.y", [(0, 10), (4, 5)])]))
        fin.add("AnimationsEvent", gamee=gm)
        camera_rig(fin, "Camera", pos=(-40, 10, 240), rot=(15, 200, 0))
        car_shell(fin, "Truck", (-56, 0, 230), 0, "#705030")
        out["finishscene"][1] = fin
    elif n == 2:
        intro = root.child("Intro")
        # A dolly past the station with the camera kept on its yard, where the prisoners go.
        intro.add("AnimationPlayer", clip=clip("campaign_intro_level3", 5.0, events=[event(5.0, "Leve103")],
                  tracks=[track("Camera", "position.x", [(0, -46), (5, -12)]),
                          track("Camera", "rotation.y", [(0, 28), (5, -22)])]))
        intro.add("AnimationsEvent", gamee=gm)
        camera_rig(intro, "Camera", pos=(-46, 5, 2), rot=(7, 28, 0))
        intro_overlay(intro)
        out["cut"][1] = intro
        actors = root.child("IntroActors")
        person(actors, "Officer", (-4, 0, 4), "#203060")
        out["finishscene"][2] = actors
        convoy = root.child("Convoy", active=False)
        car_shell(convoy, "Police0", (18, 0, 20), 0, "#f0f0f0")
        car_shell(convoy, "Police1", (-14, 0, 60), 180, "#f0f0f0")
        out["finishscene"][3] = convoy
        out["arrows"][0] = arrow(root, "Arrow", 8, 6, 90)
        build_station(root, out, keep)
    elif n == 3:
        intro = root.child("Intro")
        ov = intro_overlay(intro)
        ff = button(ov, "FastForward", None, pos=(0, -318), size=(120, 56), active=False, glyph="fast_forward",
                    on_click=[bind(root.path + "/Intro", "SkipL1", component="AnimationsEvent")])
        intro.add("AnimationPlayer", clip=clip("campaign_intro_level4", 6.0,
                  events=[event(0.3, "L4SkipBtn"), event(6.0, "Leve104")],
                  tracks=[track("Camera", "position.z", [(0, -40), (6, -6)]),
                          track("Camera", "position.y", [(0, 20), (6, 5)]),
                          # The intro takes itself off once it is over, and not a moment
                          # sooner: a step (infinite tangents) that holds it on until 6.0, where
                          # "Leve104" fires first. A ramp before the end would switch it off
                          # before the event at some frame rates (at 60 frames a second the
                          # level never began).
                          track("", "active", [(0, 1, 0, "inf"), (6.0, 0, "inf", 0)])]))
        intro.add("AnimationsEvent", gamee=gm, L1Skip=ff)
        camera_rig(intro, "Camera", pos=(0, 20, -40), rot=(25, 0, 0))
        out["l4skipbtn"] = ff
        out["buttons"]["fast"] = ff
        building = block(root, "OldMill", pos=(-30, 8, 30), size=(14, 16, 14), color="#504840")
        keep.append((-30, 30, 12))
        out["l4_building"] = building
        patrol = root.child("Patrol", active=False)
        for i in range(4):
            lamp = patrol.child("Lamp%d" % i, pos=(-17 if i % 2 else -3, 0, 30 + 20 * i))
            pole = lamp.child("Pole", pos=(0, 3, 0), scale=(0.2, 3, 0.2))
            pole.add("MeshHolder", mesh="cylinder").add("MeshRenderer", materials=[material("#808080")])
            lamp.child("Bulb", pos=(0, 6.2, 0)).add("Light", type=1, color="#ffe0a0", intensity=2, range=18)
        out["finishscene"][4] = patrol
        out["arrows"][1] = arrow(root, "Arrow", -8, 8, 270)
    elif n == 4:
        build_drag_zone(root, out, keep)
        fin = root.child("FinishScene", active=False)
        fin.add("AnimationPlayer", clip=clip("campaign_finish_level5", 6.0,
                events=[event(0.5, "FastSpeed"), event(3.0, "NormalSpeed")],
                tracks=[track("Camera", "rotation.y", [(0, 70), (6, 130)])]))
        fin.add("AnimationsEvent", gamee=gm)
        camera_rig(fin, "Camera", pos=(60, 12, 285), rot=(20, 70, 0))
        ship = fin.child("Ship", pos=(90, 2, 280), scale=(12, 4, 40))
        ship.add("MeshHolder", mesh="box").add("MeshRenderer", materials=[material("#203060")])
        out["finishscene"][5] = fin


def build_station(root, out, keep):
    """Prisoners walk into the station yard; the guard opens the door, the bus's arrival stops them."""
    keep.append((-28, 40, 22))
    keep.extend((x, z, 8) for x, z in ((-90, 90), (-80, 75), (-70, 60), (-60, 43), (-50, 26), (-40, 28)))
    path = waypoints(root, "PrisonPath", [(-40, 14), (-34, 30), (-28, 38)])
    station = root.child("Station", pos=(-28, 0, 40))
    # Child 0 is the door (the station's sequence starts its animator): the model's leaf, in
    # the doorway of the building's front, sliding aside along the wall.
    door = model_obj(station, "Door", "town/station.glb", (0, 1.5, 7.3), node="Door")
    door.add("AnimationPlayer", playAutomatically=False,
             clips=[clip("campaign_door_open", 2.0, tracks=[track("", "position.x", [(0, 0), (2, 3)])])])
    door.add("Animator", enabled=False, entryClip="campaign_door_open")
    model_obj(station, "Building", "town/station.glb", (0, 0, 0), node="Station")
    # The walls keep the boxes they always had to stop things; the model draws them.
    for name, pos, size in (("WallBack", (0, 3, 8), (16, 6, 1)), ("WallLeft", (-8, 3, 2), (1, 6, 12)),
                            ("WallRight", (8, 3, 2), (1, 6, 12))):
        station.child(name, pos=pos, scale=size).add("BoxCollider")
    # The station's own trigger volume: the yard in front of the door.
    out["station"] = station
    walk, idle = walk_clips("campaign_prisoner")
    prisoners = root.child("Prisoners")
    plist = []
    starts = [(-41, 11), (-42, 9), (-43, 7), (-36, 22)]
    for i in range(4):
        p = person(prisoners, "P%d" % i, (starts[i][0], 0, starts[i][1]), "#e07020" if i < 3 else "#203060",
                   tag="stationdoor" if i == 3 else None)
        # The guard walks ahead, straight to the door; the others follow the path behind him.
        legs = ["P01", "P02"] if i == 3 else ["P00", "P01", "P02"]
        p.add("WaypointMover", points=[path.find(leg) for leg in legs],
              movementSpeed=2.4 if i == 3 else 1.2 + 0.1 * i, loop=False)
        if i < 2:
            p.add("AnimationPlayer", clips=[walk, idle], playAutomatically=False)
            p.add("Animator", parameters=[{"name": "walk", "value": False}],
                  bindings=[{"parameter": "walk", "whenTrue": walk["name"], "whenFalse": idle["name"]}],
                  entryClip=walk["name"])
        elif i == 2:
            p.add("AnimationPlayer", clip=walk)
            p.add("Animator", entryClip=walk["name"])
        else:  # the guard: his arrival at the yard opens the door
            p.add("RigidBody", isKinematic=True, useGravity=False)
            p.add("CapsuleCollider", height=1.8, radius=0.35, center=[0, 0.9, 0])
        plist.append(p)
    cell_light = station.child("CellLight", pos=(0, 6.5, 6))
    cell_light.add("Light", type=1, color="#ff4040", intensity=2, range=12)
    open_sign = label_sign(station, "OpenSign", (0, 6.3, 7.3), "#40ff40", active=False)
    barrier = model_obj(station, "YardGate", "town/station.glb", (0, 0, -6), node="Gate")
    plist += [cell_light, open_sign, barrier]
    # The prison bus drives into the yard on its own; it carries the "Finish" tag the station waits for.
    bus_path = waypoints(root, "BusPath", [(-70, 60), (-50, 26), (-28, 30)])
    bus = car_shell(root, "PrisonBus", (-90, 0, 90), 150, "#2a2a70", tag="Finish")
    bus.add("RigidBody", isKinematic=True, useGravity=False)
    bus.add("BoxCollider", center=[0, 1.2, 0], size=[2.4, 2.4, 8])
    bus.add("WaypointMover", points=[bus_path.find("P00"), bus_path.find("P01"), bus_path.find("P02")],
            movementSpeed=5, loop=False)
    out["prisoners"] = plist
    station.add("BoxCollider", isTrigger=True, center=[0, 2, -4], size=[16, 4, 12])


def label_sign(parent, name, pos, colour, active=True):
    o = parent.child(name, pos=pos, active=active, scale=(3, 0.8, 0.2))
    o.add("MeshHolder", mesh="box").add("MeshRenderer", materials=[material(colour)])
    return o


def build_drag_zone(root, out, keep):
    """A stretch of road where the car's drag rises; the escort on the service lane lifts the barrier."""
    zone = root.child("DragZone", pos=(6, 2, 70))
    zone.add("BoxCollider", isTrigger=True, size=[32, 4, 20])
    gate = root.child("Gate", pos=(15, 0, 70))
    closed = block(gate, "Closed", pos=(0, 1.2, 0), size=(6, 0.3, 0.3), color="#e02020", collider=False)
    opened = block(gate, "Open", pos=(-3, 3.5, 0), size=(0.3, 6, 0.3), color="#20e020", collider=False, active=False)
    zone.add("speedd", barreier=[closed, opened])
    block(root, "SlowSign", pos=(-9, 2, 55), size=(2, 4, 0.3), color="#ffd000", collider=False)
    lane = waypoints(root, "ServiceLane", [(15, 20), (15, 140)])
    keep.extend((15, z, 6) for z in range(10, 150, 10))
    escort = car_shell(root, "Escort", (15, 0, 20), 0, "#101010", tag="Car0")
    escort.add("RigidBody", isKinematic=True, useGravity=False)
    escort.add("BoxCollider", center=[0, 1, 0], size=[1.8, 1.6, 4.4])
    escort.add("WaypointMover", points=[lane.find("P00"), lane.find("P01")], movementSpeed=9, loop=False)
    block(root, "ServiceRoad", pos=(15, -0.08, 80), size=(5, 0.2, 130), color=ASPHALT)


# --- Mode-2 levels -------------------------------------------------------------------------

def build_mode2(levels):
    out = {"levels": [], "start": [], "finishPos": [], "m2cam": None}
    for m, plan in enumerate(MODE2):
        pts = plan["route"]
        root = level_root(levels, "M2Level%d" % m, GRASS, pts)
        out["levels"].append(root)
        road(root, "Road", pts, ROAD_WIDTH, "#dcdce0", "#909094", texture="street")
        out["start"].append(start_point(root, pts))
        waypoints(root, "Route", rounded(pts, 14))
        cps = root.child("CheckPoints")
        pulse = clip("campaign_checkpoint_pulse", 1.2, loop=True,
                     tracks=[track("Ring", "scale.x", [(0, 10), (0.6, 12.5), (1.2, 10)]),
                             track("Ring", "scale.z", [(0, 10), (0.6, 12.5), (1.2, 10)])])
        for i, at in enumerate(plan["checkpoints"]):
            x, z, yaw = along_path(pts, at)
            cp = placed(cps, "CheckPoint%d" % i, x, z, yaw, tag="CheckPoint")
            cp.add("BoxCollider", isTrigger=True, center=[0, 2, 0], size=[ROAD_WIDTH + 2, 4, 2])
            cp.add("AnimationPlayer", clip=pulse)
            model_obj(cp, "Arch", "props/checkpoint_arch.glb", (0, 0, 0))
            # A glowing ring on the road that swells and shrinks while the checkpoint waits.
            ring = cp.child("Ring", pos=(0, 0.06, 0), scale=(10, 1, 10))
            ring.add("MeshHolder", mesh={"primitive": "plane", "width": 1, "depth": 1, "divisions": 1})
            ring.add("MeshRenderer", materials=[material("#40d0ff", texture="ring", shader="Unlit/Transparent")])
        x, z, yaw = along_path(pts, plan["finish_at"])
        fin = placed(root, "Finish", x, z, yaw, tag="FinishM2")
        fin.add("BoxCollider", isTrigger=True, center=[0, 2, 0], size=[ROAD_WIDTH + 2, 4, 3])
        model_obj(fin, "Flag", "props/finish_gate.glb", (0, 0, 0))
        x, z, yaw = along_path(pts, plan["finish_at"] + 12)
        out["finishPos"].append(placed(root, "FinishSpot", x, z, yaw, y=CAR_Y))
        if m == 0:
            cam = camera_rig(root, "IntroCamera", pos=(-20, 10, -20), rot=(20, 45, 0))
            cam.add("AnimationPlayer", clip=clip("campaign_intro_m2_level1", 3.0, events=[event(3.0, "M2Level1")],
                    tracks=[track("", "position.x", [(0, -20), (3, -4)])]))
            cam.add("AnimationsEvent", gamee=GM)
            intro_overlay(cam)
            out["m2cam"] = cam
        scenery(root, pts, seed=200 + m)
    return out


# --- Vehicles and the on-foot character ----------------------------------------------------

def build_vehicle(s, i):
    colour = BODY_COLOURS[i]
    car = s.root("Vehicle%d" % i, tag="Car", active=False, pos=(-200 - 10 * i, CAR_Y, -200))
    car.add("RigidBody", mass=1200 + 60 * i, centerOfMass=[0, -0.3, 0])
    car.add("BoxCollider", center=[0, 0.3, 0], size=[1.8, 0.6, 4.2])
    wheels = []
    corners = [("WheelFL", -0.8, 1.3, True), ("WheelFR", 0.8, 1.3, True),
               ("WheelRL", -0.8, -1.3, False), ("WheelRR", 0.8, -1.3, False)]
    # Children 0, 1, 2 are fixed by the campaign: the finish lights, the body, the speed flames.
    finished = car.child("FinishLights", active=False)
    for side, x in (("Left", -0.7), ("Right", 0.7)):
        lamp = finished.child("Hazard" + side, pos=(x, 0.9, -2.1), scale=(0.3, 0.2, 0.1))
        lamp.add("MeshHolder", mesh="box").add("MeshRenderer", materials=[material("#ff9000")])
    body = car.child("Body")
    path = models.vehicle_file(i)
    # The model's ground is VEHICLE_ORIGIN below its origin; the car's is where its wheels touch.
    shell = body.child("Shell", pos=(0, SHELL_Y, 0))
    shell.add("MeshHolder", mesh=models.mesh(path, "Body")).add("MeshRenderer", materials=[material(colour)])
    blob_shadow(body, (2.5, 5.2), y=SHELL_Y - models.VEHICLE_ORIGIN + 0.03)
    fast = car.child("SpeedFlames", active=False)
    fast.child("Exhaust", pos=(0.5, 0.35, -2.2)).add("ParticleEmitter", rate=24, lifetime=0.45, startSize=0.18,
                                                     startSpeed=0.5, startColor="#b4b4b480")
    fast.child("Streak", pos=(0, 0.6, -2.1)).add("Trail", time=0.3, width=0.3, color="#ffffff80")
    # The tyres are the model's, scaled to the physics wheel's radius.
    k = round(0.35 / models.wheel_radius(i), 3)
    for name, x, z, steer in corners:
        w = car.child(name, pos=(x, 0, z))
        w.add("PhysicsWheel", radius=0.35)
        tyre = w.child("Tyre", scale=(k, k, k))
        tyre.add("MeshHolder", mesh=models.mesh(path, name)).add("MeshRenderer")
        wheels.append({"wheel": w, "visual": tyre, "steer": steer, "drive": not steer})
    car.add("VehicleController", enabled=False, wheels=wheels, maxMotorTorque=900 + 50 * i,
            topSpeed=170 + 5 * i)
    # Smoke and dark marks from a tyre that slides past its grip (drifts, handbrake turns) or locks.
    car.add("TyreEffects", wheels=[w["wheel"] for w in wheels], smokeTemplate="Templates/TyreSmoke",
            skidTemplate="Templates/SkidMark")
    car.add("MainPlayer", gamee=GM)
    drift_scoring(car)
    sound(car, "engine_loop", 2.0, loop=True, volume=0.6, spatialBlend=1.0)
    car.add("EngineNote", volume=0.6)
    return car


# The drift HUD (shown by the first intro's natural end) and the scoring behind it: every
# vehicle carries a DriftManager on these labels; only the chosen one is ever shown.
DRIFT_HUD = "Canvas/DriftHud"


def drift_hud(ui):
    dh = ui.child("DriftHud", active=False)
    # Below the level pill, and below the timer, clear of the top row.
    backing(dh, "TotalBack", (-500, 150), (260, 88))
    label(dh, "Total", "Total: 000", pos=(-500, 168), size=(240, 44), font_size=30, color="#ff80ff")
    label(dh, "Angle", "0\u00b0", pos=(-500, 126), size=(240, 36), font_size=24)
    now = image(dh, "Drift", pos=(0, 96), size=(320, 100), color="#f4f6fae0")
    no_raycast(now)
    label(now, "Title", "DRIFT", pos=(0, 30), size=(300, 30), font_size=24, color="#303030", font=style.TITLE_FONT)
    label(now, "Score", "000", pos=(-40, -14), size=(200, 56), font_size=40, color="#000000")
    label(now, "Factor", "1.0X", pos=(100, -14), size=(110, 56), font_size=30, color="#c03030")
    return dh


def drift_scoring(car):
    car.add("DriftManager", playerRB=car, totalScoreText=DRIFT_HUD + "/Total",
            currentScoreText=DRIFT_HUD + "/Drift/Score", factorText=DRIFT_HUD + "/Drift/Factor",
            driftAngleText=DRIFT_HUD + "/Angle", driftingObject=DRIFT_HUD + "/Drift",
            minimumSpeed=5, minimumAngle=12, driftingDelay=0.2,
            normalDriftColor="#202020", nearStopColor="#c06000", driftEndedColor="#208030")


def build_walker(s):
    # Tagged as the on-foot moment: the driving HUD holds its pedals and read-outs back while
    # the character is shown.
    walker = s.root("Walker", active=False, pos=(0, 0.05, 0), tag="OnFoot")
    walker.add("RigidBody", isKinematic=True, useGravity=False)
    walker.add("CapsuleCollider", height=1.8, radius=0.35, center=[0, 0.9, 0])
    walker.add("CharacterController", walkSpeed=2.5, walkParameter="walk")
    walker.add("MyThirdPerson", gameee=GM)
    walk, idle = walk_clips("campaign_walker")
    walker.add("AnimationPlayer", clips=[walk, idle], playAutomatically=False)
    walker.add("Animator", parameters=[{"name": "walk", "value": False}],
               bindings=[{"parameter": "walk", "whenTrue": walk["name"], "whenFalse": idle["name"]}],
               entryClip=idle["name"])
    figure(walker, "people/driver.glb")
    camera_rig(walker, "Camera", pos=(0, 3, -5), rot=(18, 0, 0))
    thumb_stick(walker)
    return walker


def thumb_stick(walker):
    """The walk's thumb stick: shown with the character. A press anywhere in the left part of
    the screen brings the stick under the thumb; it rests in the bottom-left corner. The area
    keeps below the top-left advert and left of the buttons in the middle (NEXT)."""
    ui = walker.child("Controls")
    ui.add("Canvas", referenceResolution=[1280, 720], matchWidthOrHeight=0)
    zone = ui.child("ThumbZone")
    zone.add("UiRect", anchorMin=[0, 0], anchorMax=[0.42, 1], pivot=[0, 0], anchoredPosition=[0, 0],
             sizeDelta=[0, -110])
    base = no_raycast(image(zone, "Base", size=(210, 210), color="#10161e70"))
    base.components[0]["fields"].update(anchorMin=[0, 0], anchorMax=[0, 0], anchoredPosition=[200, 190])
    base.components[-1]["fields"]["sprite"] = "circle"
    ring = no_raycast(image(base, "Ring", size=(190, 190), color="#ffffff38"))
    ring.components[-1]["fields"]["sprite"] = "circle"
    knob = no_raycast(image(base, "Knob", size=(96, 96), color="#e8ecf2e0"))
    knob.components[-1]["fields"]["sprite"] = "circle"
    icon(knob, "Icon", "walk", size=56, color="#1a2230")
    zone.add("TouchJoystick", base=base, knob=knob, radius=80)
    return zone


# --- Interface ----------------------------------------------------------------------------

def fade_clip():
    # Black by 0.3 s (the swap behind it happens at 0.5 s), clear again by 0.85 s.
    return clip("campaign_fade", 1.5, tracks=[track("", "Image.color.w", [(0, 0), (0.3, 1), (0.55, 1), (0.85, 0)])])


def fade(ui, name, ads=None):
    f = panel(ui, name, color=BLACK, active=False)
    f.components[-1]["fields"]["raycastTarget"] = False
    f.add("AnimationPlayer", clip=fade_clip())
    if ads:
        f.add(ads)
    return f


def note(parent, name, text, pos=(0, 150), size=(760, 90), seconds=6, active=False):
    n = image(parent, name, pos=pos, size=size, color=style.PANEL, active=active)
    n.components[-1]["fields"]["raycastTarget"] = False
    label(n, "Text", text, size=(size[0] - 40, size[1] - 20), font_size=28).add("AutoTypeText", letterPause=0.02)
    n.add("AnimationPlayer", clip=shown_for(seconds))
    return n


def over_overlays(panel_obj):
    """A panel drawn, and pressed, above the cutscene overlays (their canvases sort higher than
    the HUD's)."""
    panel_obj.add("Canvas", referenceResolution=[1280, 720], matchWidthOrHeight=0, sortOrder=10)


def backing(parent, name, pos, size):
    return no_raycast(image(parent, name, pos=pos, size=size, color=style.PANEL_SOFT))


def pedal(parent, name, action, pos, size, caption, color):
    """An on-screen pedal: a ridged plate that sinks while held."""
    p = image(parent, name, pos=pos, size=size, color=color)
    p.add("VehicleTouchButton", action=action)
    w, h = size
    for i in range(3):
        no_raycast(image(p, "Ridge%d" % i, pos=(0, h * (0.22 - 0.16 * i)), size=(w * 0.62, 8), color="#00000040"))
    label(p, "Text", caption, pos=(0, -h / 2 + 22), size=(w - 8, 30), font_size=style.SMALL - 2, color="#1a2230")
    return p


def steering_pad(parent, name, action, pos, glyph):
    p = image(parent, name, pos=pos, size=(120, 120), color=style.PEDAL)
    p.add("VehicleTouchButton", action=action)
    icon(p, "Icon", glyph, size=96, color="#1a2230")
    return p


def driving_controls(hud, name, active=True):
    """Pedals, and the steering buttons or the steering wheel, whichever is the chosen layout."""
    c = hud.child(name, active=active)
    rect(c, size=(1280, 720))
    left = steering_pad(c, "Left", 2, (-560, -260), "left")
    right = steering_pad(c, "Right", 3, (-420, -260), "right")
    wheel = image(c, "SteeringWheel", pos=(-480, -200), size=(250, 250), color="#e8ecf2d0")
    wheel.components[-1]["fields"]["sprite"] = "wheel"
    wheel.add("VehicleSteeringWheel", maxAngle=200, returnSpeed=400)
    pedal(c, "Handbrake", 4, (210, -280), (100, 100), "HAND", "#f0c060d0")
    pedal(c, "Brake", 1, (360, -262), (120, 136), "BRAKE", "#f08080d8")
    pedal(c, "Gas", 0, (530, -238), (130, 184), "GAS", "#90e0a0d8")
    c.add("MobileControlLayout", touchButtons=[left, right], steeringWheel=wheel)
    return c


def build_ui(s):
    ui = canvas(s, "Canvas")
    out = {}
    gm = GM
    hud = ui.child("Hud")
    out["hud"] = hud
    # Top row: level, timer and checkpoints, coins, pause. The middle of the top edge stays clear
    # for the checkpoint levels' adaptive banner, the top-left corner for the story levels'.
    backing(hud, "TimerBack", (0, 232), (170, 58))
    label(hud, "Timer", "00:00", pos=(0, 232), size=(160, 52), font_size=38)
    hud.children[-1].add("Timmmer", timer="Canvas/Hud/Timer", timmer=True)
    backing(hud, "LevelBack", (-530, 232), (190, 58))
    label(hud, "LevelTitle", "LEVEL", pos=(-555, 232), size=(110, 44), font_size=26)
    out["levelText"] = label(hud, "LevelNumber", "1", pos=(-478, 232), size=(56, 48), font_size=34, color=GOLD)
    backing(hud, "CoinBack", (520, 316), (220, 56))
    icon(hud, "CoinIcon", "coin", pos=(440, 316), size=42, color=GOLD)
    out["coinText"] = label(hud, "Coins", "0", pos=(528, 316), size=(120, 48), font_size=32, color=GOLD,
                            align=MIDDLE_LEFT)
    out["pauseButton"] = button(hud, "PauseButton", None, pos=(590, 232), size=(72, 72), glyph="pause",
                                on_click=[bind(gm, "PauseGmae", component="Gamemanager")])
    hud.add("MenuNavigation", arrows=False, cancelButton=out["pauseButton"])
    cps = hud.child("Checkpoints", active=False)
    rect(cps, (0, 172), (150, 48))
    cps.add("Image", color=style.PANEL_SOFT, raycastTarget=False)
    icon(cps, "Icon", "checkpoint", pos=(-46, 0), size=34, color=GOLD)
    count = label(cps, "Count", "0/0", pos=(16, 0), size=(96, 44), font_size=28)
    hud.add("TagCounter", tag="CheckPoint", label=count, hideWhenNone=cps)
    speed = hud.child("Speedometer")
    rect(speed, (0, -292), (180, 96))
    speed.add("Image", color=style.PANEL_SOFT, raycastTarget=False)
    value = label(speed, "Speed", "0", pos=(0, 12), size=(170, 60), font_size=56, font=style.TITLE_FONT)
    label(speed, "Unit", "km/h", pos=(0, -30), size=(170, 28), font_size=20, color=style.INK_DIM)
    speed.add("SpeedReadout", label=value)

    race = driving_controls(hud, "RaceControls")
    drift = driving_controls(hud, "DriftControls", active=False)
    out["controlimg"] = [race, drift]

    nav = ui.child("Navigation", active=False)
    rect(nav, pos=(560, 96), size=(150, 150))
    content = nav.child("Content")
    rect(content, size=(150, 150))
    no_raycast(image(content, "Map", size=(150, 150), color="#10203090"))
    content.children[-1].components[-1]["fields"]["sprite"] = "circle"
    needle = icon(content, "Needle", "navigation", size=96, color=GOLD)
    nav.add("NavigationArrow", tags=["CheckPoint", "Finish", "FinishL2", "FinishM2"], needle=needle,
            content=content)
    out["nav"] = nav
    out["driftHud"] = drift_hud(ui)
    count = ui.child("Countdown", active=False)
    title(count, "Go", "GO!", pos=(0, 60), size=(400, 180), font_size=160, color=GOLD)
    count.add("AnimationPlayer", clip=shown_for(2))
    out["counting"] = count
    notes = ui.child("Insts")
    out["insts1"] = note(notes, "Level3Brief", "Get to the car by the station. Follow the arrow.")
    out["insts2"] = note(notes, "Level5Brief", "The harbour road. The barrier zone holds you back: keep going.")
    out["stationHint"] = note(notes, "StationHint", "The prisoners are in. Head for your car.", pos=(0, 60))
    out["stationPanel"] = note(ui, "StationPanel", "Station secured", pos=(0, 0), size=(500, 90), seconds=4)
    out["chaseCanvas"] = ui.child("ChaseCanvas", active=False)

    out["fade"] = fade(ui, "Fade")
    out["fade0"] = fade(ui, "Fade0", ads="GameAds")
    out["fade1"] = fade(ui, "Fade1", ads="GameAdsM2")
    out["fade2"] = fade(ui, "Fade2")

    # Level complete: the figures on a card, the way on below. The card keeps right of the
    # bottom-left advert rectangle that comes up with it.
    done = panel(ui, "LevelComplete", color=style.SCRIM, active=False)
    over_overlays(done)
    sound(done, "victory_jingle", 1.6, playOnStart=True, volume=0.5)
    card = image(done, "Card", pos=(150, -20), size=(700, 420), color=style.PANEL)
    no_raycast(card)
    title(done, "Title", "LEVEL COMPLETE", pos=(150, 150), size=(660, 90), font_size=style.HEADING + 16)
    rows = (("TimeLabel", "TIME", 70), ("RewardLabel", "COINS", 14), ("BonusLabel", "BONUS", -42))
    for name, text, y in rows:
        label(done, name, text, pos=(20, y), size=(200, 48), font_size=style.BODY, color=style.INK_DIM,
              align=MIDDLE_LEFT)
    time = label(done, "Time", "00:00", pos=(330, 70), size=(200, 48), font_size=36, align=MIDDLE_LEFT)
    time.add("CopyText", source="Canvas/Hud/Timer")
    icon(done, "RewardIcon", "coin", pos=(250, 14), size=40, color=GOLD)
    reward = label(done, "Reward", "0", pos=(360, 14), size=(180, 56), font_size=40, color=GOLD, align=MIDDLE_LEFT)
    # The count rings a coin every frame while it runs: quiet, so the rings do not pile up.
    sound(reward, "coin", 0.2, playOnStart=False, volume=0.2)
    reward.add("CountingScript", targetNumber=500, countSpeed=400)
    out["bonus"] = label(done, "Bonus", "", pos=(360, -42), size=(180, 52), font_size=36, color=GOLD,
                         align=MIDDLE_LEFT)
    out["next"] = button(done, "Next", "NEXT", pos=(380, -150), size=(200, 72), color=style.GREEN, glyph="next",
                         on_click=[bind(gm, "next", component="Gamemanager")])
    button(done, "Restart", "RESTART", pos=(160, -150), size=(200, 72), glyph="restart",
           on_click=[bind(gm, "Restart", component="Gamemanager")])
    button(done, "Home", "HOME", pos=(-60, -150), size=(200, 72), color=style.GREY, glyph="home",
           on_click=[bind(gm, "Homme", component="Gamemanager")])
    done.add("MenuNavigation", defaultButton=out["next"], firstSelected=out["next"])

    # Pause: two columns either side of the rectangle advert that the panel brings up at the top.
    pause = panel(ui, "Pause", color=style.PANEL, active=False)
    over_overlays(pause)
    pause.add("ADss")
    title(pause, "Title", "PAUSED", pos=(-400, 250), size=(300, 90), font_size=style.HEADING + 16)
    label(pause, "LevelTitle", "LEVEL", pos=(-430, 184), size=(120, 44), font_size=28, color=style.INK_DIM)
    out["pauseLevel"] = label(pause, "LevelNumber", "1", pos=(-350, 184), size=(60, 48), font_size=34, color=GOLD)
    resume = button(pause, "Resume", "RESUME", pos=(-400, 96), size=(260, 72), color=style.GREEN, glyph="play",
                    on_click=[bind(gm, "ResumeGmae", component="Gamemanager")])
    button(pause, "Restart", "RESTART", pos=(-400, 12), size=(260, 68), glyph="restart",
           on_click=[bind(gm, "Restart", component="Gamemanager")])
    button(pause, "Home", "HOME", pos=(-400, -68), size=(260, 68), color=style.GREY, glyph="home",
           on_click=[bind(gm, "Homme", component="Gamemanager")])
    button(pause, "Garage", "GARAGE", pos=(-400, -148), size=(260, 68), color=style.GREY, glyph="garage",
           on_click=[bind(gm, "GarageScene", component="Gamemanager")])
    label(pause, "DrivingTitle", "DRIVING", pos=(410, 196), size=(340, 40), font_size=24, color=style.INK_DIM)
    drift_b = button(pause, "Drift", "DRIFT", pos=(320, 144), size=(160, 60), glyph="drift", font_size=20,
                     on_click=[bind(gm, "DrifrMode", component="Gamemanager")])
    simple_b = button(pause, "Simple", "SIMPLE", pos=(500, 144), size=(160, 60), glyph="car", font_size=20,
                      on_click=[bind(gm, "SimpleMode", component="Gamemanager")])
    choice(drift_b, [drift_b, simple_b], store_key="ModeChange", values=[1, 2])
    label(pause, "ControlsTitle", "CONTROLS", pos=(410, 76), size=(340, 40), font_size=24, color=style.INK_DIM)
    wheel_b = button(pause, "SteeringWheel", "WHEEL", pos=(320, 24), size=(160, 60), glyph="wheel", font_size=20,
                     on_click=[bind(gm, "Steering", component="Gamemanager")])
    touch_b = button(pause, "Buttons", "BUTTONS", pos=(500, 24), size=(160, 60), glyph="touch", font_size=20,
                     on_click=[bind(gm, "Touch", component="Gamemanager")])
    wheel_b.add("MobileControlChoice", wheelButton=wheel_b, touchButton=touch_b)
    button(pause, "QuietMusic", "MUSIC 40%", pos=(410, -76), size=(340, 60), color=style.GREY, glyph="music",
           on_click=[bind(gm, "BgmVolume", component="Gamemanager")])
    pause.add("MenuNavigation", firstSelected=resume, defaultButton=resume, cancelButton=resume)
    tip = image(ui, "PauseTip", pos=(0, -196), size=(720, 50), color=style.PANEL_SOFT, active=False)
    tip.components[-1]["fields"]["raycastTarget"] = False
    label(tip, "Text", "Drift or simple: pick how the car handles in the pause menu", size=(700, 40), font_size=22)
    out["panels"] = [done, pause, tip]
    out["moveOn"] = button(ui, "MoveOn", "NEXT", pos=(0, -150), size=(200, 72), color=style.GREEN, glyph="next",
                           active=False, on_click=[bind(gm, "next", component="Gamemanager")])
    out["moveOn"].add("MenuNavigation", defaultButton=out["moveOn"])
    click = sound(s.root("ClickSound"), "button_click", 0.12, playOnStart=False)
    ui.add("ButtonClickSound", source=click)
    # A film shows only its letterbox and SKIP; a walk shows the thumb stick, the goal and the
    # level's notes, not the pedals, the speed or the drift box.
    driving = [speed, race, drift, out["driftHud"]]
    ui.add("HudMoment", duringFilm=[hud, nav, out["driftHud"]], onFoot=driving)
    return out


# --- The whole scene -----------------------------------------------------------------------

def build():
    s = Scene("SampleScene")
    manager = s.root(GM)
    s.root("Sun", rot=(50, -30, 0)).add("Light", type=0, color="#fff4e0", intensity=1.1)
    sky_day = material("#87b8e8", name="campaign_sky_day", shader="skybox")
    sky_night = material("#0a1020", name="campaign_sky_night", shader="skybox")
    s.root("Lighting").add("SceneLighting", skybox=sky_day, ambientLight="#8890a0",
                           fogDensity=0.0035)
    music = sound(s.root("Music"), "music_campaign", 96.0, loop=True, volume=0.5)
    sounds = s.root("Sounds")
    sound(sounds.child("Checkpoint"), "checkpoint", 0.6, playOnStart=False)
    sound(sounds.child("Coin"), "coin", 0.2, playOnStart=False)
    engine_start = sound(sounds.child("EngineStart"), "engine_start", 1.2, playOnStart=False)

    rig = s.root("ChaseCamera", active=False)
    rig.add("ChaseCamera", target="Vehicle0", distance=6, height=2.2, pitch=12)
    pivot = rig.child("Pivot")
    pivot.child("Camera").add("Camera", fieldOfView=60)

    levels = s.root("Levels")
    m1 = build_mode1(levels)
    levels_m2 = s.root("LevelsM2")
    m2 = build_mode2(levels_m2)
    vehicles = [build_vehicle(s, i) for i in range(VEHICLES)]
    # Few, short-lived puffs and marks: a frame of drifting stays cheap to draw.
    tyre_templates(s, rate=14, lifetime=0.8, size=0.7, particles=12, mark_time=5, mark_width=0.24, mark_step=0.3,
                   smoke_colour="#d8d8d870")
    walker = build_walker(s)
    ui = build_ui(s)

    manager.add("Gamemanager",
                player=vehicles,
                levels=m1["levels"],
                levelsM2=m2["levels"],
                cutScene=m1["cut"],
                start_Position=m1["start"],
                start_Position1=m2["start"],
                choor=[m1["choor"]],
                finishscene=m1["finishscene"],
                panels=ui["panels"],
                insts=[m1["insts0"], ui["insts1"], ui["insts2"]],
                start_cams=[m1["start_cams"]],
                move_btn=[ui["moveOn"]],
                arrow=m1["arrows"],
                m2_Cams=[m2["m2cam"]],
                finishPosM2=m2["finishPos"],
                controlimg=ui["controlimg"],
                chaseCam=rig,
                chaseCanvas=ui["chaseCanvas"],
                drift_Canvas=ui["driftHud"],
                ui=ui["hud"],
                fade_panel=ui["fade"],
                fade_panel0=ui["fade0"],
                fade_panel1=ui["fade1"],
                fade_panel2=ui["fade2"],
                navigationn=ui["nav"],
                third_person=walker,
                bgm=music,
                l4_building=m1["l4_building"],
                counting=ui["counting"],
                l4skipbtn=m1["l4skipbtn"],
                engine_Start=engine_start,
                skyboxx=[sky_day, sky_night],
                li8="Sun",
                TotalScoreBonus=1000,
                LerpSpeed=2,
                ScoreBonus=500,
                coins=ui["bonus"],
                totalCoins=ui["coinText"],
                chekpoint="Sounds/Checkpoint",
                coin_Sound="Sounds/Coin",
                LevelNO=[ui["levelText"], ui["pauseLevel"]])

    station = m1["station"]
    station.add("stationDoor", prisoners=m1["prisoners"], completePanel=ui["stationPanel"], inst=ui["stationHint"])

    # Plays the level by itself in demo mode: skips the intros, walks, drives, goes on.
    s.root("Demo").add("DemoDriver", game=GM,
                       buttons=[m1["skip"][0], m1["buttons"]["start"], m1["buttons"]["fast"]],
                       nextButtons=[ui["next"], ui["moveOn"]])
    return s


OUTPUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scenes", "sample_scene.json")

if __name__ == "__main__":
    build().write(OUTPUT)
    print("wrote scenes/sample_scene.json")
