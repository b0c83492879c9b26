#!/usr/bin/env python3
"""Writes the test-drive scene "FreeDrive": the game's own car, free to roam a small town.

    python3 tools/scenegen/free_drive.py        # rewrites scenes/free_drive.json

The place, laid out in tools/scenegen/levels/test-drive.toml: a two-lane ring road round a
town block, with a walled plaza inside it (ramps, cones, barrels, a roundabout island to drift
round) and buildings outside, all inside a boundary wall. Traffic drives the ring: four cars a
lane, the outer lane anticlockwise and the inner lane clockwise (seen from above), each led by
the traffic package's route driver through CarControl. A traffic car collides through two
boxes fitted to its body (cheap against each other and for the drivers' look-ahead rays);
its Deform dents only the drawn body, deep and wide enough to see from the chase camera.

The player's car: CarController with EngineAudio, DriftManager, Deform (its body's mesh is
also its collision mesh), camshake and the session's FreeDrive
(pause, restart, leave, best drift total, camera jolt on hard hits). On the canvas: the
pedals and steering buttons (Mybutton), the dashboard (revs, gear, needle), the drift labels
and panel, the best total and the pause panel.

Reached from "Mainmanu" and the garage (TEST DRIVE); leaves to "Mainmanu".
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))

import level_data as ld  # noqa: E402
import models  # noqa: E402
import ui_style as style  # noqa: E402
from campaign_levels import BUILDINGS, TREES, on_ground  # noqa: E402
from level_data import Field  # noqa: E402
from settings_panel import gear_button, place_by_hand_and_size, settings_panel  # noqa: E402
from scenelib import (MIDDLE_CENTER, GroundLook, Scene, bind, block, button, canvas, clip, edge_anchored,  # noqa: E402
                      ground_shadow, image, label, material, no_raycast, panel, rect, ribbon_loop, rounded, sound,
                      title, track, tyre_templates, waypoints)

SCENE = "FreeDrive"
MENU = "Mainmanu"

# The town's layout: tools/scenegen/levels/test-drive.toml (docs/scene-format.md).
LAYOUT_SCHEMA = {
    "boundary": Field(ld.point),
    "start": Field({"at": Field(ld.point), "yaw": Field(ld.number)}),
    "ring": Field({"corners": Field(ld.points), "corner_radius": Field(ld.number), "width": Field(ld.number),
                   "lane": Field(ld.number)}),
    "traffic": Field({"per_lane": Field(ld.whole), "models": Field(ld.list_of(ld.whole_between(0, len(models.GARAGE_ORDER) - 1))),
                      "colours": Field(ld.list_of(ld.colour))}),
    "plaza": Field({"half_size": Field(ld.point), "island": Field(ld.point),
                    "ramps": Field(ld.tables({"at": Field(ld.point), "yaw": Field(ld.number)})),
                    "cones": Field(ld.point_list), "barrels": Field(ld.point_list), "crates": Field(ld.point_list)}),
    "lap": Field({"points": Field(ld.points), "corner_radius": Field(ld.number)}),
}


def load_layout(path=os.path.join(ld.LEVELS_DIR, "test-drive.toml")):
    layout = ld.load(path, LAYOUT_SCHEMA)
    cars = 2 * layout["traffic"]["per_lane"]
    for name in ("models", "colours"):
        if len(layout["traffic"][name]) < cars:
            ld.fail("test-drive.toml: traffic.%s" % name, "wants one entry for each of the %d cars" % cars)
    return layout


try:
    LAYOUT = load_layout()
except ld.LevelDataError as e:  # a fault in the layout file: say where, without a traceback
    sys.exit("free_drive: %s" % e)

# The ring road's centre line: a rectangle with rounded corners (metres, x and z).
RING = LAYOUT["ring"]["corners"]
RING_RADIUS = LAYOUT["ring"]["corner_radius"]
ROAD_WIDTH = LAYOUT["ring"]["width"]
LANE = LAYOUT["ring"]["lane"]             # lane centre from the road's centre line
TRAFFIC_PER_LANE = LAYOUT["traffic"]["per_lane"]
BOUNDARY = LAYOUT["boundary"]             # half sizes of the walled area
PLAZA = LAYOUT["plaza"]["half_size"]      # half sizes of the plaza inside the ring
START = (*LAYOUT["start"]["at"], LAYOUT["start"]["yaw"])  # the player's car: x, z, heading (degrees, 0 = +z)
LAP = LAYOUT["lap"]["points"]             # a lap of the plaza, anticlockwise
LAP_RADIUS = LAYOUT["lap"]["corner_radius"]

GRASS = "#4f8f3c"
CAR_Y = 0.76                  # a car's root above the ground as placed (the models' origin height)
PLAYER_MODEL = 3              # the coupe
# Dents a traffic car takes. Its body's faces are large, with corners a metre and more apart,
# so a dent reaches that far to move any; past 1/damageFalloff of the radius a contact on the
# tail or the left pulls the body out rather than in, so a hit from behind shows too.
TRAFFIC_DENTS = dict(deformRadius=1.2, maxDeform=0.3, damageFalloff=1.6, damageMultiplier=1, minDamage=1500)
TRAFFIC_LOOK_HEIGHT = -0.22   # a traffic car's look ahead above its root: 0.5 m above the ground
TRAFFIC_MODELS = LAYOUT["traffic"]["models"]
TRAFFIC_COLOURS = LAYOUT["traffic"]["colours"]

REAR_GRIP = {"extremumSlip": 0.08, "extremumValue": 0.8, "asymptoteSlip": 0.3, "asymptoteValue": 0.45, "stiffness": 0.5}

CRASHES = [{"name": "crash_%d" % i, "length": 0.6} for i in (1, 2)]


# --- Meshes ------------------------------------------------------------------------------------

def box(size):
    return {"primitive": "box", "size": list(size)}


def visual(parent, name, mesh, colour, pos=(0, 0, 0), rot=None, **kw):
    o = parent.child(name, pos=pos, rot=rot)
    o.add("MeshHolder", mesh=mesh).add("MeshRenderer", materials=[material(colour, **kw)])
    return o


# --- The town ------------------------------------------------------------------------------------

def offset_loop(points, d):
    """A closed polyline moved sideways by d (to the right of the direction of travel)."""
    n = len(points)
    out = []
    for i in range(n):
        (x0, z0), (x1, z1), (x2, z2) = points[i - 1], points[i], points[(i + 1) % n]
        a = math.hypot(x1 - x0, z1 - z0) or 1
        b = math.hypot(x2 - x1, z2 - z1) or 1
        # Right of (dx, dz) on the ground is (dz, -dx).
        nx = (z1 - z0) / a + (z2 - z1) / b
        nz = -(x1 - x0) / a - (x2 - x1) / b
        k = math.hypot(nx, nz) or 1
        out.append((round(x1 + nx / k * d, 3), round(z1 + nz / k * d, 3)))
    return out


def ring_line():
    """The ring's centre line, anticlockwise seen from above, rounded, as a closed loop (the
    last point runs on to the first)."""
    # Going round once more than needed rounds every corner; rounded() keeps both ends sharp,
    # so drop them.
    line = rounded(RING + [RING[0], RING[1]], radius=RING_RADIUS, step_deg=10)[1:-1]
    out = []
    for p in line:
        if not out or math.hypot(p[0] - out[-1][0], p[1] - out[-1][1]) > 1e-3:
            out.append(p)
    return out


def strip(parent, name, a, b, width, colour, y=0.01, thickness=0.02):
    (x0, z0), (x1, z1) = a, b
    length = math.hypot(x1 - x0, z1 - z0)
    o = parent.child(name, pos=(round((x0 + x1) / 2, 3), y, round((z0 + z1) / 2, 3)),
                     rot=(0, round(math.degrees(math.atan2(x1 - x0, z1 - z0)), 3), 0),
                     scale=(width, thickness, round(length + 0.3, 3)))
    o.add("MeshHolder", mesh="box").add("MeshRenderer", materials=[material(colour)])
    return o


def build_town(s):
    town = s.root("Town")
    ground = town.child("Ground", pos=(0, -0.5, 0))
    ground.add("BoxCollider", size=[BOUNDARY[0] * 2 + 40, 1, BOUNDARY[1] * 2 + 40])
    gw, gd = BOUNDARY[0] * 2 + 40, BOUNDARY[1] * 2 + 40
    visual(town, "Grass", {"primitive": "plane", "width": gw, "depth": gd}, GRASS, pos=(0, -0.01, 0), texture="grass",
           scale=[40, 40])
    grass = GroundLook(GRASS, -gw / 2, -gd / 2, gw / 40, gd / 40, 0.0)
    shadows = town.child("Shadows")

    # The ring road: one surface all the way round (the ground under it takes the wheels),
    # its lane lines and edges drawn on it.
    line = ring_line()
    road = town.child("Road", pos=(0, 0.02, 0))
    road.add("MeshHolder", mesh=ribbon_loop(line, ROAD_WIDTH, tile=10.0))
    road.add("MeshRenderer", materials=[material("#c8c8cc", texture="street")])

    # Kerbs, red and white, along the inside of the ring's corners and the plaza's edge.
    kerbs = town.child("Kerbs")
    inner = offset_loop(line, -(ROAD_WIDTH / 2 + 0.5))
    for i, p in enumerate(inner):
        q = inner[(i + 1) % len(inner)]
        if math.hypot(q[0] - p[0], q[1] - p[1]) < 20:  # the corners
            k = strip(kerbs, "K%02d" % i, p, q, 1.0, "#d03030" if i % 2 else "#f0f0f0", y=0.06, thickness=0.12)
            k.add("BoxCollider")

    # The plaza: asphalt inside a low wall with gaps to the ring.
    plaza = town.child("Plaza")
    px, pz = PLAZA
    visual(plaza, "Floor", box((px * 2, 0.02, pz * 2)), "#4a4a52", pos=(0, 0.012, 0))
    gap = 14
    for name, pos, size in (
            ("WallNorthW", (-(px + gap / 2) / 2 - gap / 4, 0.5, pz), ((px - gap / 2), 1, 0.6)),
            ("WallNorthE", ((px + gap / 2) / 2 + gap / 4, 0.5, pz), ((px - gap / 2), 1, 0.6)),
            ("WallSouthW", (-(px + gap / 2) / 2 - gap / 4, 0.5, -pz), ((px - gap / 2), 1, 0.6)),
            ("WallSouthE", ((px + gap / 2) / 2 + gap / 4, 0.5, -pz), ((px - gap / 2), 1, 0.6)),
            ("WallWest", (-px, 0.5, 0), (0.6, 1, pz * 2)),
            ("WallEast", (px, 0.5, 0), (0.6, 1, pz * 2))):
        block(plaza, name, pos, size, "#b0b0b8")
    island = plaza.child("Island", pos=on_ground(LAYOUT["plaza"]["island"], 0.4))
    island.add("MeshHolder", mesh={"primitive": "cylinder", "radius": 6, "height": 0.8, "segments": 32})
    island.add("MeshRenderer", materials=[material("#6a8a50")])
    island.add("MeshCollider")
    tree = island.child("Tree", pos=(0, 0.4, 0), scale=(1.3, 1.3, 1.3))
    tree.add("MeshHolder", mesh=models.mesh(TREES[0])).add("MeshRenderer")
    for i, r in enumerate(LAYOUT["plaza"]["ramps"]):
        ramp = plaza.child("Ramp%d" % i, pos=on_ground(r["at"], 0.55), rot=(-8, r["yaw"], 0))
        ramp.add("MeshHolder", mesh="box").add("MeshRenderer", materials=[material("#c0a040")])
        ramp.scale = (5, 0.4, 8)
        ramp.add("BoxCollider")
    # Cones to slalom and knock over, barrels and crates to drift round.
    props = plaza.child("Props")
    for i, at in enumerate(LAYOUT["plaza"]["cones"]):
        cone = props.child("Cone%d" % i, pos=on_ground(at, 0.4))
        cone.add("RigidBody", mass=6)
        cone.add("BoxCollider", size=[0.5, 0.8, 0.5])
        visual(cone, "Shape", {"primitive": "cylinder", "radius": 0.25, "height": 0.8, "segments": 12}, "#ff7020")
    for i, at in enumerate(LAYOUT["plaza"]["barrels"]):
        barrel = props.child("Barrel%d" % i, pos=on_ground(at, 0.55))
        barrel.add("MeshHolder", mesh={"primitive": "cylinder", "radius": 0.5, "height": 1.1, "segments": 16})
        barrel.add("MeshRenderer", materials=[material("#3080c0" if i % 2 else "#c03030")])
        barrel.add("BoxCollider", size=[1, 1.1, 1])
    for i, at in enumerate(LAYOUT["plaza"]["crates"]):
        block(props, "Crate%d" % i, on_ground(at, 0.6), (1.2, 1.2, 1.2), "#a07040")

    # Buildings outside the ring and the boundary wall round everything.
    bx, bz = BOUNDARY
    houses = town.child("Buildings")
    k = 0

    def house(x, z, yaw):
        # The generated buildings, solid, their fronts to the ring.
        nonlocal k
        path, w, d, h = BUILDINGS[k % len(BUILDINGS)]
        o = houses.child("House%02d" % k, pos=(x, 0, z), rot=(0, yaw, 0))
        o.add("MeshHolder", mesh=models.mesh(path)).add("MeshRenderer")
        o.add("BoxCollider", size=[w, h, d], center=[0, h / 2, 0])
        across, along = (d, w) if yaw % 180 else (w, d)
        ground_shadow(shadows, o.name, grass, x, z, across, along, h)
        k += 1

    for x in range(-90, 91, 15):
        house(x, bz - 9, 180)
        house(x, -(bz - 9), 0)
    for z in range(-45, 46, 15):
        house(bx - 9, z, -90)
        house(-(bx - 9), z, 90)
    # Trees on the grass between the ring and the houses, and lamps along the ring's outside.
    greenery = town.child("Trees")
    for i, (x, z) in enumerate([(x, sz * 70) for x in range(-80, 81, 20) for sz in (-1, 1)] +
                               [(sx * 90, z) for z in range(-30, 31, 20) for sx in (-1, 1)]):
        o = greenery.child("Tree%02d" % i, pos=(x, 0, z), rot=(0, (i * 47) % 360, 0))
        o.add("MeshHolder", mesh=models.mesh(TREES[i % 2])).add("MeshRenderer")
        ground_shadow(shadows, o.name, grass, x, z, 2.4, 2.4, 4.5, pad=0.8, shape="Round")
    lamps = town.child("Lamps")
    outside = offset_loop(line, ROAD_WIDTH / 2 + 1.5)
    for i in range(0, len(outside), 3):
        (x0, z0), (x1, z1) = outside[i], outside[(i + 1) % len(outside)]
        o = lamps.child("Lamp%02d" % i, pos=(x0, 0, z0),
                        rot=(0, round(math.degrees(math.atan2(x1 - x0, z1 - z0)) - 90, 3), 0))
        o.add("MeshHolder", mesh=models.mesh("props/street_lamp.glb")).add("MeshRenderer")
    walls = town.child("Boundary")
    for name, pos, size in (("North", (0, 1.25, bz), (bx * 2, 2.5, 1)), ("South", (0, 1.25, -bz), (bx * 2, 2.5, 1)),
                            ("East", (bx, 1.25, 0), (1, 2.5, bz * 2)), ("West", (-bx, 1.25, 0), (1, 2.5, bz * 2))):
        block(walls, name, pos, size, "#8a8a90")
    return line


# --- Cars ----------------------------------------------------------------------------------------

def car_body(car, model, colour, mesh_collider):
    """The dentable body on the car's root: its renderer, its mesh (the model's body), its
    colliders and Deform. With mesh_collider the body's mesh is also its collision shape, so
    the dents change how it collides; without, a few boxes fitted to the body collide for it
    (cheap to test against each other and to cast rays at) and the dents are only seen.
    Returns the model's wheels: (corner, position, radius)."""
    path = models.vehicle_file(model)
    car.add("MeshHolder", mesh=models.mesh(path, "Body"))
    car.add("MeshRenderer", materials=[material(colour)])
    if mesh_collider:
        car.add("MeshCollider", convex=True)
        car.add("Deform", deformRadius=0.6, maxDeform=0.18, damageFalloff=1, damageMultiplier=1,
                minDamage=1500, collisionSounds=CRASHES)
    else:
        for centre, size in models.body_boxes(model):
            car.add("BoxCollider", center=list(centre), size=list(size))
        car.add("Deform", **TRAFFIC_DENTS, collisionSounds=CRASHES)
    r = models.wheel_radius(model)
    return [(name[len("Wheel"):], pos, r) for name, pos in models.wheel_positions(model)]


def tyre(parent, name, model, corner, pos):
    o = parent.child(name, pos=pos)
    o.add("MeshHolder", mesh=models.mesh(models.vehicle_file(model), "Wheel" + corner)).add("MeshRenderer")
    return o


def traffic_car(parent, name, model, colour, x, z, yaw, lane):
    car = parent.child(name, pos=(x, CAR_Y, z), rot=(0, yaw, 0), tag="Traffic")
    car.add("RigidBody", mass=1100, centerOfMass=[0, -0.05, 0])
    wheels = []
    for corner, pos, r in car_body(car, model, colour, mesh_collider=False):
        w = car.child("Wheel" + corner, pos=pos)
        w.add("PhysicsWheel", radius=r)
        wheels.append({"wheel": w, "visual": tyre(car, "Tyre" + corner, model, corner, pos),
                       "steer": corner[0] == "F", "drive": corner[0] == "R"})
    car.add("TrafficCar", wheels=wheels, maxSteerAngle=30, fullTorque=1600, topSpeed=60)
    # The look-ahead ray starts just off the front bumper, at the height of every model's body.
    (_, _, front), (_, _, length) = models.body_boxes(model)[0]
    car.add("TrafficRoute", route=lane, cruiseSpeed=38, bendSpeed=20,
            noseOffset=round(front + length / 2 + 0.05, 3), tailOffset=round(length / 2 - front + 0.05, 3),
            lookHeight=TRAFFIC_LOOK_HEIGHT)
    car.add("CarControl")
    return car


def build_traffic(s, line):
    traffic = s.root("Traffic")
    routes = s.root("Routes")
    # Outer lane anticlockwise (the ring's own direction), inner lane clockwise.
    outer = offset_loop(line, LANE)
    inner = list(reversed(offset_loop(line, -LANE)))
    lanes = [waypoints(routes, "Outer", outer, y=0.3), waypoints(routes, "Inner", inner, y=0.3)]
    # A lap of the plaza round the island, for the demo's drive.
    waypoints(routes, "Lap", rounded(LAP + [LAP[0], LAP[1]], radius=LAP_RADIUS, step_deg=15)[1:-1], y=0.3)
    cars = []
    for li, (points, lane) in enumerate(zip((outer, inner), lanes)):
        n = len(points)
        for k in range(TRAFFIC_PER_LANE):
            i = (k * n) // TRAFFIC_PER_LANE + li * 3
            (x0, z0), (x1, z1) = points[i % n], points[(i + 1) % n]
            yaw = round(math.degrees(math.atan2(x1 - x0, z1 - z0)), 3)
            cars.append(traffic_car(traffic, "Car%d" % len(cars), TRAFFIC_MODELS[len(cars)], TRAFFIC_COLOURS[len(cars)],
                                    round((x0 + x1) / 2, 3), round((z0 + z1) / 2, 3), yaw, lane))
    return cars


def engine_sounds(car):
    for name, clip, length, loop in (("Idle", "engine_idle", 2, True), ("Running", "engine_running", 2, True),
                                     ("Reverse", "engine_reverse", 2, True), ("Start", "engine_start", 1.2, False),
                                     ("HighRevs", "engine_high_revs", 2, True)):
        sound(car.child(name), clip, length, loop=loop, playOnStart=loop, volume=0)


def build_player(s, ui, camera_obj):
    x, z, yaw = START
    car = s.root("PlayerCar", tag="Player", pos=(x, CAR_Y, z), rot=(0, yaw, 0))
    car.add("RigidBody", mass=1200, centerOfMass=[0, -0.05, 0])
    wheels = car_body(car, PLAYER_MODEL, "#d02828", mesh_collider=True)
    spec = models.make_models.VEHICLES[models.GARAGE_ORDER[PLAYER_MODEL]]
    tail = -(models.make_models.AXLE + spec["ro"]) - 0.03
    for side, lx in (("L", -0.55), ("R", 0.55)):
        lamp = car.child("BrakeLight" + side, pos=(lx, round(-models.VEHICLE_ORIGIN + spec["r"] + 0.45, 3), round(tail, 3)))
        lamp.add("MeshHolder", mesh=box((0.38, 0.12, 0.05))).add("MeshRenderer", materials=["FreeDriveBrakeLight"])
    for corner, pos, r in wheels:
        wheel = car.child("Wheel" + corner, pos=pos)
        if corner[0] == "R":  # a tail happy to step out: the rear lets go sooner and slides on
            wheel.add("PhysicsWheel", radius=r, sidewaysFriction=REAR_GRIP)
        else:
            wheel.add("PhysicsWheel", radius=r)
        tyre(car, "Mesh" + corner, PLAYER_MODEL, corner, pos)
    engine_sounds(car)
    # The key light rides with the car but never turns with it.
    rig = car.child("SunRig")
    rig.add("CustonController")
    rig.child("Sun", rot=(50, -30, 0)).add("Light", type=0, color="#fff4e0", intensity=1.1, shadows=True)

    hud = ui["hud"]
    car.add("CarController",
            colliders={"FRWheel": car.find("WheelFR"), "FLWheel": car.find("WheelFL"),
                       "RRWheel": car.find("WheelRR"), "RLWheel": car.find("WheelRL")},
            wheelMeshes={"FRWheel": car.find("MeshFR"), "FLWheel": car.find("MeshFL"),
                         "RRWheel": car.find("MeshRR"), "RLWheel": car.find("MeshRL")},
            smokeTemplate="Templates/TyreSmoke", tireTrail="Templates/SkidMark",
            motorPower=60, brakePower=1800, steeringCurve=[[0, 38], [300, 26], [900, 12]],
            gasPedal=hud.find("Pedals/Gas"), brakePedal=hud.find("Pedals/Brake"),
            leftButton=hud.find("Steer/Left"), rightButton=hud.find("Steer/Right"),
            redLine=RED_LINE, idleRPM=1000,
            rpmText=hud.find("Dash/Rpm"), gearText=hud.find("Dash/Gear"), rpmNeedle=ui["needle"],
            minNeedleRotation=NEEDLE_AT_ZERO, maxNeedleRotation=NEEDLE_AT_FULL,
            gearRatios=[3.2, 2.1, 1.5, 1.15, 0.9], differentialRatio=3.4,
            hpToRPMCurve=[[0, 0.4], [0.8, 1], [1.1, 0.8]],
            increaseGearRPM=5000, decreaseGearRPM=2000,
            brakeMaterial={"name": "FreeDriveBrakeLight", "color": [0.25, 0, 0, 1]},
            brakingColor=[1, 0, 0, 1], brakeColorIntensity=2)
    car.add("EngineAudio", idleSound=car.find("Idle"), runningSound=car.find("Running"),
            reverseSound=car.find("Reverse"), startingSound=car.find("Start"),
            idleMaxVolume=0.8, runningMaxVolume=1, runningMaxPitch=2, reverseMaxVolume=0.9, reverseMaxPitch=1.5)
    squeal = sound(car.child("Squeal"), "tyre_squeal", 1.5, loop=True, volume=0)
    car.add("CarSounds", wheels=[car.find("Wheel" + c) for c in ("FR", "FL", "RR", "RL")], squealSound=squeal,
            squealVolume=0.6, lightImpact={"name": "impact_thud", "length": 0.35},
            heavyImpact={"name": "crash_heavy", "length": 0.7}, minImpulse=400, hardImpulse=6000,
            highRevSound=car.find("HighRevs"), highRevVolume=0.45)
    drift = ui["drift"]
    car.add("DriftManager", playerRB=car, totalScoreText=drift["total"], currentScoreText=drift["current"],
            factorText=drift["factor"], driftAngleText=drift["angle"], driftingObject=drift["panel"],
            minimumSpeed=5, minimumAngle=12, driftingDelay=0.2,
            normalDriftColor="#202020", nearStopColor="#c06000", driftEndedColor="#208030")
    car.add("camshake")
    hud.find("Dash").add("GearReadout", car=car, gear=hud.find("Dash/Gear"), reverse=hud.find("Dash/Reverse"))
    # On its roof or stuck against a wall: back on the ring road, behind a fade.
    car.add("RoadRecovery", route="Routes/Outer", fade="Canvas/RecoverFade")
    car.add("FreeDrive", drift=car, bestText=ui["best"], hud=hud, pausePanel=ui["pause"],
            followCamera=camera_obj, shake=car, hardHit=3000, shakeDistance=0.5, menuScene=MENU)
    return car


# --- Interface -----------------------------------------------------------------------------------

# The driving overlay's kit, as the campaign's: ridged pedal plates that sink while held, light
# steering pads with an icon, figures in dark boxes.
GAS, BRAKE = "#90e0a0d8", "#f08080d8"
FACE = "#0c1118e8"   # the dial's and the gear box's face
NEEDLE = "#ff5a3c"
RED_ZONE = "#e03030"


def backing(parent, name, pos, size, color=style.PANEL_SOFT):
    return no_raycast(image(parent, name, pos=pos, size=size, color=color))


def pedal(parent, name, caption, pos, size, colour):
    """An on-screen pedal (Mybutton): a ridged plate with its name along the bottom."""
    o = image(parent, name, pos=pos, size=size, color=colour)
    o.add("Mybutton", sensitivity=3)
    w, h = size
    for i in range(3):
        no_raycast(image(o, "Ridge%d" % i, pos=(0, round(h * (0.22 - 0.16 * i), 3)), size=(round(w * 0.62, 3), 8),
                         color="#00000040"))
    label(o, "Text", caption, pos=(0, -h / 2 + 22), size=(w - 8, 30), font_size=style.SMALL - 2, color="#1a2230")
    return o


def steering_pad(parent, name, pos, glyph):
    o = image(parent, name, pos=pos, size=(120, 120), color=style.PEDAL)
    o.add("Mybutton", sensitivity=3)
    label(o, "Text", glyph, size=(96, 96), font_size=76, color="#1a2230", font=style.ICON_FONT)
    return o


def dial_angle(rpm, red_line):
    """Where the car's needle points at `rpm` (degrees, anticlockwise from straight up): the
    car turns it from NEEDLE_AT_ZERO at rest to NEEDLE_AT_FULL at 110 % of the red line."""
    t = min(1.0, max(0.0, rpm / (red_line * 1.1)))
    return NEEDLE_AT_ZERO + (NEEDLE_AT_FULL - NEEDLE_AT_ZERO) * t


def rev_gauge(dash, at, diameter, red_line):
    """A rev counter whose face matches the car's needle: a scale in thousands from 0 to the
    end of the needle's travel, the red zone from the red line on, the needle turning on a hub.
    The needle object is what the car turns; its hand is a child, so it turns about the hub."""
    face = backing(dash, "Dial", at, (diameter, diameter), color=FACE)
    face.components[-1]["fields"]["sprite"] = "circle"
    track_d = diameter - 12
    sweep = NEEDLE_AT_ZERO - NEEDLE_AT_FULL  # degrees, clockwise
    top = red_line * 1.1

    def arc(name, from_rpm, to_rpm, colour):
        a = dial_angle(from_rpm, red_line)
        o = backing(face, name, (0, 0), (track_d, track_d), color=colour)
        o.rot = (0, 0, round(a, 3))
        o.components[-1]["fields"].update(sprite="ring", fillMethod=3,
                                          fillAmount=round(sweep * (to_rpm - from_rpm) / top / 360, 4))
        return o

    arc("Scale", 0, red_line, "#ffffff5c")
    arc("RedZone", red_line, top, RED_ZONE)
    r_tick, r_num = track_d / 2 - 11, track_d / 2 - 27
    for k in range(int(top // 1000) + 1):
        a = dial_angle(k * 1000, red_line)
        tick = face.child("Tick%d" % k, rot=(0, 0, round(a, 3)))
        rect(tick, size=(8, 8))
        no_raycast(image(tick, "Mark", pos=(0, round(r_tick, 3)), size=(4, 12),
                         color=RED_ZONE if k * 1000 >= red_line else style.INK))
        rad = math.radians(a)
        label(face, "Number%d" % k, str(k), pos=(round(-math.sin(rad) * r_num, 3), round(math.cos(rad) * r_num, 3)),
              size=(30, 24), font_size=19, color=style.INK_DIM)
    label(face, "Unit", "x1000", pos=(0, -round(diameter * 0.2, 3)), size=(76, 22), font_size=16, color=style.INK_DIM)
    needle = face.child("Needle")
    rect(needle, size=(16, 16))
    no_raycast(image(needle, "Hand", pos=(0, round(r_num * 0.5 + 4, 3)), size=(6, round(r_num + 14, 3)), color=NEEDLE))
    hub = backing(needle, "Hub", (0, 0), (18, 18), color="#2a323e")
    hub.components[-1]["fields"]["sprite"] = "circle"
    return needle


NEEDLE_AT_ZERO, NEEDLE_AT_FULL = 120, -120
RED_LINE = 7000


def build_ui(s, session_target):
    ui = canvas(s, "Canvas")
    ui.add("ButtonClickSound", source=sound(s.root("ClickSound"), "button_click", 0.12, playOnStart=False))
    out = {}
    hud = ui.child("Hud")
    rect(hud, size=(1280, 720))
    out["hud"] = hud
    pedals = hud.child("Pedals")
    rect(pedals, size=(1280, 720))
    pedal(pedals, "Brake", "BRAKE", (390, -262), (120, 136), BRAKE)
    pedal(pedals, "Gas", "GAS", (560, -238), (130, 184), GAS)
    steer = hud.child("Steer")
    rect(steer, size=(1280, 720))
    steer_left = steering_pad(steer, "Left", (-560, -260), "left")
    steer_right = steering_pad(steer, "Right", (-420, -260), "right")
    # Tilt steering hides the steering buttons; the player's hand and size place them all.
    steer.add("MobileControlLayout", touchButtons=[steer_left, steer_right], followsControlMode=False)
    place_by_hand_and_size([pedals.find("Brake"), pedals.find("Gas")], steering_pair=(steer_left, steer_right))

    # The dashboard: the rev counter, the gear in its box ("R" while backing) and the revs.
    dash = backing(hud, "Dash", (0, -264), (350, 166))
    out["needle"] = rev_gauge(dash, (-84, 0), 154, RED_LINE)
    backing(dash, "GearBox", (84, 16), (90, 90), color=FACE)
    label(dash, "GearTitle", "GEAR", pos=(84, 50), size=(84, 20), font_size=16, color=style.INK_DIM)
    label(dash, "Gear", "N", pos=(84, 9), size=(84, 66), font_size=62, color=style.GOLD, font=style.TITLE_FONT)
    label(dash, "Reverse", "R", pos=(84, 9), size=(84, 66), font_size=62, color="#ff7060", font=style.TITLE_FONT,
          active=False)
    label(dash, "Rpm", "0,000rpm", pos=(84, -56), size=(160, 32), font_size=22, align=MIDDLE_CENTER)

    # The scores in a box at the top left, as the campaign's; the drift under way in the middle.
    scores = hud.child("Scores")
    rect(scores, size=(1280, 720))
    out["drift"] = d = {}
    backing(scores, "ScoreBack", (-495, 286), (270, 124))
    d["total"] = label(scores, "Total", "Total: 000", pos=(-495, 324), size=(250, 40), font_size=30, color="#ff80ff")
    out["best"] = label(scores, "Best", "Best: 000", pos=(-495, 288), size=(250, 32), font_size=24, color=style.GOLD)
    d["angle"] = label(scores, "Angle", "0\u00b0", pos=(-495, 252), size=(250, 32), font_size=24)
    drift_panel = image(scores, "DriftPanel", pos=(0, 262), size=(320, 100), color="#f4f6fae0")
    no_raycast(drift_panel)
    label(drift_panel, "Title", "DRIFT", pos=(0, 30), size=(300, 30), font_size=24, color="#303030",
          font=style.TITLE_FONT)
    d["current"] = label(drift_panel, "Score", "000", pos=(-40, -14), size=(200, 56), font_size=40, color="#000000")
    d["factor"] = label(drift_panel, "Factor", "1.0X", pos=(100, -14), size=(110, 56), font_size=30, color="#c03030")
    d["panel"] = drift_panel
    pause_button = button(hud, "PauseButton", None, pos=(590, 250), size=(80, 80), glyph="pause",
                          on_click=[bind(session_target, "Pause", component="FreeDrive")])
    # Escape pauses; the arrow keys stay the car's.
    hud.add("MenuNavigation", arrows=False, cancelButton=pause_button)

    pause = panel(ui, "Pause", color=style.PANEL, active=False)
    title(pause, "Title", "PAUSED", pos=(0, 220), size=(500, 100), font_size=96)
    label(pause, "Hint", "Arrows or WASD steer and drive, space is the handbrake.", pos=(0, 140),
          size=(900, 40), font_size=24, align=MIDDLE_CENTER)
    resume = button(pause, "Resume", "RESUME", pos=(0, 40), size=(280, 72), color=style.GREEN, glyph="play",
                    on_click=[bind(session_target, "Resume", component="FreeDrive")])
    button(pause, "Restart", "RESTART", pos=(0, -60), size=(280, 72), glyph="restart",
           on_click=[bind(session_target, "Restart", component="FreeDrive")])
    button(pause, "Leave", "MENU", pos=(0, -160), size=(280, 72), color=style.RED, glyph="home",
           on_click=[bind(session_target, "Leave", component="FreeDrive")])
    # Escape on the panel resumes.
    pause.add("MenuNavigation", firstSelected=resume, defaultButton=resume, cancelButton=resume)
    gear_button(pause, settings_panel(pause), (560, 260), size=(80, 80))
    out["pause"] = pause
    edge_anchored(hud)  # any screen shape: the HUD keeps to the safe area's edges
    # The road recovery's fade: black by 0.3 s (the car is moved at 0.35 s), clear by 0.85 s.
    recover = panel(ui, "RecoverFade", color="#000000", active=False)
    recover.components[-1]["fields"]["raycastTarget"] = False
    recover.add("AnimationPlayer", clip=clip("free_drive_fade", 0.9, tracks=[
        track("", "Image.color.w", [(0, 0), (0.3, 1), (0.55, 1), (0.85, 0)]),
        track("", "active", [(0, 1), (0.85, 1), (0.9, 0)])]))
    return out


def build():
    s = Scene(SCENE)
    s.root("Lighting").add("SceneLighting", ambientLight="#687080",
                           skybox={"name": "FreeDriveSky", "color": "#8cc0f0", "shader": "skybox"})
    sound(s.root("Music"), "garage_music", 8.0, loop=True, volume=0.3)
    line = build_town(s)
    build_traffic(s, line)

    x, z, yaw = START
    back = 7
    cam = s.root("Main Camera", tag="MainCamera",
                 pos=(round(x - math.sin(math.radians(yaw)) * back, 3), 3.5,
                      round(z - math.cos(math.radians(yaw)) * back, 3)))
    cam.add("Camera", fieldOfView=60)
    player_path = "PlayerCar"
    ui = build_ui(s, player_path)
    car = build_player(s, ui, cam)
    cam.add("CameraController", player=car, Offset=[0, 2.4, -1.5], speed=5)

    tyre_templates(s)
    return s


def main():
    from scenelib import SCENES_DIR
    path = build().write(os.path.join(SCENES_DIR, "free_drive.json"))
    print(os.path.relpath(path))


if __name__ == "__main__":
    main()
