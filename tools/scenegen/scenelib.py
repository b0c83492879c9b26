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
import os
import re

SCENES_DIR = os.path.join(os.path.dirname(__file__), "..", "..", "scenes")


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

def canvas(scene, name="Canvas", resolution=(1280, 720), active=True):
    return scene.root(name, active=active).add("Canvas", referenceResolution=list(resolution))


def rect(obj, pos=(0, 0), size=(100, 100), anchor=(0.5, 0.5)):
    return obj.add("UiRect", anchorMin=list(anchor), anchorMax=list(anchor),
                   anchoredPosition=list(pos), sizeDelta=list(size))


def label(parent, name, text, pos=(0, 0), size=(300, 60), font_size=32, color="#ffffff", **kw):
    o = parent.child(name, **kw)
    rect(o, pos, size)
    o.add("TextLabel", text=text, fontSize=font_size, color=color)
    return o


def image(parent, name, pos=(0, 0), size=(100, 100), color="#ffffff", fill=1.0, **kw):
    o = parent.child(name, **kw)
    rect(o, pos, size)
    o.add("Image", color=color, fillAmount=fill)
    return o


def panel(parent, name, color="#000000c0", size=(1280, 720), **kw):
    return image(parent, name, size=size, color=color, **kw)


def button(parent, name, text=None, pos=(0, 0), size=(240, 80), on_click=(), color="#3060c0",
           interactable=True, **kw):
    o = image(parent, name, pos, size, color, **kw)
    o.add("Button", interactable=interactable, onClick=list(on_click))
    if text is not None:
        label(o, "Text", text, size=size, font_size=28)
    return o


# --- World -----------------------------------------------------------------------------------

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


def trigger(parent, name, pos, size, tag):
    o = parent.child(name, tag=tag, pos=pos)
    o.add("BoxCollider", isTrigger=True, size=list(size))
    return o
