"""Reads the levels' data files (tools/scenegen/levels/*.toml) and checks them against a schema.

A level file is TOML (read with the standard library's tomllib). The generator that owns a kind
of level writes its schema: a dict of field name -> Field, where a field's type is one of the
checkers below, a nested schema (a TOML table), `tables(schema)` (an array of tables) or a
`Kinds` (an array of tables each naming its `kind`, checked against that kind's schema). Loading gives plain dicts with every optional field filled in with its default.

A file with a field the schema does not know, a required field missing, or a value of the wrong
kind is refused with a LevelDataError that names the file and the field; nothing is guessed, so
a misspelt field never passes silently.

    LEVEL = {"seed": Field(whole), "road": Field({"points": Field(points)})}
    level = load("levels/story-1.toml", LEVEL)
"""

import copy
import os
import re
import tomllib

LEVELS_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "levels")

REQUIRED = object()


class LevelDataError(ValueError):
    pass


class Field:
    def __init__(self, type_, default=REQUIRED):
        self.type = type_
        self.default = default


def fail(where, message):
    raise LevelDataError("%s: %s" % (where, message))


# --- Value checkers: each takes (value, where) and gives the value to use -----------------------

def number(v, where):
    if isinstance(v, bool) or not isinstance(v, (int, float)):
        fail(where, "wants a number, not %r" % (v,))
    return v  # an int stays an int: the scene file writes 8 and 8.0 differently


def whole(v, where):
    if isinstance(v, bool) or not isinstance(v, int):
        fail(where, "wants a whole number, not %r" % (v,))
    return v


def whole_between(low, high):
    """A whole number from low to high."""
    def check(v, where):
        if not low <= whole(v, where) <= high:
            fail(where, "wants a whole number from %d to %d, not %r" % (low, high, v))
        return v
    return check


def text(v, where):
    if not isinstance(v, str):
        fail(where, "wants a text in quotes, not %r" % (v,))
    return v


def flag(v, where):
    if not isinstance(v, bool):
        fail(where, "wants true or false, not %r" % (v,))
    return v


def colour(v, where):
    if not isinstance(v, str) or not re.fullmatch(r"#[0-9a-fA-F]{6}([0-9a-fA-F]{2})?", v):
        fail(where, "wants a colour \"#rrggbb\" or \"#rrggbbaa\", not %r" % (v,))
    return v


def _numbers(v, where, n, shape):
    if not isinstance(v, list) or len(v) != n:
        fail(where, "wants %s, not %r" % (shape, v))
    return tuple(number(x, where) for x in v)


def point(v, where):
    """[x, z] on the ground, in metres."""
    return _numbers(v, where, 2, "[x, z]")


def pos(v, where):
    """[x, y, z] in metres (y up)."""
    return _numbers(v, where, 3, "[x, y, z]")


def angles(v, where):
    """[x, y, z] in degrees."""
    return _numbers(v, where, 3, "[x, y, z] in degrees")


def size2(v, where):
    """[width, height] on the 1280x720 canvas."""
    return _numbers(v, where, 2, "[width, height]")


def points(v, where):
    """[[x, z], ...], at least two."""
    if not isinstance(v, list) or len(v) < 2:
        fail(where, "wants a list of at least two points [[x, z], ...], not %r" % (v,))
    return [point(p, "%s[%d]" % (where, i)) for i, p in enumerate(v)]


def point_list(v, where):
    """[[x, z], ...], any number of points."""
    if not isinstance(v, list):
        fail(where, "wants a list of points [[x, z], ...], not %r" % (v,))
    return [point(p, "%s[%d]" % (where, i)) for i, p in enumerate(v)]


def circles(v, where):
    """[[x, z, radius], ...]."""
    if not isinstance(v, list):
        fail(where, "wants a list of [x, z, radius], not %r" % (v,))
    return [_numbers(c, "%s[%d]" % (where, i), 3, "[x, z, radius]") for i, c in enumerate(v)]


def numbers(v, where):
    if not isinstance(v, list):
        fail(where, "wants a list of numbers, not %r" % (v,))
    return [number(x, "%s[%d]" % (where, i)) for i, x in enumerate(v)]


def list_of(check):
    """A list of values, each passing `check`."""
    def check_list(v, where):
        if not isinstance(v, list):
            fail(where, "wants a list, not %r" % (v,))
        return [check(x, "%s[%d]" % (where, i)) for i, x in enumerate(v)]
    return check_list


def keys(v, where):
    """An animation curve: [[time, value], ...] or [[time, value, in, out], ...] where a tangent
    may be "inf" (a step)."""
    if not isinstance(v, list) or not v:
        fail(where, "wants a list of keys [[time, value], ...], not %r" % (v,))
    for i, k in enumerate(v):
        w = "%s[%d]" % (where, i)
        if not isinstance(k, list) or len(k) not in (2, 4):
            fail(w, "wants [time, value] or [time, value, in, out], not %r" % (k,))
        number(k[0], w)
        number(k[1], w)
        for t in k[2:]:
            if t != "inf":
                number(t, w)
    return v


def events(v, where):
    """[[time, "Function"], ...]: calls made when the clip passes each time."""
    if not isinstance(v, list):
        fail(where, "wants a list of [time, \"Function\"], not %r" % (v,))
    for i, e in enumerate(v):
        w = "%s[%d]" % (where, i)
        if not isinstance(e, list) or len(e) != 2:
            fail(w, "wants [time, \"Function\"], not %r" % (e,))
        number(e[0], w)
        text(e[1], w)
    return [tuple(e) for e in v]


def one_of(*choices):
    def check(v, where):
        if v not in choices:
            fail(where, "wants one of %s, not %r" % (", ".join(repr(c) for c in choices), v))
        return v
    return check


class tables:
    """An array of tables, each checked against `schema`."""

    def __init__(self, schema):
        self.schema = schema


class Kinds:
    """A family of kinds (a level's pieces, say): each kind is a schema and the function that
    builds an entry of it. A field of type Kinds is an array of tables, each with a `kind`
    checked against the kinds registered by the time the file is read.

        PIECES = Kinds()

        @PIECES.kind("windmill", at=Field(point))
        def windmill(level, entry): ...

        PIECES.build(entry, level)    # calls windmill(level, entry)
    """

    def __init__(self):
        self.schemas = {}
        self.builders = {}

    def kind(self, kind, /, **schema):
        def register(build):
            self.schemas[kind] = schema
            self.builders[kind] = build
            return build
        return register

    def build(self, entry, *args):
        return self.builders[entry["kind"]](*args, entry)


# --- Tables ---------------------------------------------------------------------------------------

def _field(where, name):
    """"story-1.toml" + "finish" is "story-1.toml: finish"; then "story-1.toml: finish.at"."""
    return "%s%s%s" % (where, "." if ": " in where else ": ", name)


def check_table(value, schema, where):
    if not isinstance(value, dict):
        fail(where, "wants a table, not %r" % (value,))
    for name in value:
        if name not in schema:
            fail(where, "unknown field '%s' (known: %s)" % (name, ", ".join(sorted(schema))))
    out = {}
    for name, f in schema.items():
        w = _field(where, name)
        if name not in value:
            if f.default is REQUIRED:
                fail(where, "missing field '%s'" % name)
            out[name] = copy.deepcopy(f.default)
            continue
        out[name] = check_value(value[name], f.type, w)
    return out


def check_value(v, type_, where):
    if isinstance(type_, dict):
        return check_table(v, type_, where)
    if isinstance(type_, tables):
        if not isinstance(v, list):
            fail(where, "wants an array of tables, not %r" % (v,))
        return [check_table(t, type_.schema, "%s[%d]" % (where, i)) for i, t in enumerate(v)]
    if isinstance(type_, Kinds):
        if not isinstance(v, list):
            fail(where, "wants an array of tables, not %r" % (v,))
        out = []
        for i, t in enumerate(v):
            w = "%s[%d]" % (where, i)
            kind = t.get("kind") if isinstance(t, dict) else None
            if kind not in type_.schemas:
                fail(w, "kind %r is not one of %s" % (kind, ", ".join(sorted(type_.schemas))))
            named = t.get("name")
            w = "%s (%s %r)" % (w, kind, named) if isinstance(named, str) else "%s (%s)" % (w, kind)
            body = check_table({k: x for k, x in t.items() if k != "kind"}, type_.schemas[kind], w)
            body["kind"] = kind
            out.append(body)
        return out
    return type_(v, where)


def load(path, schema):
    """The level file at `path`, checked against `schema`, with defaults filled in."""
    name = os.path.basename(path)
    try:
        with open(path, "rb") as f:
            data = tomllib.load(f)
    except tomllib.TOMLDecodeError as e:
        fail(name, "not valid TOML: %s" % e)
    return check_table(data, schema, name)


def level_files(prefix, folder=LEVELS_DIR):
    """The files `<prefix>-1.toml`, `<prefix>-2.toml`, ... in order; a gap in the numbers is an
    error (a level would be left out without a word)."""
    found = {}
    for name in os.listdir(folder):
        m = re.fullmatch(re.escape(prefix) + r"-([0-9]+)\.toml", name)
        if m:
            found[int(m.group(1))] = os.path.join(folder, name)
    if sorted(found) != list(range(1, len(found) + 1)):
        fail(prefix, "level files must be numbered 1, 2, 3, ... without gaps; found %s" %
              ", ".join(os.path.basename(found[k]) for k in sorted(found)))
    return [found[k] for k in sorted(found)]
