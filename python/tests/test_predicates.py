"""The exact signs against a reference in rational arithmetic, on random and on nearly degenerate
points, and their refusal of bad input."""
from fractions import Fraction

import numpy as np
import pytest

import rkm

SEED = 20261207


def sign(x):
    return (x > 0) - (x < 0)


def orient3d_reference(a, b, c, d):
    a, b, c, d = ([Fraction(float(x)) for x in p] for p in (a, b, c, d))
    u = [b[i] - a[i] for i in range(3)]
    v = [c[i] - a[i] for i in range(3)]
    w = [d[i] - a[i] for i in range(3)]
    n = [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]]
    return sign(n[0] * w[0] + n[1] * w[1] + n[2] * w[2])


def orient2d_reference(a, b, c):
    a, b, c = ([Fraction(float(x)) for x in p] for p in (a, b, c))
    return sign((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]))


def incircle_reference(a, b, c, d):
    a, b, c, d = ([Fraction(float(x)) for x in p] for p in (a, b, c, d))
    rows = [[p[0] - d[0], p[1] - d[1]] for p in (a, b, c)]
    lift = [r[0] * r[0] + r[1] * r[1] for r in rows]
    det = (lift[0] * (rows[1][0] * rows[2][1] - rows[2][0] * rows[1][1])
           + lift[1] * (rows[2][0] * rows[0][1] - rows[0][0] * rows[2][1])
           + lift[2] * (rows[0][0] * rows[1][1] - rows[1][0] * rows[0][1]))
    turn = orient2d_reference(a, b, c)
    return sign(det) * (turn if turn else 1)


def nearly_coplanar(rng, n):
    """d on the plane of a, b, c up to the rounding of its coordinates, some moved by an ulp."""
    a, b, c = (rng.uniform(-1, 1, (n, 3)) for _ in range(3))
    s, t = rng.random((n, 1)), rng.random((n, 1))
    d = a + s * (b - a) + t * (c - a)
    step = rng.integers(-1, 2, (n, 3))
    d = np.where(step > 0, np.nextafter(d, np.inf), np.where(step < 0, np.nextafter(d, -np.inf), d))
    return a, b, c, d


def test_orient3d_random_and_nearly_coplanar():
    print("seed", SEED)
    rng = np.random.default_rng(SEED)
    for a, b, c, d in ((rng.uniform(-1, 1, (500, 3)) for _ in range(4)), nearly_coplanar(rng, 1500)):
        got = rkm.orient3d(a, b, c, d)
        assert got.dtype == np.int8 and got.shape == (len(a),)
        want = [orient3d_reference(*rows) for rows in zip(a, b, c, d)]
        assert got.tolist() == want
    # Exactly coplanar on integers, and a far translation that a plain determinant gets wrong.
    assert rkm.orient3d([0., 0, 0], [1., 0, 0], [0., 1, 0], [[5., 7, 0], [0, 0, 1e-300], [0, 0, -1]]).tolist() == [0, 1, -1]
    a, b, c, d = (np.array(p) + 1e15 for p in ([0., 0, 0], [1., 0, 0], [0., 1, 0], [0.25, 0.25, 0.125]))
    assert rkm.orient3d(a, b, c, d) == orient3d_reference(a, b, c, d)


def test_orient2d_and_incircle():
    print("seed", SEED + 1)
    rng = np.random.default_rng(SEED + 1)
    a, b = rng.uniform(-1, 1, (400, 2)), rng.uniform(-1, 1, (400, 2))
    t = rng.random((400, 1))
    c = np.vstack([rng.uniform(-1, 1, (200, 2)), (a + t * (b - a))[200:]])
    assert rkm.orient2d(a, b, c).tolist() == [orient2d_reference(*r) for r in zip(a, b, c)]
    # d on or next to the circle of three points of the unit circle with exact coordinates.
    angles = rng.random((400, 4)) * 2 * np.pi
    on = [np.column_stack([np.cos(angles[:, k]), np.sin(angles[:, k])]) for k in range(4)]
    got = rkm.incircle(*on)
    assert got.tolist() == [incircle_reference(*r) for r in zip(*on)]
    # A single point stands for every row; all single points give an int.
    assert rkm.incircle([0., 0], [1., 0], [0., 1], [0.5, 0.5]) == 1
    assert rkm.incircle([0., 1], [1., 0], [0., 0], [2., 2]) == -1
    assert rkm.orient2d([0., 0], [1., 0], np.array([[0., 1], [2., 0], [0, -1]])).tolist() == [1, 0, -1]


@pytest.mark.parametrize("args, message", [
    (([0., 0, 0], [1., 0, 0], [0., 1, 0], [[1., 2]]), "d: expected shape"),
    (([0., 0, 0], [1., 0, 0], [0., 1, 0], np.ones((3, 3), np.float32)), "d: the coordinates must be float64"),
    (([0, 0, 0], [1., 0, 0], [0., 1, 0], [1., 1, 1]), "a: the coordinates must be float64"),
    ((np.zeros((2, 3)), np.zeros((3, 3)), [0., 1, 0], [1., 1, 1]), "different numbers of rows"),
    ((np.zeros((3, 3)), [1., 0, 0], [0., 1, 0], [[1., 1, 1], [0, 0, 0], [0, np.nan, 0]]), r"d\[2\]: a coordinate is not finite"),
    (([0., 0, 0], [1., 0, np.inf], [0., 1, 0], [1., 1, 1]), "b: a coordinate is not finite"),
    (("text", [1., 0, 0], [0., 1, 0], [1., 1, 1]), "a: "),
])
def test_bad_points(args, message):
    with pytest.raises(ValueError, match=message):
        rkm.orient3d(*args)
