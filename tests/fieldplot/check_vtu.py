#!/usr/bin/python3
"""check_vtu.py REPORT VTU: holds the VTK file that fieldplot wrote of a report against the report.

The report is read here on its own, by the columns of its format texts; the VTK file is read by VTK's
own XML reader.  Checked: the point and cell counts, every cell's type, its corners and its nodes, the
node order (a polynomial of the cell's degree, given at the places of the cell's nodes and evaluated by
VTK's interpolation inside the cell, equals the polynomial there), every value equal to the printed one,
satmag's flux density against the gradient of the potential, and the field data.  Prints what is wrong
and exits with 1, or prints a summary and exits with 0."""
import math
import sys

import vtk

problems = []


def problem(text):
    problems.append(text)


def value(field):
    field = field.strip()
    if field and set(field) == {'*'}:
        return None
    return float(field)


def same(a, b):
    """Values equal as printed: both missing (nan in the file), or equal exactly."""
    if a is None or (isinstance(a, float) and math.isnan(a)):
        return b is None or (isinstance(b, float) and math.isnan(b))
    return b is not None and not math.isnan(b) and a == b


# --- the report ---------------------------------------------------------------------------------------

def records(text):
    lines = text.replace('\r\n', '\n').split('\n')
    if lines and lines[-1] == '':
        lines.pop()
    # File mode: the carriage-control blank in column 1.
    return [line[1:] for line in lines if not line.strip().startswith('Error  in  routine') and line.strip() != 'STOP']


def numbered(line):
    """A table line, not a heading: it starts with a number, or with one printed as asterisks."""
    first = line.split()[0]
    return first.lstrip('-').isdigit() or set(first) == {'*'}


def read_report(text):
    recs = records(text)
    headings = {'Input node list': 'nodes', 'Input element list': 'elements', 'Input fixed potentials': 'fixed',
                'Newton iteration': 'newton', 'Final solution': 'solution'}
    if not any(r.strip() == 'Input node list' for r in recs):
        rows = [r for r in recs if r.strip()]
        if len(rows[0]) > 27:
            return {'program': 'lin1d',
                    'samples': [[value(r[a:b]) for a, b in ((0, 3), (3, 15), (15, 27), (27, 39), (39, 51))]
                                for r in rows]}
        density = [[value(r[0:3]), value(r[3:15]), value(r[15:27])] for r in rows[:-1]]
        return {'program': 'stripq', 'rows': density, 'total': value(rows[-1][3:15])}
    section = None
    report = {s: [] for s in headings.values()}
    program = 'lintri'
    for r in recs:
        if r.strip() in headings:
            section = headings[r.strip()]
            continue
        if 'Material' in r:
            program = 'satmag'
        if 'Element node numbers' in r:
            program = 'hiorder/hiordtri'
        if section is None or not r.strip() or not numbered(r):
            continue
        if section == 'nodes':
            report['nodes'].append((value(r[5:15]), value(r[17:27])))
        elif section == 'elements' and program == 'hiorder/hiordtri':
            count = int(r[5:9])
            report['elements'].append({'nodes': [int(r[20 + 3 * k:23 + 3 * k]) for k in range(count)],
                                       'source': value(r[9:19])})
        elif section == 'elements':
            element = {'nodes': [int(r[0:3]), int(r[3:9]), int(r[9:15])], 'source': value(r[17:27])}
            if program == 'satmag':
                element['material'] = value(r[27:34])
            report['elements'].append(element)
        elif section == 'fixed':
            report['fixed'].append(int(r[5:8]))
        elif section == 'newton':
            report['newton'].append([value(r[a:b]) for a, b in ((0, 3), (5, 13), (13, 21), (21, 32), (32, 43), (43, 54))])
        elif section == 'solution':
            report['solution'].append(value(r[28:38]))
    report['program'] = program
    return report


# --- the VTK file -------------------------------------------------------------------------------------

class Errors:
    def __init__(self):
        self.messages = []

    def __call__(self, caller, event):
        self.messages.append(event)


def read_vtu(path):
    errors = Errors()
    reader = vtk.vtkXMLUnstructuredGridReader()
    reader.AddObserver('ErrorEvent', errors)
    reader.GetExecutive().AddObserver('ErrorEvent', errors)
    reader.SetFileName(path)
    reader.Update()
    if errors.messages:
        problem('VTK reported errors reading %s' % path)
    return reader.GetOutput()


def array(data, name):
    a = data.GetAbstractArray(name)
    if a is None:
        problem('no array "%s"' % name)
        return []
    if isinstance(a, vtk.vtkStringArray):
        return [a.GetValue(i) for i in range(a.GetNumberOfValues())]
    n = a.GetNumberOfComponents()
    if n == 1:
        return [a.GetValue(i) for i in range(a.GetNumberOfTuples())]
    return [a.GetTuple(i) for i in range(a.GetNumberOfTuples())]


def check_values(what, got, expected):
    if len(got) != len(expected):
        problem('%s: %d values, the report has %d' % (what, len(got), len(expected)))
        return
    for k, (g, e) in enumerate(zip(got, expected)):
        if not same(e, g):
            problem('%s %d: %r in the file, %r in the report' % (what, k + 1, g, e))


# --- the two-dimensional solvers ----------------------------------------------------------------------

ORDER = {3: 1, 6: 2, 10: 3, 15: 4}
TYPES = {3: vtk.VTK_TRIANGLE, 6: vtk.VTK_QUADRATIC_TRIANGLE, 10: vtk.VTK_LAGRANGE_TRIANGLE,
         15: vtk.VTK_LAGRANGE_TRIANGLE, 8: vtk.VTK_QUADRATIC_QUAD}
QUAD_REFERENCE = [(1, 1), (0, 1), (-1, 1), (-1, 0), (-1, -1), (0, -1), (1, -1), (1, 0)]


def corners(count):
    """Positions (from 0) of the element's corners in its own numbering, in the order VTK's cell has them."""
    if count == 8:
        return [0, 2, 4, 6]
    return [0, count - 1 - ORDER[count], count - 1]


def reference_places(count):
    """Where the element's nodes stand, in its own numbering, in the parametric space of VTK's cell.

    A triangle's node (a, b, c) steps from its first, second and third vertex stands at (b, c) / N, since
    VTK's cell has the vertices at (0, 0), (1, 0) and (0, 1).  The quadrilateral's reference square
    -1..1, its corners at nodes 1, 3, 5, 7, becomes VTK's unit square with nodes 1, 3 and 7 at (0, 0),
    (1, 0) and (0, 1)."""
    if count == 8:
        return [((1 - xi) / 2, (1 - eta) / 2) for xi, eta in QUAD_REFERENCE]
    n = ORDER[count]
    return [((r - c) / n, c / n) for r in range(n + 1) for c in range(r + 1)]


def polynomial(degree):
    """A polynomial of the given degree in x and y with no symmetry between them."""
    def p(x, y):
        total = 0.3
        for i in range(degree + 1):
            for j in range(degree + 1 - i):
                total += (1 + i + 2 * j) / (3 + i * j) * x ** i * y ** j
        return total
    return p


def interpolation_check(cell, places, degree, label):
    """VTK's interpolation, at the centre of the cell and two more points, of the values that a polynomial
    of the cell's degree takes at the places where its nodes stand."""
    p = polynomial(degree)
    n = cell.GetNumberOfPoints()
    centre = (0.5, 0.5, 0.0) if cell.GetCellType() == vtk.VTK_QUADRATIC_QUAD else (1 / 3, 1 / 3, 0.0)
    for pcoords in (centre, (0.2, 0.1, 0.0), (0.15, 0.6, 0.0)):
        weights = [0.0] * n
        cell.InterpolateFunctions(pcoords, weights)
        interpolated = sum(w * p(*place) for w, place in zip(weights, places))
        exact = p(pcoords[0], pcoords[1])
        if abs(interpolated - exact) > 1e-12:
            problem('%s: the polynomial of degree %d is %.12g at %s, interpolated %.12g' %
                    (label, degree, exact, pcoords[:2], interpolated))


def flux_density(xy, a):
    """(dA/dy, -dA/dx) of the linear A through three vertices."""
    (x1, y1), (x2, y2), (x3, y3) = xy
    det = (x2 - x1) * (y3 - y1) - (x3 - x1) * (y2 - y1)
    dadx = ((a[1] - a[0]) * (y3 - y1) - (a[2] - a[0]) * (y2 - y1)) / det
    dady = ((x2 - x1) * (a[2] - a[0]) - (x3 - x1) * (a[1] - a[0])) / det
    return dady, -dadx


def check_field(report, grid):
    nodes = report['nodes']
    placed = [n + 1 for n, (x, y) in enumerate(nodes) if x is not None and y is not None]
    if grid.GetNumberOfPoints() != len(placed):
        problem('%d points for %d nodes with coordinates' % (grid.GetNumberOfPoints(), len(placed)))
        return
    node_of_point = [int(v) for v in array(grid.GetPointData(), 'node')]
    if node_of_point != placed:
        problem('the points are not the nodes with coordinates in their order')
        return
    coordinates = [grid.GetPoint(i)[:2] for i in range(grid.GetNumberOfPoints())]
    check_values('x of node', [c[0] for c in coordinates], [nodes[n - 1][0] for n in placed])
    check_values('y of node', [c[1] for c in coordinates], [nodes[n - 1][1] for n in placed])
    check_values('potential of node', array(grid.GetPointData(), 'potential'),
                 [report['solution'][n - 1] for n in placed])
    check_values('prescription of node', array(grid.GetPointData(), 'prescribed'),
                 [1.0 if n in report['fixed'] else 0.0 for n in placed])

    kept = [e for e, element in enumerate(report['elements'])
            if len(element['nodes']) in TYPES and all(n in placed for n in element['nodes'])]
    if grid.GetNumberOfCells() != len(kept):
        problem('%d cells for %d elements that can be placed' % (grid.GetNumberOfCells(), len(kept)))
        return
    check_values('element number of cell', array(grid.GetCellData(), 'element'), [e + 1 for e in kept])
    check_values('source of element', array(grid.GetCellData(), 'source'),
                 [report['elements'][e]['source'] for e in kept])
    for c, e in enumerate(kept):
        element = report['elements'][e]
        count = len(element['nodes'])
        cell = grid.GetCell(c)
        label = 'element %d' % (e + 1)
        if cell.GetCellType() != TYPES[count]:
            problem('%s of %d nodes: cell type %d, not %d' % (label, count, cell.GetCellType(), TYPES[count]))
            continue
        cell_nodes = [node_of_point[cell.GetPointId(i)] for i in range(cell.GetNumberOfPoints())]
        if sorted(cell_nodes) != sorted(element['nodes']):
            problem('%s: the cell holds nodes %s, the element %s' % (label, cell_nodes, element['nodes']))
            continue
        expected_corners = [element['nodes'][k] for k in corners(count)]
        if cell_nodes[:len(expected_corners)] != expected_corners:
            problem('%s: the cell\'s corners are nodes %s, the element\'s %s' %
                    (label, cell_nodes[:len(expected_corners)], expected_corners))
        # The places of the cell's points, taken through the nodes they stand for.
        places = reference_places(count)
        position = {node: k for k, node in enumerate(element['nodes'])}
        interpolation_check(cell, [places[position[node]] for node in cell_nodes],
                            2 if count == 8 else ORDER[count], label)

    if report['program'] == 'satmag':
        check_values('material of element', array(grid.GetCellData(), 'material'),
                     [report['elements'][e]['material'] for e in kept])
        b = array(grid.GetCellData(), 'B')
        magnitude = array(grid.GetCellData(), '|B|')
        for c, e in enumerate(kept):
            vertices = report['elements'][e]['nodes']
            potentials = [report['solution'][n - 1] for n in vertices]
            if None in potentials:
                if not (math.isnan(b[c][0]) and math.isnan(b[c][1]) and math.isnan(magnitude[c])):
                    problem('element %d: B of unknown potentials should be nan' % (e + 1))
                continue
            bx, by = flux_density([nodes[n - 1] for n in vertices], potentials)
            size = math.hypot(bx, by)
            tolerance = 1e-12 * max(1.0, size)
            if abs(b[c][0] - bx) > tolerance or abs(b[c][1] - by) > tolerance or b[c][2] != 0.0:
                problem('element %d: B = %s, from its potentials (%.15g, %.15g)' % (e + 1, b[c], bx, by))
            if abs(magnitude[c] - size) > tolerance:
                problem('element %d: |B| = %.15g, from its potentials %.15g' % (e + 1, magnitude[c], size))
        field = grid.GetFieldData()
        for k, name in enumerate(('newt', 'B max', 'dampg', 'stepnorm', 'potnorm', 'convgc')):
            check_values('Newton table, ' + name + ', step', array(field, name), [s[k] for s in report['newton']])


def check_lines(grid, xs, label):
    """Points along x, in order, joined by lines between neighbours."""
    if grid.GetNumberOfPoints() != len(xs):
        problem('%d points, the report has %d %s' % (grid.GetNumberOfPoints(), len(xs), label))
        return False
    check_values('x of ' + label, [grid.GetPoint(i)[0] for i in range(len(xs))], xs)
    if grid.GetNumberOfCells() != len(xs) - 1:
        problem('%d cells, not %d lines' % (grid.GetNumberOfCells(), len(xs) - 1))
        return False
    for c in range(grid.GetNumberOfCells()):
        cell = grid.GetCell(c)
        if cell.GetCellType() != vtk.VTK_LINE or [cell.GetPointId(0), cell.GetPointId(1)] != [c, c + 1]:
            problem('cell %d is not the line from point %d to point %d' % (c + 1, c + 1, c + 2))
    return True


def main():
    report = read_report(open(sys.argv[1], encoding='latin-1').read())
    grid = read_vtu(sys.argv[2])
    names = array(grid.GetFieldData(), 'program')
    if names != [report['program']]:
        problem('the program is given as %s, the report is one of %s' % (names, report['program']))
    summary = report['program']
    if report['program'] == 'lin1d':
        samples = report['samples']
        if check_lines(grid, [s[1] for s in samples], 'sample points'):
            for k, name in ((2, 'potential'), (3, 'analytic'), (4, 'error')):
                check_values(name + ' at sample', array(grid.GetPointData(), name), [s[k] for s in samples])
        summary += ': %d sample points' % len(samples)
    elif report['program'] == 'stripq':
        rows = report['rows']
        xs = [rows[k][1] for k in range(0, len(rows), 2)] + [rows[-1][1]]
        if check_lines(grid, xs, 'segment ends'):
            check_values('charge density of segment', array(grid.GetCellData(), 'charge density'),
                         [rows[k][2] for k in range(0, len(rows), 2)])
            check_values('total charge', array(grid.GetFieldData(), 'total charge'), [report['total']])
        summary += ': %d segments' % (len(rows) // 2)
    else:
        check_field(report, grid)
        summary += ': %d points, %d cells' % (grid.GetNumberOfPoints(), grid.GetNumberOfCells())
    if problems:
        for p in problems[:40]:
            print('check_vtu: %s: %s' % (sys.argv[2], p))
        return 1
    print('check_vtu: %s: %s' % (sys.argv[2], summary))
    return 0


sys.exit(main())
