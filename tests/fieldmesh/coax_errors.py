#!/usr/bin/env python3
"""The errors of hiorder on the coaxial line of examples/fieldmesh, for the table of docs/fieldmesh.md.

    python3 tests/fieldmesh/coax_errors.py BINDIR [SIZE]

makes the problem of examples/fieldmesh/coax.geo with BINDIR/fieldmesh (the inner conductor, radius 1, at
1; the outer, radius 2, at 0; elements of size SIZE, default 0.8) for triangles of order 1 to 4 and for
--quad, solves each with BINDIR/hiorder (run in BINDIR, where its data files are), and prints for each the
nodes and, over the nodes whose potential is computed (not prescribed), the largest and the RMS
difference from the exact potential ln(r/2)/ln(1/2) at the node's coordinates as written.  A problem
beyond the capacity of the build is reported as such.
"""

import math
import os
import subprocess
import sys

GEOMETRY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "fieldmesh", "coax.geo")


def lists(problem):
    """The nodes and the prescribed node numbers of a hiorder problem text."""
    lines = iter(problem.splitlines())
    nodes, previous = [], None
    for line in lines:
        xy = tuple(float(v) for v in line.split()[:2])
        if xy == previous:
            break
        nodes.append(xy)
        previous = xy
    previous = None
    for line in lines:
        if line == previous:
            break
        previous = line
    fixed, previous = set(), None
    for line in lines:
        n = int(line.split()[0])
        if n == previous:
            break
        fixed.add(n)
        previous = n
    return nodes, fixed


def errors(bindir, size, options):
    made = subprocess.run([os.path.join(bindir, "fieldmesh"), "hiorder", GEOMETRY, "--fix", "inner=1", "--fix",
                           "outer=0", "--size", size] + options, capture_output=True, text=True)
    if made.returncode != 0:
        return None, made.stderr.strip()
    nodes, fixed = lists(made.stdout)
    report = subprocess.run(["./hiorder"], input=made.stdout, capture_output=True, text=True, cwd=bindir, check=True)
    table = report.stdout.replace("\r", "").split("\n")
    start = next(i for i, line in enumerate(table) if "Final solution" in line)
    free = []
    for line in table[start + 1:]:
        fields = line.split()
        if len(fields) != 4 or not fields[0].isdigit():
            continue
        n, u = int(fields[0]), float(fields[3])
        if n not in fixed:
            x, y = nodes[n - 1]
            free.append(abs(u - math.log(math.hypot(x, y) / 2) / math.log(0.5)))
    return (len(nodes), max(free), math.sqrt(sum(e * e for e in free) / len(free))), made.stderr.strip()


def main():
    bindir = os.path.abspath(sys.argv[1])
    size = sys.argv[2] if len(sys.argv) > 2 else "0.8"
    print(f"coax.geo, --size {size}: nodes, largest and RMS error at the computed nodes")
    for name, options in [("order 1", []), ("order 2", ["--order", "2"]), ("order 3", ["--order", "3"]),
                          ("order 4", ["--order", "4"]), ("--quad", ["--quad"])]:
        result, said = errors(bindir, size, options)
        if result is None:
            print(f"{name:8} refused: {said}")
        else:
            print(f"{name:8} {result[0]:5} {result[1]:9.5f} {result[2]:9.5f}{'  (warned)' if 'warning' in said else ''}")


if __name__ == "__main__":
    main()
