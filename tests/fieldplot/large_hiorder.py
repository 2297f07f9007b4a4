"""hiorder's report of more than 999 elements and more than 99 nodes, drawn by fieldplot.

The problem is the square [0, 23] x [0, 22] in squares of side 1, each cut into two three-node
triangles: 552 nodes and 1012 elements, the potential prescribed on the boundary.  hiorder's element
echo numbers the elements from 1000 on as ***, and its node numbers from 100 on run together.  fieldplot
must draw the report and write a VTK file whose cells are the elements of the input file.

usage: large_hiorder.py HIORDER FIELDPLOT WORKDIR   (run where hiorder finds its data files)
"""
import os
import subprocess
import sys

import vtk

NX, NY = 23, 22


def node(i, j):
    return j * (NX + 1) + i + 1


def problem():
    lines = [f"{i} {j}" for j in range(NY + 1) for i in range(NX + 1)]
    lines.append(lines[-1])
    elements = []
    for j in range(NY):
        for i in range(NX):
            elements.append((node(i, j), node(i + 1, j), node(i + 1, j + 1)))
            elements.append((node(i, j), node(i + 1, j + 1), node(i, j + 1)))
    lines += ["3 1.0 " + " ".join(map(str, e)) for e in elements]
    lines.append(lines[-1])
    lines += [f"{node(i, j)} {i / NX:.4f}" for j in range(NY + 1) for i in range(NX + 1)
              if i in (0, NX) or j in (0, NY)]
    return "\n".join(lines) + "\n"


def elements_of(text):
    """The elements of an input file as it reads: after the node list, up to the repeated line."""
    lines = text.splitlines()
    k = 1
    while lines[k] != lines[k - 1]:
        k += 1
    found = []
    for line in lines[k + 1:]:
        values = line.split()
        nodes = tuple(int(v) for v in values[2:2 + int(values[0])])
        if found and nodes == found[-1]:
            break
        found.append(nodes)
    return found


def main():
    hiorder, fieldplot, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    given = os.path.join(work, "grid.in")
    with open(given, "w") as f:
        f.write(problem())
    with open(given) as f:
        report = subprocess.run([hiorder], stdin=f, capture_output=True, check=True).stdout.decode()
    text = os.path.join(work, "grid.txt")
    with open(text, "w") as f:
        f.write(report)
    # The report shows what the test is about.
    assert " ***     3   1.00000 521546545" in report, "no element numbered *** with node numbers run together"
    svg, vtu = os.path.join(work, "grid.svg"), os.path.join(work, "grid.vtu")
    subprocess.run([fieldplot, text, "-o", svg, "--vtu", vtu], check=True)
    with open(svg) as f:
        picture = f.read()
    assert "552 nodes, 1012 3-node triangles" in picture, "the picture does not count the mesh"

    with open(given) as f:
        expected = elements_of(f.read())
    assert len(expected) == 1012, len(expected)
    reader = vtk.vtkXMLUnstructuredGridReader()
    reader.SetFileName(vtu)
    reader.Update()
    grid = reader.GetOutput()
    numbers = grid.GetPointData().GetArray("node")
    assert grid.GetNumberOfPoints() == 552, grid.GetNumberOfPoints()
    assert grid.GetNumberOfCells() == len(expected), grid.GetNumberOfCells()
    for c, nodes in enumerate(expected):
        cell = grid.GetCell(c)
        assert cell.GetCellType() == vtk.VTK_TRIANGLE, (c, cell.GetCellType())
        got = tuple(int(numbers.GetValue(cell.GetPointId(k))) for k in range(cell.GetNumberOfPoints()))
        assert got == nodes, f"cell {c + 1} holds nodes {got}, the input's element {c + 1} nodes {nodes}"
    print(f"large_hiorder: {len(expected)} elements of {grid.GetNumberOfPoints()} nodes, each a cell of the VTK file")


if __name__ == "__main__":
    main()
