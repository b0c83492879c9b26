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
