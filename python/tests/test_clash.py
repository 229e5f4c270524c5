"""The clash and proximity queries: the bunny scenes give the example program's answers, contact by
contact, walking the hierarchies each Mesh built once, and small scenes give what they are built to."""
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


def run_program(tmp_path, place, *options, first=None):
    """The program on two bunnies, the second placed by `place`, the first by `first` when given."""
    def placed(p):
        return [BUNNY] + (["--place", *map(str, p[0] + p[1])] if p else [])
    args = [PROGRAM, *placed(first), *placed(place), "--out", str(tmp_path) + "/"]
    return subprocess.run(args + list(options), check=True, capture_output=True, text=True).stdout


def segment_rows(path):
    """The segments of an OBJ of polylines, as rows of six numbers sorted: a set to compare."""
    written = [line.split()[1:] for line in open(path) if line.startswith("v ")]
    rows = np.array(written, dtype=float).reshape(-1, 6)
    return rows[np.lexsort(rows.T[::-1])]


@pytest.mark.skipif(not PROGRAM, reason="the rkm_clash program is not built")
@pytest.mark.parametrize("mode", ["adaptive", "gridded"])
def test_bunny_scene_as_the_program(tmp_path, mode):
    printed = run_program(tmp_path, TURN, *(["--gridded"] if mode == "gridded" else []))
    counts = [int(n) for n in re.search(r"(\d+) crossing triangle pairs, (\d+) touching only, (\d+) coplanar",
                                        printed).groups()]

    bunny = rkm.Mesh(*rkm.read_mesh(BUNNY))
    pairs, kinds, curves = rkm.clash(bunny, bunny, placement_b=rkm.placement(*TURN), mode=mode, curves=True)
    assert counts[0] > 0
    assert [int((kinds == k).sum()) for k in (rkm.CROSSING, rkm.TOUCHING, rkm.COPLANAR)] == counts
    # The walk's order is not the program's: the pairs come sorted, the segments with their pairs.
    assert np.array_equal(segment_rows(tmp_path / "clash_curves.obj"),
                          segment_rows_of(curves))
    assert (np.diff(pairs[:, 0] * len(bunny.triangles) + pairs[:, 1]) > 0).all()
    # Any thread count, the same pairs in the same order.
    again = rkm.clash(bunny, bunny, placement_b=rkm.placement(*TURN), mode=mode, threads=3, curves=True)
    assert all(np.array_equal(x, y) for x, y in zip(again, (pairs, kinds, curves)))


def segment_rows_of(segments):
    rows = segments.reshape(-1, 6)
    return rows[np.lexsort(rows.T[::-1])]


@pytest.mark.skipif(not PROGRAM, reason="the rkm_clash program is not built")
@pytest.mark.parametrize("seed", [3, 17])
def test_turned_and_far_as_the_program(tmp_path, seed):
    # Large turns of both meshes, far from the origin where placing rounds most against the walk's
    # slack: the kept hierarchies must still find every contact the program finds.
    rng = np.random.default_rng(seed)
    print("seed", seed)
    def place():
        return tuple(tuple(float(x) for x in v) for v in (rng.uniform(-0.2, 0.2, 3) + 1e4, rng.uniform(-180, 180, 3)))
    first, second = place(), place()
    printed = run_program(tmp_path, second, "--threads", "1", first=first)
    counts = [int(n) for n in re.search(r"(\d+) crossing triangle pairs, (\d+) touching only, (\d+) coplanar",
                                        printed).groups()]
    bunny = rkm.Mesh(*rkm.read_mesh(BUNNY))
    pairs, kinds, curves = rkm.clash(bunny, bunny, placement_a=rkm.placement(*first),
                                     placement_b=rkm.placement(*second), curves=True)
    assert counts[0] > 0
    assert [int((kinds == k).sum()) for k in (rkm.CROSSING, rkm.TOUCHING, rkm.COPLANAR)] == counts
    assert np.array_equal(segment_rows(tmp_path / "clash_curves.obj"), segment_rows_of(curves))


@pytest.mark.skipif(not PROGRAM, reason="the rkm_clash program is not built")
def test_close_scene_as_the_program(tmp_path):
    close = ((7.6, 0.3, 0.2), (10.0, 150.0, 5.0))
    printed = run_program(tmp_path, close, "--clearance", "0.5")
    within = int(re.search(r"(\d+) triangle pairs within 0.5", printed).group(1))
    minimum = re.search(r"minimum distance (\S+) between triangles (\d+) and (\d+)", printed).groups()
    bunny = rkm.Mesh(*rkm.read_mesh(BUNNY))
    pairs, distances, points, count = rkm.proximity(bunny, bunny, 0.5, placement_b=rkm.placement(*close))
    assert count == within == len(pairs) > 0
    # The program writes each pair's closest points, then the minimum's: ours are those pairs.
    written = {tuple(r) for r in segment_rows(tmp_path / "clash_clearance.obj")}
    assert {tuple(r) for r in segment_rows_of(points)} <= written and len(written) <= len(pairs) + 1
    d, (i, j), witness = rkm.min_distance(bunny, bunny, placement_b=rkm.placement(*close))
    assert (i, j) == (int(minimum[1]), int(minimum[2])) and f"{d:.9g}" == minimum[0]


def test_the_hierarchy_is_built_once():
    bunny = rkm.Mesh(*rkm.read_mesh(BUNNY))
    other = rkm.Mesh(bunny.vertices, bunny.triangles)
    nodes, tree = bunny.tree_nodes, bunny.tree_id
    assert nodes > 0 and other.tree_id != tree
    built = rkm.hierarchies_built()
    first = rkm.clash(bunny, other, placement_b=rkm.placement(*TURN))
    for _ in range(2):
        again = rkm.clash(bunny, other, placement_b=rkm.placement(*TURN))
        assert all(np.array_equal(x, y) for x, y in zip(first, again))
    rkm.proximity(bunny, other, 0.1, placement_b=rkm.placement(*TURN))
    rkm.min_distance(bunny, other, placement_b=rkm.placement((5, 0, 0)))
    assert rkm.hierarchies_built() == built
    assert (bunny.tree_nodes, bunny.tree_id) == (nodes, tree)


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
