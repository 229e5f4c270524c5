"""The clash and proximity queries: the bunny scene gives the example program's answer, contact by
contact, and small scenes give what they are built to."""
import os
import re
import subprocess

import numpy as np
import pytest

import rkm

BUNNY = os.environ.get("RKM_BUNNY", os.path.join(os.path.dirname(__file__), "../../examples/clash/data/bunny.obj"))
PROGRAM = os.environ.get("RKM_CLASH_PROGRAM")
# The program's built-in scene: a copy of the bunny turned and shifted.
TURN = ((0.9, 0.4, 0.3), (8.0, 25.0, 4.0))


@pytest.mark.skipif(not PROGRAM, reason="the rkm_clash program is not built")
@pytest.mark.parametrize("mode", ["adaptive", "gridded"])
def test_bunny_scene_as_the_program(tmp_path, mode):
    args = [PROGRAM, BUNNY, BUNNY, "--place", *map(str, TURN[0] + TURN[1]), "--out", str(tmp_path) + "/"]
    printed = subprocess.run(args + (["--gridded"] if mode == "gridded" else []), check=True,
                             capture_output=True, text=True).stdout
    counts = [int(n) for n in re.search(r"(\d+) crossing triangle pairs, (\d+) touching only, (\d+) coplanar",
                                        printed).groups()]
    written = [line.split()[1:] for line in open(tmp_path / "clash_curves.obj") if line.startswith("v ")]
    segments = np.array(written, dtype=float).reshape(-1, 2, 3)

    bunny = rkm.Mesh(*rkm.read_mesh(BUNNY))
    pairs, kinds, curves = rkm.clash(bunny, bunny, placement_b=rkm.placement(*TURN), mode=mode, curves=True)
    assert counts[0] > 0
    assert [int((kinds == k).sum()) for k in (rkm.CROSSING, rkm.TOUCHING, rkm.COPLANAR)] == counts
    assert np.array_equal(curves, segments)
    # Any thread count, the same pairs in the same order.
    again = rkm.clash(bunny, bunny, placement_b=rkm.placement(*TURN), mode=mode, threads=3)
    assert np.array_equal(again[0], pairs) and np.array_equal(again[1], kinds)


def test_contact_kinds_and_distances():
    flat = rkm.Mesh(np.array([[0., 0, 0], [2, 0, 0], [0, 2, 0]]), np.array([[0, 1, 2]]))
    # Upright through the flat one; standing on it; in its plane, overlapping it.
    upright = np.array([[0.5, 0.5, -1], [0.5, 0.5, 1], [1.5, -0.5, 0]])
    standing = np.array([[0.5, 0.5, 0], [0.5, 0.5, 1], [1, 0, 1]])
    lying = np.array([[0.5, 0.5, 0], [3, 0.5, 0], [0.5, 3, 0]])
    scene = rkm.Mesh(np.vstack([upright, standing, lying]), np.arange(9).reshape(3, 3))
    pairs, kinds = rkm.clash(flat, scene)
    assert sorted(zip(pairs[:, 1].tolist(), kinds.tolist())) == [(0, rkm.CROSSING), (1, rkm.TOUCHING), (2, rkm.COPLANAR)]
    assert (pairs[:, 0] == 0).all()
    assert len(rkm.clash(flat, scene, placement_b=rkm.placement((0, 0, 5)))[0]) == 0

    up = rkm.placement((0.25, 0.25, 1.5))
    d, (i, j), points = rkm.min_distance(flat, flat, placement_b=up)
    assert d == pytest.approx(1.5) and (i, j) == (0, 0)
    assert points[1][2] - points[0][2] == pytest.approx(1.5)
    assert rkm.min_distance(flat, scene)[0] == 0.0
    near, dist, pts, count = rkm.proximity(flat, flat, 2.0, placement_b=up)
    assert near.tolist() == [[0, 0]] and count == 1 and dist[0] == pytest.approx(1.5)
    assert pts.shape == (1, 2, 3)
    none = rkm.proximity(flat, flat, 1.0, placement_b=up)
    assert none[3] == 0 and none[0].shape == (0, 2)
