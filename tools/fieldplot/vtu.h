// The VTK file: a report's mesh and results as a VTK XML unstructured grid in ASCII (.vtu), the form
// that VTK's readers and the viewers built on them open directly.
//
// The two-dimensional solvers give one point per node and one cell per element, with VTK's own cell
// types and node orders; lin1d gives its sample points and stripq its segment ends as points on the
// x axis, joined by lines.  Every value is written with the digits that give back the value the report
// printed; one printed as asterisks is written as nan.  A node printed without coordinates has no
// point, and an element on such a node, or of a node count that neither program computes, has no cell:
// the arrays "node" and "element" give the report's numbers of what is there.
#pragma once

#include <string>
#include <vector>

#include "report.h"

namespace fieldplot {

// VTK's cell type for an element of `count` nodes (triangle, quadratic triangle, Lagrange triangle,
// quadratic quadrilateral), 0 for a count that no program computes.
int vtk_cell_type(int count);

// The element's nodes in the order VTK lists the nodes of its cell, as positions in the element's own
// numbering counted from 0: the vertices, then the nodes on each side from its first vertex on, then
// the interior nodes in the same order, row by row of the element becoming VTK's corner-first layout.
std::vector<int> vtk_node_order(int count);

std::string vtu(const Report& report);

}  // namespace fieldplot
