"""A small glTF 2.0 binary (.glb) writer and a low-poly mesh builder, standard library only.

Models are authored in the game's frame (x right, y up, z forward; a face's outward normal is
cross(b - a, c - a)) and written in glTF's (right-handed): x is mirrored and every triangle's
winding reversed, so any glTF tool sees them the right way round and the game's loader, which
mirrors back, gets them as authored.

    m = Mesh()
    m.box((0, 0.5, 0), (1, 1, 1), "#d03030")
    write_glb("assets/models/crate.glb", [Node("Crate", parts=[(m, 0)])], [Material("Paint")])
"""

import json
import math
import struct


def rgb(colour):
    """'#rrggbb' (or a tuple of 0..1 floats) as a tuple of 0..1 floats."""
    if isinstance(colour, str):
        return tuple(int(colour[i:i + 2], 16) / 255.0 for i in (1, 3, 5))
    return tuple(colour[:3])


def shade(colour, k):
    r, g, b = rgb(colour)
    return (min(1.0, r * k), min(1.0, g * k), min(1.0, b * k))


def _sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def _cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def _dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def _norm(a):
    n = math.sqrt(_dot(a, a))
    return (a[0] / n, a[1] / n, a[2] / n) if n > 1e-12 else (0.0, 1.0, 0.0)


class Mesh:
    """Flat-shaded triangles with a colour per face."""

    def __init__(self):
        self.positions, self.normals, self.colours, self.uvs, self.indices = [], [], [], [], []

    def empty(self):
        return not self.indices

    def poly(self, pts, colour, outward=None, uvs=None):
        """A convex polygon (3+ points, in order round its edge). With `outward` given, the
        winding is turned so that the face looks that way."""
        n = _norm(_cross(_sub(pts[1], pts[0]), _sub(pts[2], pts[0])))
        if outward is not None and _dot(n, outward) < 0:
            pts = list(reversed(pts))
            uvs = list(reversed(uvs)) if uvs else None
            n = (-n[0], -n[1], -n[2])
        c = rgb(colour)
        base = len(self.positions)
        for i, p in enumerate(pts):
            self.positions.append(tuple(float(v) for v in p))
            self.normals.append(n)
            self.colours.append(c)
            self.uvs.append(uvs[i] if uvs else (0.0, 0.0))
        for i in range(1, len(pts) - 1):
            self.indices += [base, base + i, base + i + 1]

    def hull(self, faces, centre, colour):
        """Faces (point lists) of a convex solid, each turned away from `centre`."""
        for f in faces:
            cols = colour if isinstance(colour, str) or isinstance(colour, tuple) else colour
            mid = tuple(sum(p[k] for p in f) / len(f) for k in range(3))
            self.poly(f, cols, _sub(mid, centre))

    def prism(self, profile, axis, a0, a1, colour, cap_colour=None, side_colours=None):
        """A convex 2-D profile swept along an axis ('x' or 'z') from a0 to a1. For 'z' the
        profile is (x, y) points; for 'x' it is (z, y) points."""
        def at(p, a):
            return (a, p[1], p[0]) if axis == "x" else (p[0], p[1], a)
        cx = sum(p[0] for p in profile) / len(profile)
        cy = sum(p[1] for p in profile) / len(profile)
        centre = at((cx, cy), (a0 + a1) / 2)
        n = len(profile)
        for i in range(n):
            p, q = profile[i], profile[(i + 1) % n]
            f = [at(p, a0), at(q, a0), at(q, a1), at(p, a1)]
            mid = tuple(sum(v[k] for v in f) / 4 for k in range(3))
            c = side_colours[i] if side_colours else colour
            self.poly(f, c, _sub(mid, centre))
        for a in (a0, a1):
            f = [at(p, a) for p in profile]
            mid = tuple(sum(v[k] for v in f) / n for k in range(3))
            self.poly(f, cap_colour or colour, _sub(mid, centre))

    def box(self, centre, size, colour, top=None):
        x, y, z = centre
        w, h, d = size[0] / 2, size[1] / 2, size[2] / 2
        c = [(x + sx * w, y + sy * h, z + sz * d) for sx in (-1, 1) for sy in (-1, 1) for sz in (-1, 1)]
        faces = [[c[0], c[1], c[3], c[2]], [c[4], c[5], c[7], c[6]], [c[0], c[1], c[5], c[4]],
                 [c[2], c[3], c[7], c[6]], [c[0], c[2], c[6], c[4]], [c[1], c[3], c[7], c[5]]]
        for i, f in enumerate(faces):
            mid = tuple(sum(p[k] for p in f) / 4 for k in range(3))
            col = top if (top and i == 3) else colour
            self.poly(f, col, _sub(mid, centre))

    def tapered(self, y0, y1, bottom, top, colour, top_colour=None):
        """A box whose bottom rectangle (x0, x1, z0, z1) at y0 and top rectangle at y1 differ:
        cabins with raked windscreens, roofs, tree trunks."""
        bx0, bx1, bz0, bz1 = bottom
        tx0, tx1, tz0, tz1 = top
        b = [(bx0, y0, bz0), (bx1, y0, bz0), (bx1, y0, bz1), (bx0, y0, bz1)]
        t = [(tx0, y1, tz0), (tx1, y1, tz0), (tx1, y1, tz1), (tx0, y1, tz1)]
        centre = ((bx0 + bx1 + tx0 + tx1) / 4, (y0 + y1) / 2, (bz0 + bz1 + tz0 + tz1) / 4)
        self.poly(b, colour, (0, -1, 0))
        self.poly(t, top_colour or colour, (0, 1, 0))
        for i in range(4):
            f = [b[i], b[(i + 1) % 4], t[(i + 1) % 4], t[i]]
            mid = tuple(sum(p[k] for p in f) / 4 for k in range(3))
            self.poly(f, colour, _sub(mid, centre))

    def cylinder(self, centre, radius, height, colour, segments=10, axis="y", top=None, radius_top=None):
        """A faceted cylinder (or cone frustum) along y (or x)."""
        cx, cy, cz = centre
        rt = radius if radius_top is None else radius_top

        def pt(ang, r, h):
            a, b = math.cos(ang) * r, math.sin(ang) * r
            return (cx + h, cy + a, cz + b) if axis == "x" else (cx + a, cy + h, cz + b)
        h0, h1 = -height / 2, height / 2
        ring0 = [pt(2 * math.pi * i / segments, radius, h0) for i in range(segments)]
        ring1 = [pt(2 * math.pi * i / segments, rt, h1) for i in range(segments)]
        for i in range(segments):
            j = (i + 1) % segments
            f = [ring0[i], ring0[j], ring1[j], ring1[i]]
            mid = tuple(sum(p[k] for p in f) / 4 for k in range(3))
            self.poly(f, colour, _sub(mid, centre))
        if rt > 1e-4:
            self.poly(ring1, top or colour, (1, 0, 0) if axis == "x" else (0, 1, 0))
        self.poly(ring0, colour, (-1, 0, 0) if axis == "x" else (0, -1, 0))

    def cone(self, centre, radius, height, colour, segments=8):
        """A cone standing on its base, centre at the base."""
        cx, cy, cz = centre
        apex = (cx, cy + height, cz)
        ring = [(cx + math.cos(2 * math.pi * i / segments) * radius, cy,
                 cz + math.sin(2 * math.pi * i / segments) * radius) for i in range(segments)]
        mid = (cx, cy + height / 3, cz)
        for i in range(segments):
            f = [ring[i], ring[(i + 1) % segments], apex]
            m = tuple(sum(p[k] for p in f) / 3 for k in range(3))
            self.poly(f, colour, _sub(m, mid))
        self.poly(ring, shade(colour, 0.7), (0, -1, 0))

    def sphere(self, centre, radius, colour, segments=8, rings=5, squash=1.0):
        """A faceted ball (icosphere-like look from a uv sphere with few facets)."""
        cx, cy, cz = centre

        def pt(i, j):
            th = math.pi * j / rings
            ph = 2 * math.pi * i / segments
            return (cx + radius * math.sin(th) * math.cos(ph), cy + radius * squash * math.cos(th),
                    cz + radius * math.sin(th) * math.sin(ph))
        for j in range(rings):
            for i in range(segments):
                a, b, c, d = pt(i, j), pt(i + 1, j), pt(i + 1, j + 1), pt(i, j + 1)
                f = [a, b, c] if j == rings - 1 else ([a, c, d] if j == 0 else [a, b, c, d])
                mid = tuple(sum(p[k] for p in f) / len(f) for k in range(3))
                self.poly(f, colour, _sub(mid, centre))

    def extend(self, other, offset=(0, 0, 0)):
        base = len(self.positions)
        self.positions += [(p[0] + offset[0], p[1] + offset[1], p[2] + offset[2]) for p in other.positions]
        self.normals += other.normals
        self.colours += other.colours
        self.uvs += other.uvs
        self.indices += [i + base for i in other.indices]


class Material:
    def __init__(self, name, colour=(1, 1, 1), emissive=None, unlit=False, blend=False, alpha=1.0):
        self.name, self.colour, self.emissive, self.unlit, self.blend = name, rgb(colour), emissive, unlit, blend
        self.alpha = alpha

    def to_json(self):
        out = {"name": self.name, "pbrMetallicRoughness": {
            "baseColorFactor": list(self.colour) + [self.alpha], "metallicFactor": 0.0, "roughnessFactor": 0.8}}
        if self.emissive:
            out["emissiveFactor"] = list(rgb(self.emissive))
        if self.blend:
            out["alphaMode"] = "BLEND"
        if self.unlit:
            out["extensions"] = {"KHR_materials_unlit": {}}
        return out


class Node:
    def __init__(self, name, parts=(), translation=None, rotation=None, scale=None, children=()):
        self.name, self.parts = name, list(parts)  # parts: (Mesh, material index)
        self.translation, self.rotation, self.scale = translation, rotation, scale
        self.children = list(children)


def yaw_quat(deg):
    """A turn about y in the game's frame, as the game's (x, y, z, w)."""
    h = math.radians(deg) / 2
    return (0.0, math.sin(h), 0.0, math.cos(h))


def write_glb(path, roots, materials):
    bin_data = bytearray()
    views, accessors, meshes, nodes = [], [], [], []

    def add_view(data, target):
        while len(bin_data) % 4:
            bin_data.append(0)
        views.append({"buffer": 0, "byteOffset": len(bin_data), "byteLength": len(data), "target": target})
        bin_data.extend(data)
        return len(views) - 1

    def add_accessor(data, comp_type, count, kind, target, normalized=False, lo=None, hi=None):
        a = {"bufferView": add_view(data, target), "componentType": comp_type, "count": count, "type": kind}
        if normalized:
            a["normalized"] = True
        if lo is not None:
            a["min"], a["max"] = lo, hi
        accessors.append(a)
        return len(accessors) - 1

    def add_mesh(name, parts):
        prims = []
        for mesh, mat in parts:
            if mesh.empty():
                continue
            # Mirror x for glTF's right-handed frame.
            pos = [(-p[0], p[1], p[2]) for p in mesh.positions]
            nrm = [(-n[0], n[1], n[2]) for n in mesh.normals]
            lo = [min(p[k] for p in pos) for k in range(3)]
            hi = [max(p[k] for p in pos) for k in range(3)]
            n = len(pos)
            attrs = {
                "POSITION": add_accessor(struct.pack("<%df" % (3 * n), *[v for p in pos for v in p]), 5126, n,
                                         "VEC3", 34962, lo=lo, hi=hi),
                "NORMAL": add_accessor(struct.pack("<%df" % (3 * n), *[v for p in nrm for v in p]), 5126, n,
                                       "VEC3", 34962),
                "COLOR_0": add_accessor(bytes(int(round(max(0, min(1, c)) * 255)) for col in mesh.colours
                                              for c in (col[0], col[1], col[2], 1.0)), 5121, n, "VEC4", 34962,
                                        normalized=True),
            }
            if any(uv != (0.0, 0.0) for uv in mesh.uvs):
                attrs["TEXCOORD_0"] = add_accessor(struct.pack("<%df" % (2 * n), *[v for uv in mesh.uvs for v in uv]),
                                                   5126, n, "VEC2", 34962)
            idx = []
            for i in range(0, len(mesh.indices), 3):  # reversed winding
                a, b, c = mesh.indices[i:i + 3]
                idx += [a, c, b]
            if n < 65536:
                data, ctype = struct.pack("<%dH" % len(idx), *idx), 5123
            else:
                data, ctype = struct.pack("<%dI" % len(idx), *idx), 5125
            prims.append({"attributes": attrs, "indices": add_accessor(data, ctype, len(idx), "SCALAR", 34963),
                          "material": mat, "mode": 4})
        if not prims:
            return None
        meshes.append({"name": name, "primitives": prims})
        return len(meshes) - 1

    def add_node(node):
        out = {"name": node.name}
        m = add_mesh(node.name, node.parts)
        if m is not None:
            out["mesh"] = m
        if node.translation:
            t = node.translation
            out["translation"] = [-t[0], t[1], t[2]]
        if node.rotation:
            x, y, z, w = node.rotation
            out["rotation"] = [x, -y, -z, w]
        if node.scale:
            out["scale"] = list(node.scale)
        nodes.append(out)
        index = len(nodes) - 1
        kids = [add_node(c) for c in node.children]
        if kids:
            nodes[index]["children"] = kids
        return index

    top = [add_node(r) for r in roots]
    doc = {"asset": {"version": "2.0", "generator": "Gearshift tools/models"},
           "scene": 0, "scenes": [{"nodes": top}], "nodes": nodes, "meshes": meshes,
           "materials": [m.to_json() for m in materials], "accessors": accessors, "bufferViews": views,
           "buffers": [{"byteLength": len(bin_data)}]}
    if any(m.unlit for m in materials):
        doc["extensionsUsed"] = ["KHR_materials_unlit"]
    js = json.dumps(doc, separators=(",", ":")).encode()
    js += b" " * ((4 - len(js) % 4) % 4)
    while len(bin_data) % 4:
        bin_data.append(0)
    total = 12 + 8 + len(js) + 8 + len(bin_data)
    with open(path, "wb") as f:
        f.write(struct.pack("<III", 0x46546C67, 2, total))
        f.write(struct.pack("<II", len(js), 0x4E4F534A) + js)
        f.write(struct.pack("<II", len(bin_data), 0x004E4942) + bytes(bin_data))
