"""The generated models (tools/models/make_models.py) as the scene generators name them."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "models"))

import make_models  # noqa: E402

VEHICLE_ORIGIN = make_models.VEHICLE_ORIGIN
GARAGE_ORDER = make_models.GARAGE_ORDER
WHEELS = ("WheelFL", "WheelFR", "WheelRL", "WheelRR")


def mesh(path, node=None):
    """A MeshHolder mesh value naming a node of a model file."""
    m = {"model": "models/" + path}
    if node:
        m["node"] = node
    return m


def vehicle_file(index):
    return "vehicles/%s.glb" % GARAGE_ORDER[index]


def wheel_radius(index):
    return make_models.VEHICLES[GARAGE_ORDER[index]]["r"]


def wheel_positions(index):
    """(node name, (x, y, z)) of each wheel, relative to the vehicle's origin."""
    v = make_models.VEHICLES[GARAGE_ORDER[index]]
    track = v["w"] / 2 - make_models.TRACK_INSET
    y = -VEHICLE_ORIGIN + v["r"]
    return [(n, (round(sx * track, 3), round(y, 3), z)) for n, sx, z in
            (("WheelFL", -1, make_models.AXLE), ("WheelFR", 1, make_models.AXLE),
             ("WheelRL", -1, -make_models.AXLE), ("WheelRR", 1, -make_models.AXLE))]


def body_boxes(index):
    """Boxes fitted to a vehicle's body, relative to its origin: the lower body from bumper to
    bumper below the beltline, and the cabin on top of it. ((centre), (size)) each."""
    v = make_models.VEHICLES[GARAGE_ORDER[index]]
    w, h, r = v["w"], v["h"], v["r"]
    y0 = -VEHICLE_ORIGIN + r * 0.55      # the body's underside
    y1 = y0 + h                          # the beltline
    y2 = y1 + v["ch"]                    # the roof
    bumper = 0.11                        # how far the bumpers stand out of the nose and tail
    zf = make_models.AXLE + r + v["fo"] + bumper
    zr = -make_models.AXLE - r - v["ro"] - bumper
    cf, cr = v["cf"], (-0.55 if v["style"] == "pickup" else v["cr"])
    cw = w - 0.16

    def box(x, y, z):
        return (tuple(round((a + b) / 2, 3) for a, b in (x, y, z)), tuple(round(b - a, 3) for a, b in (x, y, z)))
    return [box((-w / 2, w / 2), (y0, y1), (zr, zf)), box((-cw / 2, cw / 2), (y1, y2), (cr, cf))]
