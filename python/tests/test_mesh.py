"""Meshes and placements from bad input raise clear exceptions, never crash; a kept Mesh owns its
copy, so the caller's arrays may change or go."""
import gc

import numpy as np
import pytest

import rkm

# Two triangles that cross: the second stands upright through the first.
FLAT = np.array([[0., 0, 0], [2, 0, 0], [0, 2, 0]])
UPRIGHT = np.array([[0.5, 0.5, -1], [0.5, 0.5, 1], [1.5, -0.5, 0]])
ONE = np.array([[0, 1, 2]])


def test_the_mesh_owns_its_copy():
    vertices, triangles = UPRIGHT.copy(), ONE.copy()
    kept = rkm.Mesh(vertices, triangles)
    flat = rkm.Mesh(FLAT, ONE)
    before = rkm.clash(flat, kept)
    assert before[0].tolist() == [[0, 0]] and before[1].tolist() == [rkm.CROSSING]
    vertices[:] = np.nan
    triangles[:] = 10**6
    del vertices, triangles
    gc.collect()
    after = rkm.clash(flat, kept)
    assert all(np.array_equal(x, y) for x, y in zip(before, after))
    assert not kept.vertices.flags.writeable and kept.triangles.dtype == np.int32
    assert np.array_equal(kept.vertices, UPRIGHT)


def test_any_layout_and_integer_type():
    wide = np.zeros((3, 7))
    wide[:, ::2][:, :3] = UPRIGHT
    strided = wide[:, ::2][:, :3]
    for vertices, triangles in ((np.asfortranarray(UPRIGHT), ONE.astype(np.uint32)),
                                (strided, np.array([[0, 1, 2]], np.int32)),
                                (UPRIGHT[::-1][::-1], ONE.astype(np.uint64))):
        assert rkm.clash(rkm.Mesh(FLAT, ONE), rkm.Mesh(vertices, triangles))[0].tolist() == [[0, 0]]


@pytest.mark.parametrize("vertices, triangles, message", [
    (np.zeros((3, 2)), ONE, "vertices: expected n rows of 3"),
    (np.zeros(9), ONE, r"vertices: expected an array of shape \(n, 3\), got shape \(9,\)"),
    (FLAT, np.array([0, 1, 2]), "triangles: expected an array of shape"),
    (FLAT.astype(np.float32), ONE, "vertices: the coordinates must be float64"),
    (FLAT.astype(int), ONE, "vertices: the coordinates must be float64"),
    (FLAT, ONE.astype(float), "triangles: the indices must be 32- or 64-bit integers"),
    (FLAT, ONE.astype(np.int16), "triangles: the indices must be"),
    (FLAT, np.array([[0, 1, 2], [0, 1, 3]]), r"triangles\[1\]: index 3 is out of range 0..2"),
    (FLAT, np.array([[0, 1, 2], [2, -1, 0]]), r"triangles\[1\]: index -1 is out of range"),
    (FLAT, np.array([[0, 1, 2**62]], np.uint64), r"triangles\[0\]: index 4611686018427387904"),
    (FLAT, np.array([[0, 1, 2**63 + 5]], np.uint64), r"triangles\[0\]: index beyond 2\^63"),
    (np.array([[0., 0, 0], [1, np.nan, 0], [0, 1, 0]]), ONE, r"vertices\[1\]: coordinate 1 is not finite"),
    (np.array([[0., 0, 0], [1, 0, 0], [0, 1, -np.inf]]), ONE, r"vertices\[2\]: coordinate 2"),
    (np.zeros((0, 3)), np.zeros((0, 3), int), "vertices: the mesh has no vertex"),
    (FLAT, np.zeros((0, 3), int), "triangles: the mesh has no triangle"),
    (FLAT.astype(">f8"), ONE, "byte order"),
    ("vertices", ONE, "vertices: expected an array"),
])
def test_bad_meshes(vertices, triangles, message):
    with pytest.raises(ValueError, match=message):
        rkm.Mesh(vertices, triangles)


def rotation_z(degrees):
    m = np.eye(4)
    c, s = np.cos(np.radians(degrees)), np.sin(np.radians(degrees))
    m[:2, :2] = [[c, -s], [s, c]]
    return m


@pytest.mark.parametrize("placement, message", [
    (np.diag([2., 2, 2, 1]), "not a rotation"),
    (np.diag([1., 1, -1, 1]), "mirror"),
    (np.array([[1., 0.1, 0, 0], [0, 1, 0, 0], [0, 0, 1, 0], [0, 0, 0, 1]]), "not a rotation"),
    (np.array([[1., 0, 0, 0], [0, 1, 0, 0], [0, 0, 1, 0], [0, 0, 1, 1]]), "last row must be 0 0 0 1"),
    (np.eye(3), r"expected a 4x4 matrix, got shape \(3, 3\)"),
    (np.where(np.eye(4) > 0, np.nan, 0), r"\[0\]\[0\] is not finite"),
    ("a matrix", "expected a 4x4 matrix"),
])
def test_bad_placements(placement, message):
    a, b = rkm.Mesh(FLAT, ONE), rkm.Mesh(UPRIGHT, ONE)
    for call in (lambda: rkm.clash(a, b, placement_b=placement),
                 lambda: rkm.min_distance(a, b, placement_b=placement),
                 lambda: rkm.proximity(a, b, 1.0, placement_a=placement)):
        with pytest.raises(ValueError, match=message):
            call()
    # Rounding in a caller's rotation is no fault.
    assert len(rkm.clash(a, b, placement_b=rotation_z(1e-3))[0]) == 1


def test_bad_options_and_scenes():
    a, b = rkm.Mesh(FLAT, ONE), rkm.Mesh(UPRIGHT, ONE)
    with pytest.raises(ValueError, match="mode"):
        rkm.clash(a, b, mode="fast")
    with pytest.raises(ValueError, match="threads"):
        rkm.clash(a, b, threads=-1)
    with pytest.raises(ValueError, match="distance"):
        rkm.proximity(a, b, np.nan)
    with pytest.raises(ValueError, match="distance"):
        rkm.proximity(a, b, -1.0)
    with pytest.raises(TypeError):
        rkm.clash(a, FLAT)
    far = np.eye(4)
    far[0, 3] = 1.7e308
    with pytest.raises(ValueError, match="not finite"):
        rkm.clash(rkm.Mesh(FLAT * 1e307, ONE), b, placement_a=far)


def test_read_mesh_errors(tmp_path):
    with pytest.raises(ValueError, match="no_such_mesh.obj"):
        rkm.read_mesh(tmp_path / "no_such_mesh.obj")
    bad = tmp_path / "bad.obj"
    bad.write_text("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4\n")
    with pytest.raises(ValueError, match="bad.obj:4: "):
        rkm.read_mesh(str(bad))
    good = tmp_path / "good.off"
    good.write_text("OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n")
    vertices, triangles = rkm.read_mesh(good)
    assert vertices.shape == (3, 3) and triangles.tolist() == [[0, 1, 2]]
