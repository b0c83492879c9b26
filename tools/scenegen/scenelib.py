"""Small helpers for writing the game's scene files (docs/scene-format.md) from Python.

A generator script builds a Scene out of Obj nodes and writes it as JSON into scenes/.
References are scene paths: pass an Obj where a field wants an object or component
reference and it is written as the object's path. Only the standard library is used.

    s = Scene("Garage")
    cam = s.root("Main Camera", tag="MainCamera", pos=(0, 2, -8)).add("Camera")
    ui = canvas(s, "Canvas")
    label(ui, "Coins", "0", pos=(500, 320), size=(240, 60))
    s.write()                      # scenes/garage.json
"""

import json
import math
import os
import re

# Where the generators write: scenes/, or the folder in GS_SCENES_DIR (make_scenes.py --out).
SCENES_DIR = os.environ.get("GS_SCENES_DIR") or os.path.join(os.path.dirname(__file__), "..", "..", "scenes")


class Obj:
    def __init__(self, name, parent=None, tag=None, active=True, pos=None, rot=None, scale=None):
        if "/" in name or not name:
            raise ValueError("bad object name: %r" % name)
        self.name = name
        self.parent = parent
        self.tag = tag
        self.active = active
        self.pos = pos
        self.rot = rot
        self.scale = scale
        self.survives = False
        self.components = []
        self.children = []

    @property
    def path(self):
        return self.name if self.parent is None else self.parent.path + "/" + self.name

    def child(self, name, **kw):
        c = Obj(name, parent=self, **kw)
        self.children.append(c)
        return c

    def add(self, type_name, enabled=True, **fields):
        """Adds a component; returns self so calls chain."""
        comp = {"type": type_name}
        if not enabled:
            comp["enabled"] = False
        if fields:
            comp["fields"] = fields
        self.components.append(comp)
        return self

    def find(self, path):
        cur = self
        for part in path.split("/"):
            cur = next(c for c in cur.children if c.name == part)
        return cur

    def to_json(self):
        out = {"name": self.name}
        if self.tag:
            out["tag"] = self.tag
        if not self.active:
            out["active"] = False
        if self.pos is not None:
            out["position"] = list(self.pos)
        if self.rot is not None:
            out["rotation"] = list(self.rot)
        if self.scale is not None:
            out["scale"] = list(self.scale)
        if self.survives:
            out["survivesLoads"] = True
        if self.components:
            out["components"] = [_encode(c) for c in self.components]
        if self.children:
            out["children"] = [c.to_json() for c in self.children]
        return out


def _encode(value):
    if isinstance(value, Obj):
        return value.path
    if isinstance(value, dict):
        return {k: _encode(v) for k, v in value.items()}
    if isinstance(value, (list, tuple)):
        return [_encode(v) for v in value]
    return value


class Scene:
    def __init__(self, name):
        self.name = name
        self.objects = []
        self.templates = []

    def root(self, name, **kw):
        o = Obj(name, **kw)
        self.objects.append(o)
        return o

    def template(self, name, **kw):
        """Templates live under the reserved root "Templates" (inactive, copied at run time)."""
        if not self.templates:
            self._templates_root = Obj("Templates")
        o = Obj(name, parent=self._templates_root, **kw)
        self.templates.append(o)
        return o

    def to_json(self):
        out = {"format": 1, "name": self.name, "objects": [o.to_json() for o in self.objects]}
        if self.templates:
            out["templates"] = [t.to_json() for t in self.templates]
        return out

    def file_name(self):
        return re.sub(r"[^a-z0-9]+", "_", self.name.lower()).strip("_") + ".json"

    def write(self, path=None):
        path = path or os.path.join(SCENES_DIR, self.file_name())
        with open(path, "w") as f:
            json.dump(self.to_json(), f, indent=1)
            f.write("\n")
        return path


def bind(target, operation, argument=None, component=None):
    """A wired call for a button's onClick or an animation event."""
    b = {"target": target, "operation": operation}
    if component:
        b["component"] = component
    if argument is not None:
        b["argument"] = argument
    return b


# --- Interface -------------------------------------------------------------------------------

import ui_style as style  # noqa: E402


def canvas(scene, name="Canvas", resolution=(1280, 720), active=True):
    # Match the reference's short side: the layout then fits the picture whichever way the
    # screen is turned (a portrait layout on a landscape screen shrinks into the middle).
    match = 0 if resolution[0] >= resolution[1] else 1
    return scene.root(name, active=active).add("Canvas", referenceResolution=list(resolution),
                                               matchWidthOrHeight=match)


def rect(obj, pos=(0, 0), size=(100, 100), anchor=(0.5, 0.5)):
    return obj.add("UiRect", anchorMin=list(anchor), anchorMax=list(anchor),
                   anchoredPosition=list(pos), sizeDelta=list(size))


# TextLabel alignments, as the engine numbers them.
UPPER_LEFT, MIDDLE_LEFT, MIDDLE_CENTER, MIDDLE_RIGHT = 0, 3, 4, 5


def label(parent, name, text, pos=(0, 0), size=(300, 60), font_size=32, color=style.INK,
          align=MIDDLE_CENTER, font=None, **kw):
    o = parent.child(name, **kw)
    rect(o, pos, size)
    fields = dict(text=text, fontSize=font_size, color=color)
    if align is not None:
        fields["alignment"] = align
    if font:
        fields["font"] = font
    o.add("TextLabel", **fields)
    return o


def title(parent, name, text, pos=(0, 0), size=(800, 110), font_size=style.TITLE, color=style.GOLD, **kw):
    """A heading in the display face."""
    return label(parent, name, text, pos=pos, size=size, font_size=font_size, color=color,
                 font=style.TITLE_FONT, **kw)


def icon(parent, name, glyph, pos=(0, 0), size=48, color=style.INK, **kw):
    """An icon of the icon font (platform/gl/icon_font.h) in a square box."""
    return label(parent, name, glyph, pos=pos, size=(size, size), font_size=int(size * 0.8), color=color,
                 font=style.ICON_FONT, **kw)


def image(parent, name, pos=(0, 0), size=(100, 100), color="#ffffff", fill=1.0, **kw):
    o = parent.child(name, **kw)
    rect(o, pos, size)
    o.add("Image", color=color, fillAmount=fill)
    return o


def panel(parent, name, color=style.SCRIM, size=None, **kw):
    """A panel over its parent; without a size it stretches over the whole parent (the whole
    screen under a canvas), whichever way the screen is turned."""
    if size is not None:
        return image(parent, name, size=size, color=color, **kw)
    o = parent.child(name, **kw)
    o.add("UiRect", anchorMin=[0, 0], anchorMax=[1, 1], anchoredPosition=[0, 0], sizeDelta=[0, 0])
    o.add("Image", color=color, fillAmount=1.0)
    return o


def button(parent, name, text=None, pos=(0, 0), size=(240, style.BUTTON_H), on_click=(), color=style.BLUE,
           interactable=True, glyph=None, font_size=None, **kw):
    """A button with a caption, an icon, or an icon before its caption."""
    o = image(parent, name, pos, size, color, **kw)
    o.add("Button", interactable=interactable, onClick=list(on_click))
    w, h = size
    fs = font_size or min(28, int(h * 0.42))
    if glyph is not None and text is None:
        icon(o, "Icon", glyph, size=int(min(w, h) * 0.7))
    elif glyph is not None:
        g = int(h * 0.55)
        icon(o, "Icon", glyph, pos=(-w / 2 + style.S + g / 2, 0), size=g)
        label(o, "Text", text, pos=(g / 2 + style.XS / 2, 0), size=(w - g - style.S * 2 - style.XS, h),
              font_size=fs)
    elif text is not None:
        label(o, "Text", text, size=(w - style.S, h), font_size=fs)
    return o


def coin_amount(parent, name, pos, width=220, height=56, text="0", font_size=30, backing=style.PANEL_SOFT):
    """A coin icon and an amount on a small backing; returns the amount's label."""
    box = image(parent, name, pos=pos, size=(width, height), color=backing)
    box.components[-1]["fields"]["raycastTarget"] = False
    g = int(height * 0.72)
    icon(box, "Icon", "coin", pos=(-width / 2 + style.S / 2 + g / 2 + 4, 0), size=g, color=style.GOLD)
    return label(box, "Amount", text, pos=(g / 2 + 6, 0), size=(width - g - style.S * 2, height),
                 font_size=font_size, color=style.GOLD, align=MIDDLE_LEFT)


def choice(owner, options, store_key=None, values=None, chosen=0, shown_by=None):
    """Marks the option buttons as one choice: the one in force draws marked (ChoiceGroup)."""
    fields = dict(options=list(options), chosen=chosen)
    if store_key:
        fields.update(storeKey=store_key, values=list(values))
    if shown_by is not None:
        fields["shownBy"] = shown_by
    owner.add("ChoiceGroup", **fields)
    return owner


def _rect_fields(obj):
    for c in obj.components:
        if c["type"] == "UiRect":
            return c.setdefault("fields", {})
    return None


def edge_anchor(obj, ref=(1280, 720), safe=False):
    """Anchors an element laid out on the reference screen to the edges it sits near (within the
    middle band it keeps to the centre), so on a wider or narrower screen it stays at its edge.
    On the reference screen it is where it was."""
    f = _rect_fields(obj)
    if f is None or f.get("anchorMin") != [0.5, 0.5] or f.get("anchorMax") != [0.5, 0.5]:
        return obj
    pos = list(f.get("anchoredPosition", [0, 0]))
    anchor = [0.5, 0.5]
    for axis, band in ((0, 0.15), (1, 0.14)):
        if pos[axis] < -ref[axis] * band:
            anchor[axis], pos[axis] = 0, pos[axis] + ref[axis] / 2
        elif pos[axis] > ref[axis] * band:
            anchor[axis], pos[axis] = 1, pos[axis] - ref[axis] / 2
    f.update(anchorMin=list(anchor), anchorMax=list(anchor), anchoredPosition=[round(pos[0], 3), round(pos[1], 3)])
    if safe:
        f["safeArea"] = True
    return obj


def edge_anchored(container, ref=(1280, 720), safe=True):
    """Stretches a HUD container over its parent (the screen's safe area with `safe`) and
    anchors its elements to the edges they sit near; a full-screen group inside is stretched
    the same way and its own elements anchored."""
    f = _rect_fields(container)
    if f is None:
        f = container.add("UiRect").components[-1].setdefault("fields", {})
    f.update(anchorMin=[0, 0], anchorMax=[1, 1], anchoredPosition=[0, 0], sizeDelta=[0, 0])
    if safe:
        f["safeArea"] = True
    for c in container.children:
        cf = _rect_fields(c)
        if cf is None:
            continue
        if cf.get("sizeDelta") == list(ref) and cf.get("anchoredPosition", [0, 0]) == [0, 0]:
            edge_anchored(c, ref, safe=False)
        else:
            edge_anchor(c, ref)
    return container


def no_raycast(obj):
    """The object's image lets pointer presses through."""
    for c in obj.components:
        if c["type"] == "Image":
            c.setdefault("fields", {})["raycastTarget"] = False
    return obj


# --- World -----------------------------------------------------------------------------------

# The soft shadow under cars and people: a "blob" mesh drawn with this material.
SHADOW = {"name": "BlobShadow", "shader": "Transparent", "color": [0, 0, 0, 0.5]}


def blob_shadow(parent, size=(2.2, 4.6), y=0.03, name="Shadow"):
    o = parent.child(name, pos=(0, y, 0), scale=(size[0], 1, size[1]))
    o.add("MeshHolder", mesh="blob").add("MeshRenderer", materials=[SHADOW])
    return o


class GroundLook:
    """How a scene's grass is drawn: its colour, and where its texture's tiles start and how
    big they are (metres), so a patch laid on it can take the same texture in the same place."""

    def __init__(self, colour, x0, z0, tile_x, tile_z, y):
        self.colour, self.x0, self.z0, self.tile_x, self.tile_z, self.y = colour, x0, z0, tile_x, tile_z, y

    def material(self, x0, z0, sx, sz):
        """The grass material for a patch whose mesh's uv 0..1 spans sx by sz metres from (x0, z0)."""
        # "Grass", not "grass": the same picture made again under its own name, so the patches
        # form a batch of their own. In the ground's batch their nearness to the camera would
        # bring the whole ground forward in the near-to-far drawing order, and every pixel of
        # it under the roads and buildings would be shaded too (4 ms a campaign frame on the
        # software rasteriser); kept apart, the ground is drawn after what stands on it.
        return material(self.colour, texture="Grass", scale=[_r(sx / self.tile_x), _r(sz / self.tile_z)],
                        offset=[round(((x0 - self.x0) / self.tile_x) % 1, 4), round(((z0 - self.z0) / self.tile_z) % 1, 4)])


# Where shadows fall on the ground, and how far for each metre of height: the scenes' sun,
# turned 50 degrees down and -30 about the vertical, lights the world from the south-east.
SUN_PITCH, SUN_YAW = 50, -30
SHADOW_FALL = (round(math.sin(math.radians(SUN_YAW)), 4), round(math.cos(math.radians(SUN_YAW)), 4))
SHADOW_PER_METRE = round(1 / math.tan(math.radians(SUN_PITCH)), 4)
SOFT_SHADOW = "models/ground/soft_shadow.glb"


def ground_shadow(parent, name, ground, x, z, width, depth, height, reach=0.6, pad=1.5, shape="Box"):
    """A soft shadow on the grass under something standing at (x, z) on a width x depth
    footprint (along x and z), `height` tall: the grass itself, darkened towards the middle
    (ground/soft_shadow.glb), stretched away from the sun by `reach` of the shadow's true
    length. Drawn as part of the ground (the same texture), so it joins the ground's batch."""
    fx, fz = SHADOW_FALL
    throw = height * SHADOW_PER_METRE * reach
    sx, sz = width + 2 * pad + abs(fx * throw), depth + 2 * pad + abs(fz * throw)
    cx, cz = x + fx * throw / 2, z + fz * throw / 2
    o = parent.child(name, pos=(_r(cx), ground.y, _r(cz)), scale=(_r(sx), 1, _r(sz)))
    o.add("MeshHolder", mesh={"model": SOFT_SHADOW, "node": shape})
    o.add("MeshRenderer", materials=[ground.material(cx - sx / 2, cz - sz / 2, sx, sz)])
    return o


def material(color, **kw):
    m = {"color": color}
    m.update(kw)
    return m


def block(parent_or_scene, name, pos, size, color="#808080", collider=True, mesh="box", **kw):
    """A visible box with an optional box collider (ground, walls, roads, props)."""
    if isinstance(parent_or_scene, Scene):
        o = parent_or_scene.root(name, pos=pos, scale=size, **kw)
    else:
        o = parent_or_scene.child(name, pos=pos, scale=size, **kw)
    o.add("MeshHolder", mesh=mesh).add("MeshRenderer", materials=[material(color)])
    if collider:
        o.add("BoxCollider")
    return o


def tyre_templates(scene, rate=30, lifetime=1.2, size=0.7, particles=60, mark_time=6, mark_width=0.22,
                   mark_step=None, smoke_colour="#e0e0e0a0"):
    """The templates a car copies under each wheel: "TyreSmoke" (grey puffs while a tyre slides)
    and "SkidMark" (the dark trail it leaves on the road). Returns both."""
    smoke = scene.template("TyreSmoke")
    smoke.add("ParticleEmitter", playOnStart=False, rate=rate, lifetime=lifetime, startSpeed=0.6, startSize=size,
              startColor=smoke_colour, maxParticles=particles)
    skid = scene.template("SkidMark")
    fields = dict(emitting=False, time=mark_time, width=mark_width, color="#101010c0")
    if mark_step:
        fields["minVertexDistance"] = mark_step
    skid.add("Trail", **fields)
    return smoke, skid


def trigger(parent, name, pos, size, tag):
    o = parent.child(name, tag=tag, pos=pos)
    o.add("BoxCollider", isTrigger=True, size=list(size))
    return o


# --- Paths, roads and animation ----------------------------------------------------------------


def yaw_of(dx, dz):
    """Heading in degrees of a direction on the ground: 0 faces +z, 90 faces +x."""
    return math.degrees(math.atan2(dx, dz))


def waypoints(parent, name, points, y=0.0, **kw):
    """An object whose children, in order, are the given (x, z) points: "P00", "P01", ..."""
    o = parent.child(name, **kw)
    for i, (x, z) in enumerate(points):
        o.child("P%02d" % i, pos=(_r(x), y, _r(z)))
    return o


def road(parent, name, points, width=12.0, color="#3a3a40", thickness=0.2, top=0.02, texture=None, tile=10.0):
    """A drivable road along (x, z) points. What the wheels meet: one box collider per stretch,
    lengthened by the width so stretches overlap at the bends. What is seen: one surface over
    them ("Surface", see road_surface), so the lane lines and kerbs run on round every bend.
    With a texture (lanes across u, along v) it repeats every `tile` metres along the road."""
    o = parent.child(name)
    for i in range(len(points) - 1):
        (x0, z0), (x1, z1) = points[i], points[i + 1]
        length = math.hypot(x1 - x0, z1 - z0)
        o.child("S%02d" % i, pos=(_r((x0 + x1) / 2), top - thickness / 2, _r((z0 + z1) / 2)),
                rot=(0, _r(yaw_of(x1 - x0, z1 - z0)), 0),
                scale=(width, thickness, _r(length + width))).add("BoxCollider")
    surface = o.child("Surface", pos=(0, top, 0))
    surface.add("MeshHolder", mesh=road_surface(points, width, tile, extend=width / 2))
    surface.add("MeshRenderer", materials=[material(color, texture=texture) if texture else material(color)])
    return o


# --- Road surfaces: flat meshes in the scene file ---------------------------------------------
#
# u runs across the road (0 on its left, 1 on its right, seen along it), v along it in tiles.

def _flat_mesh(name, verts, tris):
    """A mesh written as data: verts are (x, z, u, v) on the ground, tris index them; every
    triangle is turned to face up."""
    out = []
    for a, b, c in tris:
        (ax, az), (bx, bz), (cx, cz) = verts[a][:2], verts[b][:2], verts[c][:2]
        # Up-facing: cross(b - a, c - a) has a positive y.
        out += [a, b, c] if (bz - az) * (cx - ax) - (bx - ax) * (cz - az) > 0 else [a, c, b]
    return {"name": name,
            "positions": [[_r(x), 0, _r(z)] for x, z, _, _ in verts],
            "normals": [[0, 1, 0]] * len(verts),
            "uvs": [[_r(u), round(v, 4)] for _, _, u, v in verts],
            "indices": out}


def ribbon_loop(points, width, tile, name="ring"):
    """A closed band of `width` round a smooth loop of points: one surface with no seams, v the
    distance along the middle (made a whole number of tiles round the loop)."""
    n = len(points)
    total = sum(math.hypot(points[(i + 1) % n][0] - p[0], points[(i + 1) % n][1] - p[1]) for i, p in enumerate(points))
    per = total / max(1, round(total / tile))
    verts, tris, s = [], [], 0.0
    for i in range(n + 1):
        (x0, z0), (x1, z1), (x2, z2) = points[(i - 1) % n], points[i % n], points[(i + 1) % n]
        a = math.hypot(x1 - x0, z1 - z0) or 1
        b = math.hypot(x2 - x1, z2 - z1) or 1
        # Right of the way round on the ground is (dz, -dx); the mitre keeps the width true.
        nx, nz = (z1 - z0) / a + (z2 - z1) / b, -(x1 - x0) / a - (x2 - x1) / b
        k = math.hypot(nx, nz) or 1
        nx, nz = nx / k, nz / k
        mitre = (width / 2) / max(0.5, nx * (z2 - z1) / b - nz * (x2 - x1) / b)
        verts += [(x1 - nx * mitre, z1 - nz * mitre, 0, s / per), (x1 + nx * mitre, z1 + nz * mitre, 1, s / per)]
        if i:
            j = 2 * i
            tris += [(j - 2, j - 1, j + 1), (j - 2, j + 1, j)]
        s += b
    return _flat_mesh(name, verts, tris)


def road_surface(points, width, tile, extend=0.0, piece=20.0, arc_step=15.0, name="road"):
    """The seen surface of a road along an open polyline, `extend` metres past both ends. Each
    stretch is textured along itself; at a bend the outside is rounded (a fan round the bend's
    point, the road's edges and kerbs following it) and the inside meets at the mitre. Long
    stretches are cut into pieces of at most `piece` metres, so fog worked out per vertex
    follows the distance."""
    h = width / 2
    n = len(points)
    dirs = []
    for (x0, z0), (x1, z1) in zip(points, points[1:]):
        length = math.hypot(x1 - x0, z1 - z0)
        dirs.append(((x1 - x0) / length, (z1 - z0) / length, length))
    verts, tris = [], []

    def vert(x, z, u, v):
        verts.append((x, z, u, v))
        return len(verts) - 1

    # How far each stretch's inner edge stops short of its bend (and starts after it): the mitre.
    def turn_at(i):  # the bend at points[i], 0 < i < n - 1: (signed turn in radians)
        ax, az, _ = dirs[i - 1]
        bx, bz, _ = dirs[i]
        return math.atan2(ax * bz - az * bx, ax * bx + az * bz)

    s0 = extend  # the texture starts where the road does, `extend` before its first point
    for i, (dx, dz, length) in enumerate(dirs):
        rx, rz = dz, -dx  # right of the way along
        (x0, z0) = points[i]
        start, end = (-extend if i == 0 else 0.0), (length + extend if i == len(dirs) - 1 else length)
        # Along-distance of each edge's ends: the inner side of a bend stops at the mitre.
        left = [start, end]
        right = [start, end]
        for k, at in ((0, i), (1, i + 1)):
            if 0 < at < n - 1:
                t = turn_at(at)
                cut = h * math.tan(abs(t) / 2) * (1 if k == 0 else -1)
                # A left turn (t > 0 seen from above, x east, z north) has its inside on the left.
                inner = left if t > 0 else right
                inner[k] += cut
        cuts = max(1, int(math.ceil((end - start) / piece)))
        rows = []
        for c in range(cuts + 1):
            f = c / cuts
            sm = start + (end - start) * f
            sl = left[0] + (left[1] - left[0]) * f
            sr = right[0] + (right[1] - right[0]) * f
            rows.append((vert(x0 + dx * sl - rx * h, z0 + dz * sl - rz * h, 0, (s0 + sl) / tile),
                         vert(x0 + dx * sm, z0 + dz * sm, 0.5, (s0 + sm) / tile),
                         vert(x0 + dx * sr + rx * h, z0 + dz * sr + rz * h, 1, (s0 + sr) / tile)))
        for (l0, m0, r0), (l1, m1, r1) in zip(rows, rows[1:]):
            tris += [(l0, m0, m1), (l0, m1, l1), (m0, r0, r1), (m0, r1, m1)]
        # The outside of the bend at the stretch's end: a fan round the bend's point.
        if i + 1 < n - 1:
            t = turn_at(i + 1)
            bx, bz, _ = dirs[i + 1]
            px, pz = points[i + 1]
            side = 1 if t > 0 else -1  # the outside: right of a left turn
            u = 1 if side > 0 else 0
            v = (s0 + length) / tile
            centre = vert(px, pz, 0.5, v)
            a0 = math.atan2(rx * side, rz * side)
            a1 = math.atan2(bz * side, -bx * side)
            sweep = math.atan2(math.sin(a1 - a0), math.cos(a1 - a0))
            steps = max(1, int(math.ceil(abs(math.degrees(sweep)) / arc_step)))
            arc = [vert(px + h * math.sin(a0 + sweep * k / steps), pz + h * math.cos(a0 + sweep * k / steps), u, v)
                   for k in range(steps + 1)]
            tris += [(centre, p, q) for p, q in zip(arc, arc[1:])]
        s0 += length
    return _flat_mesh(name, verts, tris)


def distance_to_path(x, z, points):
    """Shortest distance on the ground from (x, z) to the polyline through `points`."""
    best = float("inf")
    for (x0, z0), (x1, z1) in zip(points, points[1:]):
        dx, dz = x1 - x0, z1 - z0
        l2 = dx * dx + dz * dz
        t = 0.0 if l2 == 0 else max(0.0, min(1.0, ((x - x0) * dx + (z - z0) * dz) / l2))
        best = min(best, math.hypot(x0 + dx * t - x, z0 + dz * t - z))
    return best


def along_path(points, s):
    """(x, z, yaw) at distance s along the polyline."""
    for (x0, z0), (x1, z1) in zip(points, points[1:]):
        length = math.hypot(x1 - x0, z1 - z0)
        if s <= length or (x1, z1) == points[-1]:
            t = 0.0 if length == 0 else min(s / length, 1.0)
            return x0 + (x1 - x0) * t, z0 + (z1 - z0) * t, yaw_of(x1 - x0, z1 - z0)
        s -= length
    x, z = points[-1]
    return x, z, 0.0


def path_length(points):
    return sum(math.hypot(x1 - x0, z1 - z0) for (x0, z0), (x1, z1) in zip(points, points[1:]))


def clip(name, length, events=(), tracks=(), loop=False):
    """An animation clip written inline (joins the clip library under its name)."""
    out = {"name": name, "length": length}
    if loop:
        out["loop"] = True
    if events:
        out["events"] = list(events)
    if tracks:
        out["tracks"] = list(tracks)
    return out


def event(time, function, parameter=None):
    e = {"time": time, "function": function}
    if parameter is not None:
        e["parameter"] = parameter
    return e


def track(path, prop, keys):
    """A property track; keys are (time, value) or (time, value, in, out) tuples."""
    return {"path": path, "property": prop, "curve": [list(k) for k in keys]}


def sound(obj, clip_name, length=None, **fields):
    """An AudioSource playing a clip by name (with its length, when it matters)."""
    obj.add("AudioSource", clip=clip_name if length is None else {"name": clip_name, "length": length},
            **fields)
    return obj


def _r(v):
    return round(v, 3)


def rounded(points, radius=12.0, step_deg=10.0):
    """The polyline with every corner replaced by an arc of `radius` (smaller where the
    stretches are short), sampled every `step_deg` degrees: a path a car can follow."""
    if len(points) < 3:
        return list(points)
    out = [points[0]]
    for i in range(1, len(points) - 1):
        (x0, z0), (x1, z1), (x2, z2) = points[i - 1], points[i], points[i + 1]
        a = math.atan2(x1 - x0, z1 - z0)
        b = math.atan2(x2 - x1, z2 - z1)
        turn = math.atan2(math.sin(b - a), math.cos(b - a))
        if abs(turn) < 1e-3:
            out.append(points[i])
            continue
        l0, l1 = math.hypot(x1 - x0, z1 - z0), math.hypot(x2 - x1, z2 - z1)
        r = min(radius, 0.45 * min(l0, l1) / math.tan(abs(turn) / 2))
        t = r * math.tan(abs(turn) / 2)  # from the corner back to where the arc starts
        sx, sz = x1 - (x1 - x0) / l0 * t, z1 - (z1 - z0) / l0 * t
        # Centre of the arc: to the side the path turns to.
        side = 1 if turn > 0 else -1
        nx, nz = (z1 - z0) / l0 * side, -(x1 - x0) / l0 * side
        cx, cz = sx + nx * r, sz + nz * r
        steps = max(2, int(math.ceil(math.degrees(abs(turn)) / step_deg)))
        start = math.atan2(sx - cx, sz - cz)
        for k in range(steps + 1):
            ang = start + (turn * k / steps)
            out.append((round(cx + r * math.sin(ang), 3), round(cz + r * math.cos(ang), 3)))
    out.append(points[-1])
    return out
