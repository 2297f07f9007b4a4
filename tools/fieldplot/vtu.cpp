/*
 * Builds a grid in memory from a parsed report, by one of three builders chosen by the report's
 * program, and then writes that grid as XML text in a single pass. The builders append geometry
 * and values together, so entry k of a point array belongs to point k and entry k of a cell array
 * to cell k. The writer takes the lengths as it finds them, so code that leaves out a node or an
 * element must leave out its values too. Report numbers count from 1, point and cell indices from
 * 0.
 */
#include "vtu.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

#include "geometry.h"

namespace fieldplot {

namespace {

constexpr int vtk_line = 3;
constexpr int vtk_triangle = 5;
constexpr int vtk_quadratic_triangle = 22;
constexpr int vtk_quadratic_quad = 23;
constexpr int vtk_lagrange_triangle = 69;

// A value as VTK's ASCII reader takes it back: the shortest decimal that reads as the same double, so
// a value from the report keeps the digits it was printed with.
std::string value_text(const Number& v) {
  // The test for an empty value must come before the dereference. NaN is caught here too, so that
  // its sign cannot alter the spelling.
  if (!v || std::isnan(*v)) return "nan";
  // The longest shortest form of a double has 24 characters, as in -2.2250738585072014e-308, so
  // the buffer suffices and ec needs no test.
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, *v);
  return std::string(buf, end);
}

// VTK's names of the array types written: values, node and element numbers, cell types.
constexpr std::string_view real = "Float64", integer = "Int32", byte = "UInt8";

// One data array: its values, `components` to a tuple.
struct Array {
  std::string name;
  std::string_view type;
  std::vector<Number> values;
  // Tuples lie flat in values, x y z x y z for three components, so the size of values must be a
  // multiple of this.
  int components = 1;
};

// What a grid is made of, before it is written.
struct Grid {
  std::vector<Point> points;
  // Runs parallel to cells: types[c] is the VTK type of cells[c].
  std::vector<int> types;
  std::vector<std::vector<std::size_t>> cells;  // point indices in VTK's order
  std::vector<Array> point_data, cell_data, field_data;
  std::vector<std::pair<std::string, std::vector<std::string>>> field_strings;
};

void data_array(std::string& out, const Array& a, std::string_view indent) {
  // Type and name enter the attributes unescaped, so they must hold no quote, ampersand or
  // less-than sign.
  out.append(indent).append("<DataArray type=\"").append(a.type).append("\" Name=\"").append(a.name).append("\"");
  if (a.components != 1) out.append(" NumberOfComponents=\"").append(std::to_string(a.components)).append("\"");
  const std::size_t tuples = a.values.size() / static_cast<std::size_t>(a.components);
  out.append(" NumberOfTuples=\"").append(std::to_string(tuples)).append("\" format=\"ascii\">\n");
  for (std::size_t k = 0; k < a.values.size(); ++k) {
    // Twelve is a multiple of both tuple sizes in use, 1 and 3, so no tuple is split between
    // lines. The first line needs no line break, the opening tag having ended with one.
    if (k % 12 == 0) out.append(k == 0 ? "" : "\n").append(indent).append(" ");
    out.append(value_text(a.values[k])).append(" ");
  }
  out.append("\n").append(indent).append("</DataArray>\n");
}

// A string array of field data: each string as its byte values, ended by a zero.
void string_array(std::string& out, const std::string& name, const std::vector<std::string>& strings) {
  out += "   <Array type=\"String\" Name=\"" + name + "\" NumberOfTuples=\"" + std::to_string(strings.size()) +
         "\" format=\"ascii\">\n    ";
  for (const std::string& s : strings) {
    // Through unsigned char a UTF-8 byte such as 0xC3 is written as 195, not as -61 where char is
    // signed. "ab" becomes 97 98 0.
    for (const char c : s) out += std::to_string(static_cast<unsigned char>(c)) + " ";
    out += "0 ";
  }
  out += "\n   </Array>\n";
}

std::string written(const Grid& g) {
  std::string out = "<?xml version=\"1.0\"?>\n";
  out += "<VTKFile type=\"UnstructuredGrid\" version=\"0.1\" byte_order=\"LittleEndian\">\n <UnstructuredGrid>\n";
  out += "  <FieldData>\n";
  for (const auto& [name, strings] : g.field_strings) string_array(out, name, strings);
  for (const Array& a : g.field_data) data_array(out, a, "   ");
  out += "  </FieldData>\n";
  out += "  <Piece NumberOfPoints=\"" + std::to_string(g.points.size()) + "\" NumberOfCells=\"" +
         std::to_string(g.cells.size()) + "\">\n";
  // Scalars names the array a viewer takes as the active one, so the first entry of point_data
  // decides it.
  out += "   <PointData" + (g.point_data.empty() ? std::string() : " Scalars=\"" + g.point_data.front().name + "\"") +
         ">\n";
  for (const Array& a : g.point_data) data_array(out, a, "    ");
  out += "   </PointData>\n   <CellData>\n";
  for (const Array& a : g.cell_data) data_array(out, a, "    ");
  out += "   </CellData>\n   <Points>\n";
  Array points{"points", real, {}, 3};
  for (const Point& p : g.points) points.values.insert(points.values.end(), {p.x, p.y, 0.0});
  data_array(out, points, "    ");
  out += "   </Points>\n   <Cells>\n";
  Array connectivity{"connectivity", integer, {}}, offsets{"offsets", integer, {}}, types{"types", byte, {}};
  std::size_t end = 0;
  for (std::size_t c = 0; c < g.cells.size(); ++c) {
    for (const std::size_t p : g.cells[c]) connectivity.values.push_back(static_cast<double>(p));
    // Each offset is the end of its cell in connectivity, not its start: a cell of 3 nodes
    // followed by one of 6 gives 3, 9.
    end += g.cells[c].size();
    offsets.values.push_back(static_cast<double>(end));
    types.values.push_back(g.types[c]);
  }
  data_array(out, connectivity, "    ");
  data_array(out, offsets, "    ");
  data_array(out, types, "    ");
  out += "   </Cells>\n  </Piece>\n </UnstructuredGrid>\n</VTKFile>\n";
  return out;
}

Grid field_grid(const Report& r) {
  const Field& f = r.field;
  Grid g;
  // Point of each node, when the node has coordinates.
  std::vector<std::optional<std::size_t>> point_of(f.x.size());
  std::vector<bool> fixed(f.x.size(), false);
  for (const Fixed& p : f.fixed) fixed[static_cast<std::size_t>(p.node - 1)] = true;
  Array node{"node", integer, {}}, potential{"potential", real, {}}, prescribed{"prescribed", integer, {}};
  for (std::size_t n = 0; n < f.x.size(); ++n) {
    // From the first node left out, point indices lag behind node numbers: if node 2 of 3 lacks a
    // coordinate, node 3 becomes point 1. Hence cells must go through point_of.
    if (!f.x[n] || !f.y[n]) continue;
    point_of[n] = g.points.size();
    g.points.push_back({*f.x[n], *f.y[n]});
    node.values.push_back(static_cast<double>(n + 1));
    potential.values.push_back(f.potential[n]);
    prescribed.values.push_back(fixed[n] ? 1.0 : 0.0);
  }
  g.point_data = {potential, node, prescribed};

  const bool satmag = r.program == Program::satmag;
  // Empty unless the program is satmag, so b[e] may be read only after the satmag test in the
  // loop.
  const std::vector<std::optional<Point>> b = satmag ? flux_density(f) : std::vector<std::optional<Point>>{};
  Array element{"element", integer, {}}, source{"source", real, {}}, material{"material", real, {}},
      flux{"B", real, {}, 3}, magnitude{"|B|", real, {}};
  for (std::size_t e = 0; e < f.elements.size(); ++e) {
    const Element& el = f.elements[e];
    const int count = static_cast<int>(el.nodes.size());
    if (vtk_cell_type(count) == 0) continue;
    std::vector<std::size_t> cell;
    for (const int k : vtk_node_order(count)) {
      const Count& n = el.nodes[static_cast<std::size_t>(k)];
      // Stopping early leaves the cell short, which the size test below takes as the sign to drop
      // the whole element before anything is stored for it.
      if (!n || !point_of[static_cast<std::size_t>(*n - 1)]) break;
      cell.push_back(*point_of[static_cast<std::size_t>(*n - 1)]);
    }
    if (cell.size() != el.nodes.size()) continue;
    g.cells.push_back(cell);
    g.types.push_back(vtk_cell_type(count));
    element.values.push_back(static_cast<double>(e + 1));
    source.values.push_back(el.source);
    if (!satmag) continue;
    // A missing material is written as nan, which an Int32 array could not hold.
    material.values.push_back(el.material ? Number(*el.material) : std::nullopt);
    if (b[e]) {
      flux.values.insert(flux.values.end(), {b[e]->x, b[e]->y, 0.0});
      magnitude.values.push_back(norm(b[e]->x, b[e]->y));
    } else {
      // An unknown flux still takes three values, which keeps the tuples of later elements in
      // place.
      flux.values.insert(flux.values.end(), {std::nullopt, std::nullopt, 0.0});
      magnitude.values.push_back(std::nullopt);
    }
  }
  g.cell_data = {source, element};
  if (satmag) {
    g.cell_data.insert(g.cell_data.end(), {material, flux, magnitude});
    Array newt{"newt", integer, {}}, bmax{"B max", real, {}}, dampg{"dampg", real, {}},
        stepnorm{"stepnorm", real, {}}, potnorm{"potnorm", real, {}}, convgc{"convgc", real, {}};
    for (const NewtonStep& s : f.newton) {
      newt.values.push_back(s.newt);
      bmax.values.push_back(s.bmax);
      dampg.values.push_back(s.dampg);
      stepnorm.values.push_back(s.stepnorm);
      potnorm.values.push_back(s.potnorm);
      convgc.values.push_back(s.convgc);
    }
    g.field_data = {newt, bmax, dampg, stepnorm, potnorm, convgc};
  }
  return g;
}

// Points along x joined by lines; a point without its x is left out, with the lines that meet it.
void line_cells(Grid& g, const std::vector<Number>& xs) {
  std::optional<std::size_t> previous;
  for (const Number& x : xs) {
    if (!x) {
      // Forgetting the previous point breaks the line: x values 0, none, 2, 3 give three points
      // and one line, from point 1 to point 2.
      previous.reset();
      continue;
    }
    g.points.push_back({*x, 0.0});
    const std::size_t here = g.points.size() - 1;
    if (previous) {
      g.cells.push_back({*previous, here});
      g.types.push_back(vtk_line);
    }
    previous = here;
  }
}

Grid lin1d_grid(const Report& r) {
  Grid g;
  std::vector<Number> xs;
  Array potential{"potential", real, {}}, analytic{"analytic", real, {}}, error{"error", real, {}},
      sample{"sample", integer, {}};
  for (const Sample& s : r.samples) {
    // The empty x goes into xs too, so that line_cells sees the gap; the value arrays skip it
    // because it gets no point.
    xs.push_back(s.x);
    if (!s.x) continue;
    potential.values.push_back(s.fe);
    analytic.values.push_back(s.exact);
    error.values.push_back(s.error);
    sample.values.push_back(s.i);
  }
  line_cells(g, xs);
  g.point_data = {potential, analytic, error, sample};
  return g;
}

Grid stripq_grid(const Report& r) {
  Grid g;
  // Segment i runs from node i to node i + 1; the report prints each inner node for both its segments.
  std::vector<Number> xs;
  for (const StripSegment& s : r.strip.segments) xs.push_back(s.x0);
  // n segments have n + 1 ends, so the last x1 closes the list; back() requires at least one
  // segment.
  xs.push_back(r.strip.segments.back().x1);
  line_cells(g, xs);
  Array density{"charge density", real, {}}, segment{"segment", integer, {}};
  for (std::size_t k = 0; k < r.strip.segments.size(); ++k) {
    // The same condition under which line_cells makes a line, so the values match the cells. With
    // the second of four ends missing, only segment 3 has a cell.
    if (!xs[k] || !xs[k + 1]) continue;
    density.values.push_back(r.strip.segments[k].density);
    segment.values.push_back(static_cast<double>(k + 1));
  }
  g.cell_data = {density, segment};
  g.field_data = {{"total charge", real, {r.strip.total}}};
  return g;
}

}  // namespace

int vtk_cell_type(int count) {
  switch (count) {
    case 3: return vtk_triangle;
    case 6: return vtk_quadratic_triangle;
    case 10:
    // One VTK type serves both orders; a reader tells them apart by the number of points in the
    // cell.
    case 15: return vtk_lagrange_triangle;
    case 8: return vtk_quadratic_quad;
    // 0 makes field_grid skip the element.
    default: return 0;
  }
}

std::vector<int> vtk_node_order(int count) {
  // The element's own numbering runs round the boundary with corners at even positions and
  // mid-side nodes at odd ones; VTK wants the four corners first.
  if (count == 8) return {0, 2, 4, 6, 1, 3, 5, 7};
  const int order = triangle_order(count);
  if (order == 0) return {};
  // A node is at (b, c) steps from the first vertex towards the second and the third: row b + c of the
  // element, position c in it.
  auto node = [](int b, int c) { return (b + c) * (b + c + 1) / 2 + c; };
  std::vector<int> nodes;
  // VTK lists the triangle's corners, then each side's inner nodes from its first corner, then the
  // triangle of the interior nodes the same way, one step in from each side.
  for (int n = order, inset = 0; n >= 0; n -= 3, ++inset) {
    if (n == 0) {
      nodes.push_back(node(inset, inset));
      break;
    }
    const int b0 = inset, c0 = inset;
    nodes.insert(nodes.end(), {node(b0, c0), node(b0 + n, c0), node(b0, c0 + n)});
    for (int k = 1; k < n; ++k) nodes.push_back(node(b0 + k, c0));
    for (int k = 1; k < n; ++k) nodes.push_back(node(b0 + n - k, c0 + k));
    // The third side runs from the third corner back to the first. Six nodes give 0 3 5 1 4 2, ten
    // give 0 6 9 1 3 7 8 5 2 4.
    for (int k = 1; k < n; ++k) nodes.push_back(node(b0, c0 + n - k));
  }
  return nodes;
}

std::string vtu(const Report& report) {
  Grid g;
  switch (report.program) {
    case Program::lin1d: g = lin1d_grid(report); break;
    case Program::stripq: g = stripq_grid(report); break;
    default: g = field_grid(report); break;
  }
  // Must follow the switch, since assigning the builder's result replaces the whole grid.
  g.field_strings.push_back({"program", {std::string(program_name(report.program))}});
  std::vector<std::string> errors;
  for (const ErrorReport& e : report.errors) {
    // An error number that is missing is shown as asterisks, so the report's error still gets its
    // entry.
    errors.push_back(e.routine + " " + (e.number ? std::to_string(*e.number) : std::string("*****")));
  }
  if (!errors.empty()) g.field_strings.push_back({"error reports", errors});
  return written(g);
}

}  // namespace fieldplot
