"""The seen road surfaces have no gaps: every point within the road's width of its middle line
is under a face that looks up (a seam would show the grass through the road).

    python3 -m unittest discover -s tools/scenegen -p 'test_*.py'     (scripts/check-scenes.sh)
"""

import math
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import campaign_levels  # noqa: E402
import free_drive  # noqa: E402
from scenelib import ribbon_loop, road_surface  # noqa: E402


def triangles(mesh):
    p = [(x, z) for x, _, z in mesh["positions"]]
    idx = mesh["indices"]
    return [(p[idx[i]], p[idx[i + 1]], p[idx[i + 2]]) for i in range(0, len(idx), 3)]


def cross(a, b, c):
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])


def covered(tris, x, z):
    for a, b, c in tris:
        if min(a[0], b[0], c[0]) - 1e-6 <= x <= max(a[0], b[0], c[0]) + 1e-6 and \
                min(a[1], b[1], c[1]) - 1e-6 <= z <= max(a[1], b[1], c[1]) + 1e-6:
            d1, d2, d3 = cross(a, b, (x, z)), cross(b, c, (x, z)), cross(c, a, (x, z))
            if (d1 >= -1e-6 and d2 >= -1e-6 and d3 >= -1e-6) or (d1 <= 1e-6 and d2 <= 1e-6 and d3 <= 1e-6):
                return True
    return False


def band_points(points, half, closed, step=2.0):
    """Points within 98 % of `half` of the line: across every stretch, and all round each bend."""
    pairs = list(zip(points, points[1:] + points[:1] if closed else points[1:]))
    for (x0, z0), (x1, z1) in pairs:
        length = math.hypot(x1 - x0, z1 - z0)
        dx, dz = (x1 - x0) / length, (z1 - z0) / length
        for k in range(int(length // step) + 1):
            s = min(length, k * step)
            for f in (-0.98, -0.6, -0.2, 0.2, 0.6, 0.98):
                yield x0 + dx * s + dz * half * f, z0 + dz * s - dx * half * f
    for x, z in points if closed else points[1:-1]:
        for deg in range(0, 360, 10):
            for r in (0.5, 0.98):
                yield x + math.sin(math.radians(deg)) * half * r, z + math.cos(math.radians(deg)) * half * r


class RoadSurfaces(unittest.TestCase):
    def check(self, mesh, points, half, closed):
        tris = triangles(mesh)
        # Every face is turned up (seen from above the road, not culled away).
        self.assertTrue(all(cross(a, c, b) > 0 for a, b, c in tris), "a face looks down")
        gaps = [(round(x, 2), round(z, 2)) for x, z in band_points(points, half, closed) if not covered(tris, x, z)]
        self.assertEqual(gaps[:5], [], "%d points of the road show no surface" % len(gaps))

    def test_every_campaign_road_is_one_surface_round_its_bends(self):
        for mode in ("story", "checkpoint"):
            for n, level in enumerate(campaign_levels.load_levels(mode)):
                with self.subTest(mode=mode, level=n):
                    pts = level["road"]["points"]
                    w = campaign_levels.ROAD_WIDTH
                    self.check(road_surface(pts, w, 10.0, extend=w / 2), pts, w / 2, closed=False)

    def test_the_test_drives_ring_road_has_no_seams(self):
        line = free_drive.ring_line()
        self.check(ribbon_loop(line, free_drive.ROAD_WIDTH, 10.0), line, free_drive.ROAD_WIDTH / 2, closed=True)

    def test_a_sharp_bend_either_way(self):
        for pts in ([(0, 0), (0, 50), (40, 60)], [(0, 0), (0, 50), (-40, 60)], [(0, 0), (0, 50), (50, 50), (50, 0)]):
            with self.subTest(points=pts):
                self.check(road_surface(pts, 12.0, 10.0, extend=6.0), pts, 6.0, closed=False)


if __name__ == "__main__":
    unittest.main()
