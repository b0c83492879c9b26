#!/usr/bin/env python3
"""Writes the game's models into assets/models/ as glTF binaries, all made here from code.

    python3 tools/models/make_models.py

Every vehicle has the same node layout, so the scenes can swap one for another:
    Body      submesh 0 "Paint" (white: the renderer's first material gives the colour),
              submesh 1 "Detail" (glass, bumpers, grille, lamps, coloured per face),
              submesh 2 "Lamp" (head and tail lamps, emissive: they glow at dusk and night)
    WheelFL WheelFR WheelRL WheelRR   a tyre with its rim, centred on the axle, rolling about x
Vehicle origins sit VEHICLE_ORIGIN metres above the ground between the axles (the showroom's
spot); the front faces +z. The walking character's origin is between its feet; its arms and
legs are nodes pivoting at the shoulder and the hip, so a clip can swing them.
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from gltf import Material, Mesh, Node, rgb, shade, write_glb, yaw_quat  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "models")
VEHICLE_ORIGIN = 0.72
AXLE = 1.3  # metres from the middle to each axle
TRACK_INSET = 0.10  # a wheel's middle inside the body's side: the tyre stands a little proud

GLASS, TRIM, CHROME, TYRE, RIM = "#25384f", "#26282c", "#c8ccd2", "#1b1b1d", "#d0d4da"
HEAD, TAIL, INDICATOR = "#fff4c8", "#e02020", "#ff9a20"

PAINT_MATERIALS = [Material("Paint"), Material("Detail"),
                   Material("Lamp", colour="#ffffff", emissive="#503c28")]

# name: body width, body height, front overhang, rear overhang, wheel radius, cabin
# (height, front z of its base, rear z of its base, rake front, rake rear, roof inset), style
VEHICLES = {
    "hatch": dict(w=1.70, h=0.55, fo=0.60, ro=0.45, r=0.32, ch=0.58, cf=1.05, cr=-1.70, rf=0.55, rr=0.12, style="hatch"),
    "sedan": dict(w=1.80, h=0.52, fo=0.95, ro=0.90, r=0.34, ch=0.50, cf=0.60, cr=-1.25, rf=0.60, rr=0.45, style="sedan"),
    "pickup": dict(w=1.95, h=0.72, fo=0.95, ro=1.25, r=0.40, ch=0.62, cf=0.85, cr=-0.55, rf=0.35, rr=0.05, style="pickup"),
    "coupe": dict(w=1.85, h=0.46, fo=1.05, ro=0.80, r=0.34, ch=0.40, cf=0.30, cr=-1.35, rf=0.70, rr=0.75, style="coupe"),
    "offroader": dict(w=2.00, h=0.80, fo=0.75, ro=0.75, r=0.44, ch=0.68, cf=0.75, cr=-1.85, rf=0.30, rr=0.05, style="offroad"),
    "racer": dict(w=1.95, h=0.40, fo=1.05, ro=0.85, r=0.36, ch=0.32, cf=-0.05, cr=-1.35, rf=0.70, rr=0.55, style="racer"),
}
GARAGE_ORDER = ["hatch", "sedan", "pickup", "coupe", "offroader", "racer"]


def wheel_mesh(r, width, outer_sign):
    """A tyre with a rim on its outer face (outer_sign: +1 for the right side, -1 the left)."""
    m = Mesh()
    m.cylinder((0, 0, 0), r, width, TYRE, segments=14, axis="x")
    face = outer_sign * (width / 2 + 0.005)
    # The rim: a disc of spokes with a hub, on the outer face.
    rim = Mesh()
    rim.cylinder((face - outer_sign * 0.01, 0, 0), r * 0.66, 0.03, RIM, segments=10, axis="x", top=RIM)
    rim.cylinder((face + outer_sign * 0.01, 0, 0), r * 0.22, 0.04, shade(RIM, 0.75), segments=6, axis="x")
    for k in range(5):
        a = 2 * math.pi * k / 5
        y, z = math.cos(a) * r * 0.42, math.sin(a) * r * 0.42
        rim.box((face + outer_sign * 0.012, y, z), (0.02, r * 0.14, r * 0.14), shade(RIM, 0.55))
    m.extend(rim)
    return m


def vehicle(name, v):
    paint, detail, lamp = Mesh(), Mesh(), Mesh()
    w, h, r = v["w"], v["h"], v["r"]
    ground = -VEHICLE_ORIGIN
    y0 = ground + r * 0.55           # underside of the body
    y1 = y0 + h                      # beltline
    zf, zr = AXLE + r + v["fo"], -AXLE - r - v["ro"]
    c = 0.10                         # bevel on the body's top edges
    style = v["style"]
    # Lower body: a chamfered section swept front to back, with a lower nose.
    section = [(-w / 2, y0), (w / 2, y0), (w / 2, y1 - c), (w / 2 - c, y1), (-w / 2 + c, y1), (-w / 2, y1 - c)]
    paint.prism(section, "z", zr + 0.08, zf - 0.12, "#ffffff")
    # Nose and tail: short tapered pieces so the ends are not flat slabs.
    nose_drop = 0.12 if style in ("coupe", "racer", "sedan") else 0.05
    paint.tapered(y0, y1 - nose_drop, (-w / 2, w / 2, zf - 0.12, zf), (-w / 2 + 0.06, w / 2 - 0.06, zf - 0.12, zf - 0.04),
                  "#ffffff")
    paint.tapered(y0, y1 - 0.04, (-w / 2, w / 2, zr, zr + 0.08), (-w / 2 + 0.05, w / 2 - 0.05, zr + 0.02, zr + 0.08),
                  "#ffffff")
    # Wheel arches: dark patches on the sides behind the top of each wheel.
    for z in (AXLE, -AXLE):
        for sx in (-1, 1):
            detail.box((sx * (w / 2 + 0.004), ground + r * 1.2, z), (0.01, r * 1.7, r * 2.35), "#101012")
    # Cabin.
    ch = v["ch"]
    cw = w - 0.16
    inset = 0.12
    y2 = y1 + ch
    cabin_front, cabin_rear = v["cf"], v["cr"]
    if style == "pickup":
        cabin_rear = -0.55
    base = (-cw / 2, cw / 2, cabin_rear, cabin_front)
    roof = (-cw / 2 + inset, cw / 2 - inset, cabin_rear + v["rr"], cabin_front - v["rf"])
    paint.tapered(y1, y2, base, roof, "#ffffff")
    # Glass: the cabin's faces again, a little outside, shrunk toward their middles (pillars
    # and roof stay painted).
    def glass_face(p0, p1, p2, p3, out, k=0.82):
        mid = [sum(p[i] for p in (p0, p1, p2, p3)) / 4 for i in range(3)]
        pts = [tuple(mid[i] + (p[i] - mid[i]) * k + out[i] * 0.012 for i in range(3)) for p in (p0, p1, p2, p3)]
        detail.poly(pts, GLASS, out)
    bx0, bx1, bz0, bz1 = base
    tx0, tx1, tz0, tz1 = roof
    B = [(bx0, y1, bz0), (bx1, y1, bz0), (bx1, y1, bz1), (bx0, y1, bz1)]
    T = [(tx0, y2, tz0), (tx1, y2, tz0), (tx1, y2, tz1), (tx0, y2, tz1)]

    def outward(f):
        a, b, cc = f[0], f[1], f[2]
        n = [(b[1] - a[1]) * (cc[2] - a[2]) - (b[2] - a[2]) * (cc[1] - a[1]),
             (b[2] - a[2]) * (cc[0] - a[0]) - (b[0] - a[0]) * (cc[2] - a[2]),
             (b[0] - a[0]) * (cc[1] - a[1]) - (b[1] - a[1]) * (cc[0] - a[0])]
        mid = [sum(p[i] for p in f) / 4 for i in range(3)]
        centre = [0, (y1 + y2) / 2, (bz0 + bz1) / 2]
        d = sum(n[i] * (mid[i] - centre[i]) for i in range(3))
        ln = math.sqrt(sum(x * x for x in n)) or 1
        return [x / ln * (1 if d > 0 else -1) for x in n]
    sides = [[B[0], B[1], T[1], T[0]], [B[1], B[2], T[2], T[1]], [B[2], B[3], T[3], T[2]], [B[3], B[0], T[0], T[3]]]
    for f in sides:
        glass_face(*f, outward(f), k=0.8)
    # A pillar splitting each side window.
    for sx, f in ((1, sides[1]), (-1, sides[3])):
        mid = [sum(p[i] for p in f) / 4 for i in range(3)]
        detail.box((mid[0] + sx * 0.02, mid[1], mid[2] + 0.05), (0.03, ch * 0.85, 0.08), "#1a1c20")
    # Bumpers, grille, lamps, mirrors.
    bumper_y = y0 + 0.12
    detail.box((0, bumper_y, zf + 0.03), (w + 0.04, 0.20, 0.16), TRIM)
    detail.box((0, bumper_y, zr - 0.03), (w + 0.04, 0.20, 0.16), TRIM)
    detail.box((0, y1 - nose_drop - 0.16, zf + 0.005), (w * 0.42, 0.12, 0.02), "#15161a")
    for sx in (-1, 1):
        lamp.box((sx * (w / 2 - 0.24), y1 - nose_drop - 0.12, zf + 0.01), (0.32, 0.12, 0.03), HEAD)
        lamp.box((sx * (w / 2 - 0.20), y1 - 0.14, zr - 0.02), (0.30, 0.11, 0.03), TAIL)
        detail.box((sx * (w / 2 - 0.02), y1 - 0.18, zf - 0.3), (0.03, 0.06, 0.12), INDICATOR)
        detail.box((sx * (cw / 2 + 0.1), y1 + 0.12, cabin_front - 0.15), (0.16, 0.10, 0.10), TRIM)
    detail.box((0, bumper_y, zr - 0.115), (0.5, 0.11, 0.01), "#f0f0e0")  # number plate
    # Style pieces.
    if style == "pickup":
        bed0, bed1 = zr + 0.1, cabin_rear - 0.05
        detail.box((0, y1 - 0.05, (bed0 + bed1) / 2), (w - 0.2, 0.02, bed1 - bed0), "#2a2a2c")
        for sx in (-1, 1):
            paint.box((sx * (w / 2 - 0.05), y1 + 0.12, (bed0 + bed1) / 2), (0.1, 0.26, bed1 - bed0), "#ffffff")
        paint.box((0, y1 + 0.12, bed0 - 0.03), (w, 0.26, 0.08), "#ffffff")
        detail.box((0, y2 + 0.02, (cabin_rear + cabin_front) / 2 - 0.2), (0.9, 0.03, 0.1), HEAD)
    if style == "offroad":
        for z in (roof[2] + 0.15, roof[3] - 0.15):
            detail.box((0, y2 + 0.06, z), (cw - 2 * inset, 0.05, 0.06), TRIM)
        for sx in (-1, 1):
            detail.box((sx * (cw / 2 - inset - 0.02), y2 + 0.06, (roof[2] + roof[3]) / 2), (0.05, 0.05, roof[3] - roof[2]), TRIM)
        spare = wheel_mesh(r * 0.85, 0.22, 1)
        spare_m = Mesh()
        for p, n, col, uv in zip(spare.positions, spare.normals, spare.colours, spare.uvs):
            pass
        # The spare wheel stands on the tail: turn its axle from x to z.
        for i in range(0, len(spare.indices), 3):
            tri = [spare.positions[spare.indices[i + k]] for k in range(3)]
            col = spare.colours[spare.indices[i]]
            pts = [(p[2], p[1] + y0 + h * 0.55, zr - 0.14 - p[0]) for p in tri]
            spare_m.poly(pts, col, None)
        # keep the winding consistent with the rotation (a proper turn keeps it)
        detail.extend(spare_m)
        detail.box((0, y0 + 0.05, zf + 0.14), (w * 0.7, 0.08, 0.1), TRIM)
    if style in ("coupe", "racer"):
        wing_y = y1 + (0.30 if style == "racer" else 0.16)
        detail.box((0, wing_y, zr + 0.22), (w - 0.15, 0.05, 0.34), TRIM)
        for sx in (-1, 1):
            detail.box((sx * (w / 2 - 0.35), (y1 + wing_y) / 2, zr + 0.22), (0.05, wing_y - y1, 0.14), TRIM)
    if style == "racer":
        paint.box((0, y1 + 0.01, zf - 0.9), (0.5, 0.02, 1.4), "#ffffff")  # bonnet scoop line
        detail.box((0, y1 + 0.015, zf - 0.9), (0.22, 0.025, 1.45), "#202020")
        for sx in (-1, 1):
            detail.box((sx * (w / 2 + 0.01), y0 + 0.05, 0), (0.04, 0.08, 2 * AXLE - 0.9), TRIM)
    if style == "sedan":
        detail.box((0, y2 + 0.005, (roof[2] + roof[3]) / 2), (0.3, 0.02, 0.02), TRIM)
    body = Node("Body", parts=[(paint, 0), (detail, 1), (lamp, 2)])
    wheels = []
    track = w / 2 - TRACK_INSET
    for wname, sx, z in (("WheelFL", -1, AXLE), ("WheelFR", 1, AXLE), ("WheelRL", -1, -AXLE), ("WheelRR", 1, -AXLE)):
        wheels.append(Node(wname, parts=[(wheel_mesh(r, 0.26, sx), 1)], translation=(sx * track, ground + r, z)))
    return [body] + wheels


# --- People --------------------------------------------------------------------------------

def character(shirt, trousers, skin="#e8b890", hair="#3a2818", hat=None):
    """A low-poly person, 1.8 m tall; limbs hang from their pivots."""
    torso = Mesh()
    torso.tapered(0.95, 1.50, (-0.22, 0.22, -0.12, 0.12), (-0.25, 0.25, -0.13, 0.13), shirt)
    torso.tapered(0.88, 0.98, (-0.2, 0.2, -0.11, 0.11), (-0.22, 0.22, -0.12, 0.12), shade(trousers, 0.8))  # belt
    head = Mesh()
    head.box((0, 1.64, 0), (0.12, 0.08, 0.12), skin)  # neck
    head.tapered(1.66, 1.88, (-0.14, 0.14, -0.14, 0.14), (-0.13, 0.13, -0.13, 0.13), skin)
    head.tapered(1.86, 1.95, (-0.15, 0.15, -0.15, 0.14), (-0.12, 0.12, -0.12, 0.11), hair)
    head.box((0, 1.82, -0.13), (0.26, 0.18, 0.04), hair)
    for sx in (-1, 1):
        head.box((sx * 0.06, 1.79, 0.142), (0.035, 0.035, 0.01), "#202020")
    if hat:
        head.cylinder((0, 1.97, 0), 0.17, 0.06, hat, segments=8)
        head.box((0, 1.95, 0.16), (0.28, 0.03, 0.14), hat)
    nodes = [Node("Body", parts=[(torso, 0)]), Node("Head", parts=[(head, 0)])]
    for name, sx in (("ArmL", -1), ("ArmR", 1)):
        arm = Mesh()
        arm.tapered(-0.55, 0.02, (-0.06, 0.06, -0.06, 0.06), (-0.08, 0.08, -0.08, 0.08), shirt)
        arm.box((0, -0.62, 0), (0.1, 0.14, 0.1), skin)
        nodes.append(Node(name, parts=[(arm, 0)], translation=(sx * 0.33, 1.46, 0)))
    for name, sx in (("LegL", -1), ("LegR", 1)):
        leg = Mesh()
        leg.tapered(-0.82, 0.0, (-0.08, 0.08, -0.08, 0.08), (-0.1, 0.1, -0.1, 0.1), trousers)
        leg.box((0, -0.85, 0.04), (0.15, 0.08, 0.26), "#2a2220")
        nodes.append(Node(name, parts=[(leg, 0)], translation=(sx * 0.12, 0.9, 0)))
    return nodes


# --- Town ----------------------------------------------------------------------------------

def building(style, w, d, floors, wall, roof_colour, seed=0):
    """A building of `floors` storeys on a w x d footprint, windows on every side."""
    m = Mesh()
    fh = 3.0
    h = floors * fh
    m.box((0, h / 2, 0), (w, h, d), wall)
    # Plinth and cornice.
    m.box((0, 0.25, 0), (w + 0.1, 0.5, d + 0.1), shade(wall, 0.7))
    m.box((0, h + 0.15, 0), (w + 0.3, 0.3, d + 0.3), shade(wall, 0.8))
    win = "#9cc4e4" if style != "shop" else "#a8d0ec"
    frame = shade(wall, 0.55)
    for face, (ax, length, off) in enumerate((("z", w, d / 2), ("z", w, -d / 2), ("x", d, w / 2), ("x", d, -w / 2))):
        n = max(1, int(length // 2.6))
        sgn = 1 if off > 0 else -1
        for f in range(floors):
            y = f * fh + 1.7
            if style == "shop" and f == 0:
                # A shop front: one wide window and an awning.
                if ax == "z" and face == 0:
                    m.box((0, 1.5, off + sgn * 0.03), (w * 0.8, 1.8, 0.04), win)
                    m.tapered(2.6, 2.9, (-w * 0.45, w * 0.45, off, off + sgn * 1.2),
                              (-w * 0.45, w * 0.45, off, off + sgn * 0.2), roof_colour)
                continue
            for i in range(n):
                t = (i + 0.5) / n * length - length / 2
                if ax == "z":
                    m.box((t, y, off + sgn * 0.04), (1.2, 1.4, 0.06), frame)
                    m.box((t, y, off + sgn * 0.07), (1.0, 1.2, 0.02), win)
                else:
                    m.box((off + sgn * 0.04, y, t), (0.06, 1.4, 1.2), frame)
                    m.box((off + sgn * 0.07, y, t), (0.02, 1.2, 1.0), win)
    if style == "house":
        # A pitched roof.
        ridge = h + 0.3 + min(w, d) * 0.35
        m.prism([(-w / 2 - 0.3, h + 0.3), (w / 2 + 0.3, h + 0.3), (0, ridge)], "z", -d / 2 - 0.3, d / 2 + 0.3,
                roof_colour, cap_colour=wall)
        m.box((w * 0.25, ridge - 0.2, d * 0.2), (0.5, 1.4, 0.5), shade(wall, 0.6))
    elif style == "tower":
        m.box((0, h + 0.8, 0), (w * 0.4, 1.0, d * 0.4), shade(wall, 0.8))
        m.box((w * 0.3, h + 0.6, -d * 0.3), (0.8, 0.6, 0.8), "#8a8f96")
    if style != "shop":
        m.box((0, 1.1, d / 2 + 0.05), (1.1, 2.2, 0.08), "#5a3a22")  # door
    return m


def tree_round(trunk="#6b4a2b", leaf="#3f8a3a"):
    m = Mesh()
    m.cylinder((0, 1.2, 0), 0.22, 2.4, trunk, segments=6, radius_top=0.16)
    m.sphere((0, 3.4, 0), 1.7, leaf, segments=7, rings=5, squash=0.9)
    m.sphere((0.7, 2.9, 0.3), 1.0, shade(leaf, 0.9), segments=6, rings=4)
    m.sphere((-0.6, 3.0, -0.4), 1.1, shade(leaf, 1.08), segments=6, rings=4)
    return m


def tree_pine(trunk="#5a3d24", leaf="#2f6e3a"):
    m = Mesh()
    m.cylinder((0, 0.6, 0), 0.2, 1.2, trunk, segments=6)
    for i, (r, y, hgt) in enumerate(((1.9, 1.0, 2.2), (1.5, 2.3, 2.0), (1.05, 3.5, 1.8))):
        m.cone((0, y, 0), r, hgt, shade(leaf, 1.0 + 0.07 * i), segments=8)
    return m


def street_lamp():
    pole, head = Mesh(), Mesh()
    pole.cylinder((0, 2.5, 0), 0.09, 5.0, "#50555c", segments=6)
    pole.box((0, 0.15, 0), (0.35, 0.3, 0.35), "#3c4046")
    pole.box((0, 5.0, 0.45), (0.08, 0.08, 0.9), "#50555c")
    head.box((0, 4.92, 0.85), (0.3, 0.1, 0.45), "#fff2c0")
    return [Node("Pole", parts=[(pole, 0), (head, 1)])]


def fence(length=4.0):
    m = Mesh()
    for i in range(int(length) + 1):
        m.box((i - length / 2, 0.5, 0), (0.1, 1.0, 0.1), "#e8e2d4")
    for y in (0.35, 0.8):
        m.box((0, y, 0), (length, 0.1, 0.05), "#e8e2d4")
    return m


def barrier(length=3.0):
    m = Mesh()
    for i in range(6):
        m.box((-length / 2 + (i + 0.5) * length / 6, 0.55, 0), (length / 6, 0.35, 0.12),
              "#e02828" if i % 2 == 0 else "#f4f4f4")
    for sx in (-1, 1):
        m.box((sx * length * 0.42, 0.3, 0), (0.12, 0.6, 0.35), "#404448")
    return m


def arch(width, colour, banner, checker=False):
    """A gate over the road: two posts and a beam (the finish has a chequered banner)."""
    m = Mesh()
    half = width / 2
    for sx in (-1, 1):
        m.box((sx * half, 3.2, 0), (0.6, 6.4, 0.6), colour)
        m.box((sx * half, 0.2, 0), (1.0, 0.4, 1.0), shade(colour, 0.6))
    m.box((0, 6.4, 0), (width + 0.6, 1.3, 0.5), banner)
    if checker:
        n = 16
        for i in range(n):
            for j in range(2):
                if (i + j) % 2 == 0:
                    x = -width / 2 + (i + 0.5) * width / n
                    for sz in (-1, 1):
                        m.box((x, 6.1 + j * 0.55, sz * 0.26), (width / n, 0.5, 0.02), "#101010")
    return m


def coin():
    m = Mesh()
    m.cylinder((0, 0, 0), 0.32, 0.08, "#ffc830", segments=14, axis="x", top="#ffe070")
    m.cylinder((0, 0, 0), 0.2, 0.1, "#ffd850", segments=10, axis="x", top="#fff0a0")
    return m


def windmill():
    tower, rotor = Mesh(), Mesh()
    tower.cylinder((0, 6, 0), 1.6, 12, "#e8e0d0", segments=8, radius_top=1.0)
    tower.cone((0, 12, 0), 1.4, 2.2, "#a04030", segments=8)
    tower.box((0, 1.1, 1.45), (1.0, 2.2, 0.2), "#6a4a2a")
    rotor.box((0, 0, 0), (0.5, 0.5, 0.5), "#5a3d24")
    for k in range(4):
        a = math.pi / 2 * k
        m = Mesh()
        m.box((0, 3.2, 0), (0.12, 6.0, 0.12), "#5a3d24")
        m.box((0.55, 3.6, 0), (1.0, 4.8, 0.04), "#f4f0e6")
        for i in range(0, len(m.indices), 3):
            tri = [m.positions[m.indices[i + j]] for j in range(3)]
            col = m.colours[m.indices[i]]
            pts = [(p[0] * math.cos(a) - p[1] * math.sin(a), p[0] * math.sin(a) + p[1] * math.cos(a), p[2]) for p in tri]
            rotor.poly(pts, col, None)
    return tower, rotor


def station():
    """The third story level's station, in the frame of its scene object: the yard opens
    towards -z between two walls (x = +-8, z -4..8); the building's front is the yard's back
    wall (z = 7.5) with the door in its middle. Nodes: "Station" (building and yard walls),
    "Door" (the leaf that slides open, its origin at its middle), "Gate" (the yard's barrier)."""
    wall, trim, dark, bars = "#b8ae9c", "#8c8272", "#2a2a2e", "#202428"
    m = Mesh()
    # The building: two storeys behind the yard, a flat roof with a parapet.
    m.box((0, 3.5, 10.25), (18, 7, 5.5), wall)
    m.box((0, 0.2, 10.25), (18.2, 0.4, 5.7), shade(wall, 0.7))
    m.box((0, 7.15, 10.25), (18.6, 0.3, 6.1), trim)
    m.box((0, 7.5, 10.25), (17.4, 0.5, 4.9), shade(trim, 0.8))
    m.box((4.5, 8.1, 11), (2.2, 0.8, 1.6), "#8a8f96")
    # The front: the door's dark recess, steps, the blue board over the door, barred windows.
    m.box((0, 1.55, 7.47), (2.6, 3.1, 0.06), dark)
    m.box((0, 3.2, 7.42), (3.0, 0.2, 0.16), trim)
    m.box((0, 0.1, 6.9), (3.4, 0.2, 1.2), shade(wall, 0.6))
    m.box((0, 4.0, 7.4), (4.2, 0.8, 0.16), "#203a70")
    m.box((0, 4.0, 7.31), (3.6, 0.16, 0.02), "#f0f0f0")
    for x, y in [(-6, 1.8), (-3.5, 1.8), (3.5, 1.8), (6, 1.8)] + [(-6 + 3 * i, 5.3) for i in range(5)]:
        m.box((x, y, 7.46), (1.2, 1.4, 0.06), shade(wall, 0.55))
        m.box((x, y, 7.42), (1.0, 1.2, 0.04), "#5a6470")
        for b in range(4):
            m.box((x - 0.36 + 0.24 * b, y, 7.38), (0.05, 1.2, 0.04), bars)
    # The yard walls with a dark coping, and gate posts at their open ends.
    for sx in (-1, 1):
        m.box((sx * 8, 3, 2), (1, 6, 12), shade(wall, 0.85))
        m.box((sx * 8, 6.1, 2), (1.3, 0.25, 12.2), dark)
        m.box((sx * 8, 3.3, -4.2), (1.4, 6.6, 1.4), trim)
        m.box((sx * 8, 0.3, 2), (1.1, 0.6, 12.1), shade(wall, 0.65))
    door = Mesh()
    door.box((0, 0, 0), (2.2, 3.0, 0.16), "#6a5030")
    for y in (-0.8, 0.6):
        door.box((0, y, -0.09), (1.7, 1.0, 0.02), shade("#6a5030", 0.8))
    door.box((0.8, 0, -0.12), (0.08, 0.3, 0.06), CHROME)
    gate = Mesh()
    for sx in (-1, 1):
        gate.box((sx * 4.9, 0.6, 0), (0.25, 1.2, 0.25), "#404448")
    for y in (0.45, 0.95):
        for i in range(10):
            gate.box((-4.5 + i + 0.5, y, 0), (1.0, 0.22, 0.1), "#e0c000" if i % 2 == 0 else "#202020")
    return [Node("Station", parts=[(m, 0)]), Node("Door", parts=[(door, 0)]), Node("Gate", parts=[(gate, 0)])]


def showroom():
    floor, walls, lamps = Mesh(), Mesh(), Mesh()
    for i in range(-7, 8):
        for j in range(-7, 8):
            c = "#4a4f58" if (i + j) % 2 else "#41454d"
            floor.poly([(i * 2 - 1, 0, j * 2 - 1), (i * 2 + 1, 0, j * 2 - 1), (i * 2 + 1, 0, j * 2 + 1),
                        (i * 2 - 1, 0, j * 2 + 1)], c, (0, 1, 0))
    walls.box((0, 3, 8), (30, 6, 0.2), "#2c3038")
    for x in range(-12, 13, 4):
        walls.box((x, 3, 7.85), (0.3, 6, 0.1), "#3a3f48")
    walls.box((0, 5.6, 7.8), (30, 0.2, 0.1), "#8090a0")
    for x in (-5, 0, 5):
        lamps.box((x, 5.8, 2), (2.4, 0.08, 0.4), "#ffffff")
    turntable = Mesh()
    turntable.cylinder((0, -0.07, 0), 3.2, 0.12, "#5a606a", segments=32, top="#6a707a")
    turntable.cylinder((0, -0.005, 0), 3.0, 0.01, "#7a808a", segments=32)
    return [Node("Floor", parts=[(floor, 0)]), Node("Walls", parts=[(walls, 0)]),
            Node("Lights", parts=[(lamps, 1)]), Node("Turntable", parts=[(turntable, 0)])]


def soft_shadow(round_shape, strength=0.55, band=0.24):
    """A ground patch, one metre square, that darkens what it is drawn with (the ground's own
    texture and colour) by its vertex colours: full shadow in the middle, fading to none at
    its edge. "Box" fades over `band` of each side (under buildings), "Round" from the middle
    out (under trees). The scene scales it to the shadow's size."""
    m = Mesh()
    if round_shape:
        coords = [i / 6 - 0.5 for i in range(7)]
    else:
        coords = [-0.5, -0.5 + band / 2, -0.5 + band, 0.5 - band, 0.5 - band / 2, 0.5]

    def amount(x, z):
        if round_shape:
            r = min(1.0, 2 * math.hypot(x, z))
            t = max(0.0, min(1.0, (1 - r) / 0.6))
        else:
            t = 1.0
            for c in (x, z):
                t *= max(0.0, min(1.0, (0.5 - abs(c)) / band))
        return t * t * (3 - 2 * t)  # smooth at both ends of the fade

    n = len(coords)
    for z in coords:
        for x in coords:
            k = 1 - strength * amount(x, z)
            m.positions.append((x, 0.0, z))
            m.normals.append((0.0, 1.0, 0.0))
            m.colours.append((k, k, k))
            m.uvs.append((x + 0.5, z + 0.5))
    for j in range(n - 1):
        for i in range(n - 1):
            a, b, c, d = j * n + i, (j + 1) * n + i, (j + 1) * n + i + 1, j * n + i + 1
            m.indices += [a, b, c, a, c, d]
    return m


SKYLINE_WALLS = ["#c9cfd6", "#d8cbb4", "#b4bfca", "#e2d9c8", "#aab6a9"]
SKYLINE_TOWERS = [(12, 10, 30, (4, 4, 2.5)), (16, 12, 17, None), (9, 9, 44, (5, 5, 4)), (14, 10, 11, (3, 3, 2))]


def skyline_tower(walls, windows, at, w, d, h, wall, floor=3.2, top=None):
    """A distant block for the skyline at `at` (x, z): walls (submesh 0) with a band of windows
    round every floor (submesh 1), a roof ledge and perhaps a plant room."""
    x, z = at
    walls.box((x, h / 2, z), (w, h, d), wall)
    walls.box((x, h + 0.2, z), (w + 0.4, 0.4, d + 0.4), shade(wall, 0.9))
    if top:
        tw, td, th = top
        walls.box((x, h + th / 2, z), (tw, th, td), shade(wall, 0.85))
    # The window bands: the four sides only (their tops and bottoms are never seen this far off).
    hx, hz = w / 2 + 0.04, d / 2 + 0.04
    y = 2.2
    while y + 1.2 < h - 0.6:
        for a, b in (((-hx, -hz), (hx, -hz)), ((hx, -hz), (hx, hz)), ((hx, hz), (-hx, hz)), ((-hx, hz), (-hx, -hz))):
            (ax, az), (bx, bz) = a, b
            face = [(x + ax, y, z + az), (x + bx, y, z + bz), (x + bx, y + 1.2, z + bz), (x + ax, y + 1.2, z + az)]
            windows.poly(face, "#ffffff", ((ax + bx) / 2, 0, (az + bz) / 2))
        y += floor


def skyline_cluster(seed):
    """Three or four of the skyline's blocks side by side along x (about 50 m), fronts to +z."""
    walls, windows = Mesh(), Mesh()
    x = -24.0
    k = seed
    while x < 22:
        k = (k * 1103515245 + 12345) % 2147483648
        w, d, h, top = SKYLINE_TOWERS[k % len(SKYLINE_TOWERS)]
        scale = 0.8 + (k // 7 % 5) * 0.1
        w, d, h = w * scale, d * scale, h * scale
        skyline_tower(walls, windows, (x + w / 2, ((k // 11) % 9 - 4) * 1.5), w, d, h,
                      SKYLINE_WALLS[(k // 13) % len(SKYLINE_WALLS)], top=top and tuple(v * scale for v in top))
        x += w + 2 + (k // 17) % 6
    return [(walls, 0), (windows, 1)]


def ridge(seed, length=100.0, depth=60.0, samples=10):
    """A stretch of faceted hills for the skyline, `length` along x, its slope facing +z down
    to the ground at z = depth / 2 and its crest near the middle: tallest (1 = 100 %, the scene
    scales it) in the middle and low at both ends, so neighbours overlap into one range."""
    m = Mesh()
    rnd = [((seed * 7919 + i * 104729) % 1000) / 1000.0 for i in range(samples + 1)]
    xs = [-length / 2 + length * i / samples for i in range(samples + 1)]
    crest = []
    for i, x in enumerate(xs):
        t = 1 - abs(x) / (length / 2)
        h = 0.25 + 0.75 * (t ** 0.7) * (0.55 + 0.45 * rnd[i])
        crest.append((x, h, (rnd[(i + 3) % len(rnd)] - 0.5) * depth * 0.25))
    greens = ["#ffffff", "#eef2ea", "#dde6d8", "#f4f4ec"]
    for i in range(samples):
        (x0, h0, z0), (x1, h1, z1) = crest[i], crest[i + 1]
        front0, front1 = (x0, 0.0, depth / 2), (x1, 0.0, depth / 2)
        mid0, mid1 = (x0, h0 * 0.45, depth / 4 + z0 / 2), (x1, h1 * 0.45, depth / 4 + z1 / 2)
        top0, top1 = (x0, h0, z0), (x1, h1, z1)
        back0, back1 = (x0, 0.0, -depth / 2), (x1, 0.0, -depth / 2)
        for k, quad in enumerate(((front0, front1, mid1, mid0), (mid0, mid1, top1, top0), (top0, top1, back1, back0))):
            a, b, c, d = quad
            out = (0, 1, 1) if k < 2 else (0, 1, -1)
            m.poly([a, b, c], greens[(i + k) % 4], out)
            m.poly([a, c, d], greens[(i + k + 1) % 4], out)
    return m


PLAIN = [Material("Plain")]
GLOW = [Material("Plain"), Material("Glow", emissive="#fff0c0")]


def main():
    os.makedirs(OUT, exist_ok=True)
    written = []

    def out(rel, nodes, materials):
        path = os.path.join(OUT, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        write_glb(path, nodes, materials)
        written.append(rel)

    for name in GARAGE_ORDER:
        out("vehicles/%s.glb" % name, vehicle(name, VEHICLES[name]), PAINT_MATERIALS)
    out("people/driver.glb", character("#3070c0", "#30384a"), PLAIN)
    out("people/friend.glb", character("#2060a0", "#404040", hair="#704020"), PLAIN)
    out("people/fan.glb", character("#c03060", "#30304a", hair="#202020"), PLAIN)
    out("people/prisoner.glb", character("#e07020", "#e07020", hair="#202020"), PLAIN)
    out("people/officer.glb", character("#203060", "#182030", hat="#182040"), PLAIN)
    styles = [("house", 8, 8, 2, "#e8d8b8", "#b04a3a"), ("house", 7, 9, 1, "#d8e0e8", "#5a6a80"),
              ("shop", 10, 8, 2, "#f0c8a0", "#d04040"), ("shop", 9, 9, 3, "#c8e0c8", "#3080c0"),
              ("tower", 10, 10, 5, "#b8c4d0", "#808890"), ("tower", 9, 12, 4, "#e0d0c0", "#908070")]
    for i, (style, w, d, floors, wall, roof) in enumerate(styles):
        out("town/building%d.glb" % i, [Node("Building", parts=[(building(style, w, d, floors, wall, roof), 0)])], PLAIN)
    out("nature/tree_round.glb", [Node("Tree", parts=[(tree_round(), 0)])], PLAIN)
    out("nature/tree_pine.glb", [Node("Tree", parts=[(tree_pine(), 0)])], PLAIN)
    out("props/street_lamp.glb", street_lamp(), GLOW)
    # A fence panel, and a run of three for the long stretches (one object instead of three).
    out("props/fence.glb", [Node("Fence", parts=[(fence(), 0)]), Node("FenceRun", parts=[(fence(12.0), 0)])], PLAIN)
    out("props/barrier.glb", [Node("Barrier", parts=[(barrier(), 0)])], PLAIN)
    out("props/checkpoint_arch.glb", [Node("Arch", parts=[(arch(14, "#2a62c9", "#ffd040"), 0)])], PLAIN)
    out("props/finish_gate.glb", [Node("Gate", parts=[(arch(14, "#f4f4f4", "#f4f4f4", checker=True), 0)])], PLAIN)
    out("props/coin.glb", [Node("Coin", parts=[(coin(), 0)])], PLAIN)
    tower, rotor = windmill()
    out("props/windmill.glb", [Node("Tower", parts=[(tower, 0)]),
                               Node("Rotor", parts=[(rotor, 0)], translation=(0, 11.5, 1.9))], PLAIN)
    out("town/station.glb", station(), PLAIN)
    out("town/skyline.glb", [Node("Cluster%d" % i, parts=skyline_cluster(i * 31 + 7)) for i in range(5)],
        [Material("Plain"), Material("Window", colour="#8ea4bc")])
    out("scenery/ridge.glb", [Node("Ridge%d" % i, parts=[(ridge(i + 1), 0)]) for i in range(3)], PLAIN)
    out("ground/soft_shadow.glb", [Node("Box", parts=[(soft_shadow(False), 0)]),
                                   Node("Round", parts=[(soft_shadow(True), 0)])], PLAIN)
    out("garage/showroom.glb", showroom(), GLOW)
    for rel in written:
        print("wrote assets/models/" + rel)


if __name__ == "__main__":
    main()
