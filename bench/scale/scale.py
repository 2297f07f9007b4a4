#!/usr/bin/env python3
"""Problems of 121, 441 and 961 nodes for lintri, hiorder (six-node triangles) and satmag, problems of
900 to 999 nodes from Gmsh geometries, the same problems for FreeFEM, and the comparison of the two
solutions.

    scale.py generate OUTDIR
        writes, for every problem NAME (lintri-121 ... satmag-961), OUTDIR/NAME.in (the program's input)
        and FreeFEM's data of the same problem (see freefem).
    scale.py gmsh OUTDIR FIELDMESH
        writes the problems of the Gmsh geometries of examples/fieldmesh (GMSH_PROBLEMS: lintri-lshape,
        hiorder-coax, ...), made by FIELDMESH with its nodes numbered by reverse Cuthill-McKee, and
        FreeFEM's data of each; fails unless each has 900 to 999 nodes.
    scale.py freefem PROGRAM INPUT BASE
        turns INPUT, a problem of PROGRAM with one record per line (as fieldmesh and generate write them),
        into FreeFEM's data of the same discrete problem: BASE.msh (the mesh of the triangles' vertices,
        in the program's node order), BASE.regions (source density and material of each triangle label),
        BASE.fixed (the prescribed potentials by the program's node numbers), BASE.points (the
        coordinates of every node) and, for hiorder, BASE.dofs (where FreeFEM's P2 degree of freedom of
        each prescribed node is: a triangle of BASE.msh and the place in it).  Every coordinate and
        value is the single that the program reads, written as the decimal that reads back as that
        very number.
    scale.py agree PROGRAM NAME OUTDIR BINDIR FREEFEM
        runs BINDIR/PROGRAM on OUTDIR/NAME.in (in BINDIR, where hiorder finds its data files) and
        FreeFEM on bench/scale/PROGRAM.edp with the same problem, and checks that the two agree at every
        node to 1e-4 of the largest potential; for satmag also that both iterations converged and
        that the saturable material is saturated.

Every problem is the square [0, 7.5] x [0, 7.5] on a regular grid of nodes numbered row by row from the
bottom left, each cell cut into two triangles along the same diagonal, with zero potential at every
boundary node.  The grid spacings (0.75, 0.375, 0.25) and all coordinates are exact binary fractions, so
both programs read the very same coordinates.

- lintri: g x g nodes (g = 11, 21, 31), source density 2 below y = 3.75 and 1 above: Poisson's equation
  with a piecewise-constant source, whose solution no element reproduces exactly; the largest potential
  is about 5.
- hiorder: the (2m + 1)^2 nodes of m x m cells (m = 5, 10, 15), each cut into two six-node triangles with
  their nodes in the order first vertex, midpoint of the side to the second vertex, midpoint of the side
  to the third, second vertex, midpoint of the side between the second and the third, third vertex;
  the same sources.
- satmag: g x g nodes; a source of density 8 in the central square (half width 0.75) in air, inside a
  frame of the saturable material (half widths 1.5 to 3.0) broken by an air gap of width 1.5 in the
  middle of each side.  The gaps carry the flux from the first Newton step on, so the iteration
  converges in a few steps, and the potential across the frame saturates it well beyond the knee of
  its curve (flux densities of 3 to 5 in most of it); the largest potential is about 9.
"""

import os
import re
import struct
from fractions import Fraction
import subprocess
import sys

SIDE = 7.5
SIZES = {"lintri": (11, 21, 31), "hiorder": (5, 10, 15), "satmag": (11, 21, 31)}
# The agreement asked of the two solutions, relative to the largest potential.
TOLERANCE = 1e-4
HERE = os.path.dirname(os.path.abspath(__file__))
GEOMETRIES = os.path.join(HERE, "..", "..", "examples", "fieldmesh")
# The problems of Gmsh geometries: NAME: (geometry, fieldmesh's options).  The element sizes put each
# mesh at 900 to 999 nodes (Gmsh 4.8).  The largest potential of each is above 1, as agree asks.
GMSH_PROBLEMS = {
    "lintri-lshape": ("lshape.geo", ["--size", "0.066", "--fix", "re-entrant=0", "--fix", "outer=0",
                                     "--source", "section=20"]),
    "lintri-coax": ("coax.geo", ["--size", "0.118", "--fix", "inner=10", "--fix", "outer=0"]),
    "hiorder-lshape": ("lshape.geo", ["--order", "2", "--size", "0.135", "--fix", "re-entrant=0",
                                      "--fix", "outer=0", "--source", "section=20"]),
    "hiorder-coax": ("coax.geo", ["--order", "2", "--size", "0.23", "--fix", "inner=10", "--fix", "outer=0"]),
    # A ring of the saturable material between two conductors, saturated throughout: in a linear ring
    # the flux density would fall as 1 / r, twofold across it; here it lies between 3.6 and 4.5, the
    # reluctivity rising wherever it is larger.
    "satmag-coax": ("coax.geo", ["--size", "0.118", "--fix", "inner=4", "--fix", "outer=0",
                                 "--material", "dielectric=1"]),
}
NODES_OF_GMSH_PROBLEMS = range(900, 1000)


def fmt(v):
    """The shortest decimal that reads back as v (every value here is an exact binary fraction)."""
    return repr(float(v))


class Grid:
    """points x points nodes on the square, numbered row by row from 1."""

    def __init__(self, points):
        self.points = points
        self.step = SIDE / (points - 1)

    def number(self, i, j):
        return j * self.points + i + 1

    def coordinates(self):
        return [(i * self.step, j * self.step) for j in range(self.points) for i in range(self.points)]

    def boundary(self):
        last = self.points - 1
        return [self.number(i, j) for j in range(self.points) for i in range(self.points)
                if i in (0, last) or j in (0, last)]


def cells(cells_per_side):
    """The two triangles of each cell (i, j), as corner offsets, anticlockwise, the diagonal from the
    bottom left to the top right corner."""
    for j in range(cells_per_side):
        for i in range(cells_per_side):
            yield (i, j), ((0, 0), (1, 0), (1, 1))
            yield (i, j), ((0, 0), (1, 1), (0, 1))


def poisson_region(centroid):
    """Label 1: source density 2 (below the middle line); label 2: source density 1."""
    return 1 if centroid[1] < SIDE / 2 else 2


POISSON_REGIONS = {1: (2.0, 0), 2: (1.0, 0)}


def satmag_region(centroid):
    """Label 1: air; 2: air with the source; 3: the saturable frame."""
    d = max(abs(centroid[0] - SIDE / 2), abs(centroid[1] - SIDE / 2))
    if d < 0.75:
        return 2
    gap = min(abs(centroid[0] - SIDE / 2), abs(centroid[1] - SIDE / 2)) < 0.75
    if 1.5 < d < 3.0 and not gap:
        return 3
    return 1


SATMAG_REGIONS = {1: (0.0, 0), 2: (8.0, 0), 3: (0.0, 1)}


def triangles(grid, region):
    """(vertex numbers, label) of the first-order triangles of the grid."""
    result = []
    for (i, j), corners in cells(grid.points - 1):
        vertices = [grid.number(i + di, j + dj) for di, dj in corners]
        cx = sum(i + di for di, _ in corners) / 3 * grid.step
        cy = sum(j + dj for _, dj in corners) / 3 * grid.step
        result.append((vertices, region((cx, cy))))
    return result


def node_lines(coordinates):
    lines = [f"{fmt(x)} {fmt(y)}" for x, y in coordinates]
    return lines + [lines[-1]]


def fixed_lines(numbers):
    lines = [f"{n} 0.0" for n in numbers]
    return lines + [lines[-1]]


def write_lines(path, lines):
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def first_order(outdir, program, g):
    grid = Grid(g)
    coordinates = grid.coordinates()
    region, regions = (satmag_region, SATMAG_REGIONS) if program == "satmag" else (poisson_region, POISSON_REGIONS)
    mesh_triangles = triangles(grid, region)
    element_lines = []
    for vertices, label in mesh_triangles:
        source, material = regions[label]
        line = " ".join(str(v) for v in vertices) + f" {fmt(source)}"
        element_lines.append(line + (f" {material}" if program == "satmag" else ""))
    element_lines.append(element_lines[-1])
    base = os.path.join(outdir, f"{program}-{g * g}")
    write_lines(base + ".in", node_lines(coordinates) + element_lines + fixed_lines(grid.boundary()))
    freefem(program, base + ".in", base)


def second_order(outdir, m):
    """Six-node triangles on the fine grid of (2m + 1)^2 nodes."""
    fine = Grid(2 * m + 1)
    coordinates = fine.coordinates()
    element_lines = []
    for (i, j), corners in cells(m):
        v1, v2, v3 = [(2 * (i + di), 2 * (j + dj)) for di, dj in corners]

        def mid(a, b):
            return ((a[0] + b[0]) // 2, (a[1] + b[1]) // 2)

        six = [v1, mid(v1, v2), mid(v1, v3), v2, mid(v2, v3), v3]
        numbers = [fine.number(*p) for p in six]
        label = poisson_region(((v1[0] + v2[0] + v3[0]) / 3 * fine.step, (v1[1] + v2[1] + v3[1]) / 3 * fine.step))
        source, _ = POISSON_REGIONS[label]
        element_lines.append(f"6 {fmt(source)} " + " ".join(str(n) for n in numbers))
    element_lines.append(element_lines[-1])
    base = os.path.join(outdir, f"hiorder-{fine.points ** 2}")
    write_lines(base + ".in", node_lines(coordinates) + element_lines + fixed_lines(fine.boundary()))
    freefem("hiorder", base + ".in", base)


def nearest_single(text):
    """The single nearest to the decimal TEXT (ties to even), as the programs read it: a double holds
    every single exactly."""
    exact = Fraction(text)
    if exact == 0:
        return 0.0
    guess = struct.unpack("<f", struct.pack("<f", float(exact)))[0]
    bits = struct.unpack("<I", struct.pack("<f", guess))[0]
    # The double's rounding to single lies at most one single from the nearest.
    candidates = [struct.unpack("<f", struct.pack("<I", b))[0] for b in (bits - 1, bits, bits + 1)
                  if 0 <= b < 0x7F800000 or 0x80000000 <= b < 0xFF800000]
    return min(candidates, key=lambda c: (abs(Fraction(c) - exact),
                                          struct.unpack("<I", struct.pack("<f", c))[0] & 1))


def records(path):
    """The records of a problem, one a line, as lists of words."""
    with open(path) as f:
        return [line.replace(",", " ").split() for line in f if line.strip()]


def read_problem(program, path):
    """(coordinates, elements, fixed) of a problem of PROGRAM: elements as (nodes, source, material),
    fixed as {node: value}; each list ends at a line that repeats the key of the line before it."""
    lines = iter(records(path))
    coordinates = []
    for words in lines:
        point = (nearest_single(words[0]), nearest_single(words[1]))
        if coordinates and point == coordinates[-1]:
            break
        coordinates.append(point)
    elements = []
    for words in lines:
        if program == "hiorder":
            count = int(words[0])
            nodes, source, material = [int(w) for w in words[2:2 + count]], words[1], 0
            if count != 6:
                sys.exit(f"{path}: an element of {count} nodes; FreeFEM gets six-node triangles only")
        else:
            nodes, source = [int(w) for w in words[:3]], words[3]
            material = int(words[4]) if program == "satmag" else 0
        if elements and nodes == elements[-1][0]:
            break
        elements.append((nodes, nearest_single(source), material))
    fixed = {}
    last = None
    for words in lines:
        node = int(words[0])
        if node == last:
            break
        fixed[node] = nearest_single(words[1])
        last = node
    return coordinates, elements, fixed


# Where the vertices and the side midpoints lie in hiorder's six-node triangle: the first vertex, the
# midpoints of its sides to the second and the third, the second vertex, the midpoint of the side
# between the second and the third, the third vertex.
SIX_NODE_VERTICES = (0, 3, 5)
SIX_NODE_MIDPOINTS = {(0, 3): 1, (0, 5): 2, (3, 5): 4}


def freefem(program, path, base):
    coordinates, elements, fixed = read_problem(program, path)
    labels = {}
    for _, source, material in elements:
        labels.setdefault((source, material), len(labels) + 1)
    if program == "hiorder":
        corners = sorted({nodes[i] for nodes, _, _ in elements for i in SIX_NODE_VERTICES})
    else:
        corners = list(range(1, len(coordinates) + 1))
    vertex = {node: k for k, node in enumerate(corners, 1)}
    mesh_triangles = []
    # The triangle and the place of FreeFEM's P2 degree of freedom at each node.
    dof = {}
    for nodes, source, material in elements:
        places = SIX_NODE_VERTICES if program == "hiorder" else (0, 1, 2)
        (x1, y1), (x2, y2), (x3, y3) = (coordinates[nodes[i] - 1] for i in places)
        # FreeFEM's triangles turn anticlockwise; the programs take either order.
        if (x2 - x1) * (y3 - y1) - (x3 - x1) * (y2 - y1) < 0:
            places = (places[0], places[2], places[1])
        mesh_triangles.append(([vertex[nodes[i]] for i in places], labels[(source, material)]))
        if program == "hiorder":
            # FreeFEM's P2 degrees of freedom of a triangle: its vertices, then the midpoint of the side
            # opposite each vertex.
            a, b, c = places
            sides = [tuple(sorted(pair)) for pair in ((b, c), (a, c), (a, b))]
            for j, node in enumerate([nodes[a], nodes[b], nodes[c]] + [nodes[SIX_NODE_MIDPOINTS[s]] for s in sides]):
                dof.setdefault(node, (len(mesh_triangles) - 1, j))
    sides = {}
    for triangle, _ in mesh_triangles:
        for a, b in zip(triangle, triangle[1:] + triangle[:1]):
            sides[frozenset((a, b))] = (a, b) if frozenset((a, b)) not in sides else None
    boundary = [side for side in sides.values() if side is not None]
    on_boundary = {v for side in boundary for v in side}
    with open(base + ".msh", "w", newline="\n") as f:
        f.write(f"{len(corners)} {len(mesh_triangles)} {len(boundary)}\n")
        for k, node in enumerate(corners, 1):
            x, y = coordinates[node - 1]
            f.write(f"{fmt(x)} {fmt(y)} {1 if k in on_boundary else 0}\n")
        for triangle, label in mesh_triangles:
            f.write(" ".join(str(v) for v in triangle) + f" {label}\n")
        for a, b in boundary:
            f.write(f"{a} {b} 1\n")
    write_lines(base + ".regions", [str(len(labels))] + [f"{label} {fmt(s)} {m}" for (s, m), label in labels.items()])
    write_lines(base + ".fixed", [str(len(fixed))] + [f"{n} {fmt(v)}" for n, v in sorted(fixed.items())])
    write_lines(base + ".points", [str(len(coordinates))] + [f"{fmt(x)} {fmt(y)}" for x, y in coordinates])
    if program == "hiorder":
        write_lines(base + ".dofs", [str(len(fixed))] + [f"{dof[n][0]} {dof[n][1]}" for n in sorted(fixed)])


def gmsh(outdir, fieldmesh):
    os.makedirs(outdir, exist_ok=True)
    for name, (geometry, options) in GMSH_PROBLEMS.items():
        program = name.split("-")[0]
        base = os.path.join(outdir, name)
        made = subprocess.run([fieldmesh, program, os.path.join(GEOMETRIES, geometry)] + options + ["-o", base + ".in"],
                              capture_output=True, text=True)
        if made.returncode != 0:
            sys.exit(f"fieldmesh on {geometry} for {name} ended with status {made.returncode}:\n{made.stderr}")
        freefem(program, base + ".in", base)
        nodes = len(read_problem(program, base + ".in")[0])
        if nodes not in NODES_OF_GMSH_PROBLEMS:
            sys.exit(f"{name}: {nodes} nodes, not 900 to 999: choose the element size in GMSH_PROBLEMS anew")
        print(f"{name}: {nodes} nodes")


def generate(outdir):
    os.makedirs(outdir, exist_ok=True)
    for program in ("lintri", "satmag"):
        for g in SIZES[program]:
            first_order(outdir, program, g)
    for m in SIZES["hiorder"]:
        second_order(outdir, m)


def final_solution(report):
    """The potentials of the "Final solution" table, by node number."""
    table = report.split("Final solution", 1)[1]
    rows = re.findall(r"^ *(\d+) +(-?[\d.]+) +(-?[\d.]+) +(-?[\d.]+|\*+) *$", table, re.MULTILINE)
    values = {}
    for number, _, _, potential in rows:
        if potential.startswith("*"):
            sys.exit(f"node {number}: the potential does not fit its field")
        values[int(number)] = float(potential)
    return values


def newton_rows(report):
    """(newt, convgc) of every row of satmag's iteration table."""
    table = report.split("Newton iteration", 1)[1].split("Final solution", 1)[0]
    return [(int(r[0]), float(r[1])) for r in re.findall(r"^ *(\d+) +\S+ +\S+ +\S+ +\S+ +(\S+) *$", table, re.MULTILINE)]


# The flux density above which the saturable material's reluctivity has risen by a tenth and more.
KNEE = 1.2


def saturation(base, potentials):
    """How many triangles of the saturable material (of BASE.msh and BASE.regions) have, with the given
    potentials, a flux density beyond the knee; and how many there are."""
    with open(base + ".regions") as f:
        lines = f.read().split("\n")[1:]
    saturable = {int(w[0]) for w in (line.split() for line in lines if line) if w[2] != "0"}
    with open(base + ".msh") as f:
        words = f.read().split()
    vertices, count = int(words[0]), int(words[1])
    xy = [(float(words[3 + 3 * k]), float(words[4 + 3 * k])) for k in range(vertices)]
    start = 3 + 3 * vertices
    saturated = frame = 0
    for t in range(count):
        a, b, c, label = (int(w) for w in words[start + 4 * t:start + 4 * t + 4])
        if label not in saturable:
            continue
        (x1, y1), (x2, y2), (x3, y3) = xy[a - 1], xy[b - 1], xy[c - 1]
        u1, u2, u3 = potentials[a], potentials[b], potentials[c]
        det = (x2 - x1) * (y3 - y1) - (x3 - x1) * (y2 - y1)
        gx = ((u2 - u1) * (y3 - y1) - (u3 - u1) * (y2 - y1)) / det
        gy = ((u3 - u1) * (x2 - x1) - (u2 - u1) * (x3 - x1)) / det
        frame += 1
        saturated += gx * gx + gy * gy > KNEE * KNEE
    return saturated, frame


def agree(program, name, outdir, bindir, freefem):
    base = os.path.join(os.path.abspath(outdir), name)
    with open(base + ".in") as problem:
        ours = subprocess.run([os.path.join(os.path.abspath(bindir), program)], stdin=problem,
                              capture_output=True, text=True, cwd=bindir)
    if ours.returncode != 0:
        sys.exit(f"{program} < {base}.in ended with status {ours.returncode}:\n{ours.stderr}")
    peer = subprocess.run([freefem, "-nw", "-ne", "-v", "0", os.path.join(HERE, program + ".edp"), base],
                          capture_output=True, text=True)
    if peer.returncode != 0:
        sys.exit(f"FreeFEM on {base} ended with status {peer.returncode}:\n{peer.stdout}{peer.stderr}")
    theirs = {}
    peer_converged = None
    for line in peer.stdout.splitlines():
        words = line.split()
        if words[:1] == ["node"]:
            theirs[int(words[1])] = float(words[2])
        elif words[:1] == ["converged"]:
            peer_converged = (int(words[1]), float(words[2]))
    potentials = final_solution(ours.stdout)
    count = len(read_problem(program, base + ".in")[0])
    if sorted(potentials) != list(range(1, count + 1)) or sorted(theirs) != list(range(1, count + 1)):
        sys.exit(f"{name}: {len(potentials)} potentials from {program}, {len(theirs)} from FreeFEM, {count} nodes")
    largest = max(abs(v) for v in theirs.values())
    smallest = min(theirs.values())
    difference, node = max((abs(potentials[n] - theirs[n]), n) for n in theirs)
    print(f"{name}: largest potential {largest:.6g}, smallest {smallest:.6g}; "
          f"largest difference {difference:.3g} at node {node} ({difference / largest:.3g} of the largest)")
    failures = []
    if not largest > 1.0 or largest - smallest < largest / 2:
        failures.append("the solution is trivial: its largest potential is not above 1, or it hardly varies")
    if difference > TOLERANCE * largest:
        failures.append(f"the solutions differ by more than {TOLERANCE} of the largest potential")
    if program == "satmag":
        rows = newton_rows(ours.stdout)
        print(f"{name}: satmag {len(rows)} Newton steps, last convgc {rows[-1][1]:.2e}; "
              f"FreeFEM {peer_converged}")
        saturated, frame = saturation(base, potentials)
        print(f"{name}: {saturated} of the {frame} triangles of the saturable material beyond the knee of its curve")
        if saturated < 0.9 * frame:
            failures.append("the saturable material is not saturated in nine tenths of its triangles")
        if rows[-1][1] > 1.0e-5:
            failures.append("satmag's iteration did not converge")
        if peer_converged is None:
            failures.append("FreeFEM's iteration did not converge")
    if failures:
        sys.exit(f"{name}: " + "; ".join(failures))


def main(argv):
    if len(argv) == 3 and argv[1] == "generate":
        generate(argv[2])
    elif len(argv) == 4 and argv[1] == "gmsh":
        gmsh(argv[2], argv[3])
    elif len(argv) == 5 and argv[1] == "freefem":
        freefem(*argv[2:])
    elif len(argv) == 7 and argv[1] == "agree":
        agree(*argv[2:])
    else:
        sys.exit(__doc__.split("\n\n")[1])


if __name__ == "__main__":
    main(sys.argv)
