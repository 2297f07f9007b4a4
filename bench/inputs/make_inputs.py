#!/usr/bin/env python3
"""Writes the largest in-capacity input of every program into this folder.

    python3 bench/inputs/make_inputs.py

Each mesh is a real problem whose answer is known independently, so that the recorded outputs can be
checked (tests/golden):
- lintri: 50 nodes, 75 first-order triangles, no source, the linear potential u = 1 + x + 2y prescribed
  on the whole boundary: the solution is that linear potential at every node.
- hiorder and hiordtri, quartic.in: four fourth-order triangles (45 nodes) and a second-order triangle
  hung on a corner (5 more nodes), the same linear potential on the boundary: exact again.
- hiorder, quadrilateral.in: ten eight-node quadrilaterals and a fan of three six-node triangles, 50
  nodes, the same linear potential on the boundary: exact again.
- satmag: the C-core with an air gap of examples/satmag on a 50-node, 75-element mesh, driven harder
  (source density +-0.012) so that the iron saturates well beyond the knee of the curve: six Newton
  steps.
- lin1d: 30 nodes (29 elements in three segments of different element lengths).
- stripq: 99 segments, finer towards the strip's edge where the charge density rises.
"""

import os

HERE = os.path.dirname(os.path.abspath(__file__))


def linear(x, y):
    return 1.0 + x + 2.0 * y


def fmt(v):
    """A decimal that reads back as the intended value (all coordinates are multiples of 1/16)."""
    text = f"{v:.6f}".rstrip("0")
    return text + "0" if text.endswith(".") else text


def write(program, name, lines):
    folder = os.path.join(HERE, program)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


class Grid:
    """A rectangular grid of nodes xs by ys, two triangles per cell, numbered along the rows.

    cut: the top right corner node is left out, with the one triangle of its cell that does not touch
    it (the cell is split along the diagonal that avoids the corner).  centred: cells split into four
    triangles by a node at their centre, which is numbered after the grid nodes.
    """

    def __init__(self, xs, ys, cut=False, centred=()):
        self.nodes = []
        self.number = {}
        nx, ny = len(xs), len(ys)
        self.corner = (nx - 1, ny - 1) if cut else None
        for j in range(ny):
            for i in range(nx):
                if (i, j) == self.corner:
                    continue
                self.nodes.append((xs[i], ys[j]))
                self.number[(i, j)] = len(self.nodes)
        self.triangles = []  # (vertices counterclockwise, cell)
        for j in range(ny - 1):
            for i in range(nx - 1):
                a, b = self.number.get((i, j)), self.number.get((i + 1, j))
                c, d = self.number.get((i + 1, j + 1)), self.number.get((i, j + 1))
                if (i, j) in centred:
                    self.nodes.append(((xs[i] + xs[i + 1]) / 2, (ys[j] + ys[j + 1]) / 2))
                    m = len(self.nodes)
                    for p, q in ((a, b), (b, c), (c, d), (d, a)):
                        self.triangles.append(((p, q, m), (i, j)))
                elif (i + 1, j + 1) == self.corner:
                    self.triangles.append(((a, b, d), (i, j)))
                else:
                    self.triangles.append(((a, b, c), (i, j)))
                    self.triangles.append(((a, c, d), (i, j)))
        self.boundary = [n for (i, j), n in self.number.items() if i in (0, nx - 1) or j in (0, ny - 1)]


def node_lines(nodes):
    lines = [f"{fmt(x)} {fmt(y)}" for x, y in nodes]
    return lines + [lines[-1]]  # the repeated last node ends the list


def fixed_lines(nodes, numbers, value):
    lines = [f"{n} {fmt(value(*nodes[n - 1]))}" for n in sorted(numbers)]
    return lines + [lines[-1]]


def lintri():
    steps = [0.25 * k for k in range(7)]
    g = Grid(steps, steps, cut=True, centred={(2, 2), (3, 4)})
    assert len(g.nodes) == 50 and len(g.triangles) == 75
    elements = [f"{a} {b} {c} 0.0" for (a, b, c), _ in g.triangles]
    lines = node_lines(g.nodes) + elements + [elements[-1]] + fixed_lines(g.nodes, g.boundary, linear)
    write("lintri", "largest.in", lines)


def lattice_triangle(v1, v2, v3, order, node_of):
    """The node numbers of a triangle of the given order, in the element's own numbering: layer by layer
    away from the first vertex, each layer from the edge to the second vertex to the edge to the third."""
    nodes = []
    for layer in range(order + 1):
        for k in range(layer + 1):
            a, b = layer - k, k  # steps towards the second and the third vertex
            nodes.append(node_of((v1[0] + a * (v2[0] - v1[0]) / order + b * (v3[0] - v1[0]) / order,
                                  v1[1] + a * (v2[1] - v1[1]) / order + b * (v3[1] - v1[1]) / order)))
    return nodes


class Numbering:
    def __init__(self):
        self.nodes = []
        self.index = {}

    def __call__(self, point):
        key = (round(point[0] * 16), round(point[1] * 16))
        if key not in self.index:
            self.nodes.append(point)
            self.index[key] = len(self.nodes)
        return self.index[key]


def quartic():
    """The right triangle (0,0), (2,0), (0,2) cut into four fourth-order triangles, and a second-order
    triangle at the corner (2,0) that shares only that corner."""
    num = Numbering()
    elements = []
    for v1, v2, v3 in (((0, 0), (1, 0), (0, 1)), ((1, 0), (2, 0), (1, 1)), ((0, 1), (1, 1), (0, 2)),
                       ((1, 1), (0, 1), (1, 0))):
        elements.append((15, lattice_triangle(v1, v2, v3, 4, num)))
    elements.append((6, lattice_triangle((2, 0), (2.5, 0), (2.5, 0.5), 2, num)))
    assert len(num.nodes) == 50
    boundary = [n for n, (x, y) in enumerate(num.nodes, 1) if x == 0 or y == 0 or x + y >= 2 - 1e-9]
    lines = node_lines(num.nodes)
    lines += [f"{count} 0.0 " + " ".join(map(str, nodes)) for count, nodes in elements]
    lines.append(lines[-1])
    lines += fixed_lines(num.nodes, boundary, linear)
    write("hiorder", "quartic.in", lines)
    write("hiordtri", "quartic.in", lines)


def quadrilateral():
    """Ten 0.5 by 0.5 eight-node quadrilaterals on [0, 1] x [0, 2.5] and a fan of three six-node triangles
    from (1.5, 1.25) to the side x = 1 between y = 0.5 and y = 2."""
    num = Numbering()
    points = []
    for j in range(11):  # rows of half cells: corners and mid-side nodes, numbered along the rows
        for i in range(5):
            if i % 2 == 1 and j % 2 == 1:
                continue  # the centre of a cell is no node of the serendipity element
            points.append((0.25 * i, 0.25 * j))
    for p in points:
        num(p)
    elements = []
    for j in range(5):
        for i in range(2):
            x0, y0 = 0.5 * i, 0.5 * j
            xm, ym, x1, y1 = x0 + 0.25, y0 + 0.25, x0 + 0.5, y0 + 0.5
            # Counterclockwise from the corner at reference (1, 1): the top right corner.
            ring = [(x1, y1), (xm, y1), (x0, y1), (x0, ym), (x0, y0), (xm, y0), (x1, y0), (x1, ym)]
            elements.append((8, [num(p) for p in ring]))
    apex = (1.5, 1.25)
    for k in range(3):
        c0, c1 = (1.0, 0.5 + 0.5 * k), (1.0, 1.0 + 0.5 * k)
        elements.append((6, lattice_triangle(apex, c0, c1, 2, num)))
    assert len(num.nodes) == 50
    fan_edge = lambda x, y: (abs((y - 1.25) + 1.5 * (x - 1.5)) < 1e-9 or abs((y - 1.25) - 1.5 * (x - 1.5)) < 1e-9)
    boundary = [n for n, (x, y) in enumerate(num.nodes, 1)
                if x == 0 or y == 0 or y == 2.5 or (x == 1 and not 0.5 < y < 2) or (x > 1 and fan_edge(x, y))]
    lines = node_lines(num.nodes)
    lines += [f"{count} 0.0 " + " ".join(map(str, nodes)) for count, nodes in elements]
    lines.append(lines[-1])
    lines += fixed_lines(num.nodes, boundary, linear)
    write("hiorder", "quadrilateral.in", lines)


def satmag():
    """The C-core of examples/satmag: x lines 0, 10, ..., 60 and y lines 0, 1, 10, ..., 50 (mm), without
    the top right corner of the air box, with two air cells split at their centres."""
    xs = [0, 10, 20, 30, 40, 50, 60]
    ys = [0, 1, 10, 20, 30, 40, 50]
    g = Grid(xs, ys, cut=True, centred={(0, 5), (5, 3)})
    assert len(g.nodes) == 50 and len(g.triangles) == 75

    def region(cell):
        i, j = cell  # cell x from xs[i] to xs[i+1], y from ys[j] to ys[j+1]
        iron = (i == 1 and j <= 4) or (j == 4 and 1 <= i <= 4) or (i == 4 and 1 <= j <= 4)
        if iron:
            return 0.0, 1
        if j <= 2 and i == 0:
            return -0.012, 0
        if j <= 2 and i == 2:
            return 0.012, 0
        return 0.0, 0

    elements = []
    for (a, b, c), cell in g.triangles:
        source, material = region(cell)
        elements.append(f"{a} {b} {c} {fmt(source)} {material}")
    top_or_side = [n for n, (x, y) in enumerate(g.nodes, 1) if x in (0, 60) or y == 50]
    lines = node_lines(g.nodes) + elements + [elements[-1]] + fixed_lines(g.nodes, top_or_side, lambda x, y: 0.0)
    write("satmag", "largest.in", lines)


def lin1d():
    # V, p, q; then 29 elements in three segments, shorter towards the prescribed end at x = L.
    write("lin1d", "largest.in", ["10.0 2.0 0.5", "9 1.5", "10 1.0", "10 0.5"])


def stripq():
    # Height 1 above the ground plane; 99 segments over the half width 1, finer towards the edge.
    write("stripq", "largest.in", ["1.0", "25 0.5", "25 0.3", "25 0.15", "24 0.05"])


if __name__ == "__main__":
    lintri()
    quartic()
    quadrilateral()
    satmag()
    lin1d()
    stripq()
