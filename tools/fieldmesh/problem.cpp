#include "problem.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "arith.h"
#include "capacity.h"
#include "fatal.h"
#include "problem_input.h"
#include "programs.h"
#include "renumber.h"

namespace fieldmesh {

namespace {

using fc::Capacity;

// What the program's records hold.
Capacity capacity_of(Program program) { return fc::facts_of(program).capacity; }

// A triangle of order N with its interior nodes has (N + 1)(N + 2) / 2 nodes: 3, 6, 10 and 15 for
// orders 1 to 4. One of order 3 with 9 nodes lacks the interior node and fails the test.
bool complete_triangle(const ElementType& t) {
  return t.dim == 2 && t.corners == 3 && t.nodes == (t.order + 1) * (t.order + 2) / 2;
}
bool eight_node_quadrilateral(const ElementType& t) { return t.dim == 2 && t.corners == 4 && t.nodes == 8; }

// What a triangle program says of quadrilaterals: from a geometry, they come of its recombination.
std::string no_quadrilateral(Program program, const std::string& input) {
  const std::string name = program_name(program);
  if (extension_of(input) == ".geo") {
    return "the geometry recombines its triangles into quadrilaterals (Recombine Surface, or Mesh.RecombineAll), "
           "and " + name + " has no quadrilateral element: remove the Recombine from " + input +
           ", or make the problem for hiorder with --quad (eight-node quadrilaterals)";
  }
  return "the mesh is of quadrilaterals, and " + name +
         " has no quadrilateral element: a mesh of triangles, or the problem for hiorder with --quad (eight-node "
         "quadrilaterals)";
}

// Whether the program has an element of this kind; otherwise what to do instead.
std::optional<std::string> unsupported(Program program, const std::string& input, const ElementType& t) {
  const std::string name = program_name(program);
  const fc::ProgramFacts& facts = fc::facts_of(program);
  const bool quadrilateral = facts.has(fc::Shape::quadrilateral);
  if (complete_triangle(t)) {
    const fc::ElementKind* kind = facts.element_of(t.nodes);
    if (kind && kind->shape == fc::Shape::triangle) return std::nullopt;
    if (facts.element_of(fc::triangle2.nodes)) return name + " has triangles of order 1 to 4: --order 4 or lower";
    return name + " has first-order triangles only: --order 1 or a first-order mesh";
  }
  if (t.dim == 2 && t.corners == 4) {
    if (!quadrilateral) return no_quadrilateral(program, input);
    if (eight_node_quadrilateral(t)) return std::nullopt;
    return "hiorder's quadrilateral has eight nodes: --quad makes them of the corners and the edges' midpoints";
  }
  if (t.dim == 2 && t.corners == 3) {
    return name + "'s triangles have all the nodes of their order, interior nodes included: "
                  "--set Mesh.SecondOrderIncomplete=0";
  }
  return name + " has triangles" + std::string(quadrilateral ? " and quadrilaterals" : "") + " only";
}

std::string group_label(const PhysicalGroup& g) {
  return g.name.empty() ? std::to_string(g.tag) : "'" + g.name + "'";
}

std::string dim_noun(int dim) {
  switch (dim) {
    case 0: return "point";
    case 1: return "curve";
    case 2: return "surface";
  }
  return "volume";
}

// The groups that the $PhysicalNames section of a mesh file names, as "curve 1 'left'", whether or not an
// element carries them: Gmsh keeps only the groups that elements carry.  The section is text in binary
// files too.
std::vector<std::string> physical_names(const std::string& input) {
  std::vector<std::string> names;
  if (extension_of(input) != ".msh") return names;
  std::ifstream file(input, std::ios::binary);
  std::string line;
  while (std::getline(file, line) && !line.starts_with("$PhysicalNames")) {
  }
  std::size_t count = 0;
  if (!(file >> count)) return names;
  std::getline(file, line);
  for (std::size_t i = 0; i < count && std::getline(file, line) && !line.starts_with("$"); ++i) {
    std::istringstream fields(line);
    int dim = 0, tag = 0;
    std::string name;
    if (!(fields >> dim >> tag)) break;
    std::getline(fields >> std::ws, name);
    if (name.size() >= 2 && name.front() == '"') name = name.substr(1, name.find('"', 1) - 1);
    names.push_back(dim_noun(dim) + " " + std::to_string(tag) + (name.empty() ? "" : " '" + name + "'"));
  }
  return names;
}

// Why the mesh has no physical groups, and what to do.
std::string no_groups(const std::string& input) {
  const std::vector<std::string> named = physical_names(input);
  if (named.empty()) return "it has no physical groups at all";
  std::string text = "its $PhysicalNames names " + std::to_string(named.size()) + " group" +
                     (named.size() == 1 ? "" : "s") + " (";
  for (std::size_t i = 0; i < named.size(); ++i) text += (i ? ", " : "") + named[i];
  return text + "), but no element of the mesh carries one, as Gmsh writes a mesh of format 2 saved with "
                "Mesh.SaveAll=1 (-save_all): save the mesh again without Mesh.SaveAll, the groups given as "
                "Physical Curve and Physical Surface on the geometry's entities, or give fieldmesh the .geo itself";
}

// The groups of the allowed dimensions that a command-line name or number means.
std::vector<const PhysicalGroup*> groups_named(const Mesh& mesh, const std::string& input, const std::string& option,
                                               const std::string& group, std::initializer_list<int> dims) {
  int number = 0;
  const auto [ptr, ec] = std::from_chars(group.data(), group.data() + group.size(), number);
  const bool numbered = ec == std::errc{} && ptr == group.data() + group.size();
  std::vector<const PhysicalGroup*> found;
  for (const PhysicalGroup& g : mesh.groups) {
    if (std::find(dims.begin(), dims.end(), g.dim) == dims.end()) continue;
    if (g.name == group || (numbered && g.tag == number)) found.push_back(&g);
  }
  if (numbered && std::any_of(found.begin(), found.end(), [&](const PhysicalGroup* g) { return g->dim != found[0]->dim; })) {
    throw MeshError("the number " + group + " of " + option +
                    " is that of a physical point and of a physical curve: give them names in the geometry and "
                    "use a name");
  }
  if (found.empty()) {
    std::ostringstream text;
    text << "the mesh has no physical ";
    for (auto d = dims.begin(); d != dims.end(); ++d) text << (d == dims.begin() ? "" : " or ") << dim_noun(*d);
    text << " " << (numbered ? group : "'" + group + "'") << " for " << option << ": ";
    if (mesh.groups.empty()) {
      text << no_groups(input);
    } else {
      text << "it has";
      for (std::size_t i = 0; i < mesh.groups.size(); ++i) {
        const PhysicalGroup& g = mesh.groups[i];
        text << (i ? ", " : " ") << dim_noun(g.dim) << " " << g.tag;
        if (!g.name.empty()) text << " '" << g.name << "'";
      }
    }
    throw MeshError(text.str());
  }
  return found;
}

// The nearest single, as the programs hold it.
float single(double v) { return static_cast<float>(v); }

// The shoelace sum over the corners, positive when they run counterclockwise: (0, 0), (2, 0), (0,
// 1) give 2 / 2 = 1, and the reverse order gives -1. The products are formed in double, where a
// product of two singles is exact.
double signed_area(const std::vector<std::array<float, 2>>& corner) {
  double twice = 0;
  for (std::size_t i = 0; i < corner.size(); ++i) {
    const auto& p = corner[i];
    const auto& q = corner[(i + 1) % corner.size()];
    twice += static_cast<double>(p[0]) * q[1] - static_cast<double>(q[0]) * p[1];
  }
  return twice / 2;
}

// Two significant digits, rounded up.
double rounded_up(double v) {
  // v must be positive. For 0.0312 the unit is 0.001, and 31.2 units become 32, thus 0.032. The
  // 1e-9 keeps a value that already has two digits from going up a step through rounding error in
  // the division.
  const double unit = std::pow(10.0, std::floor(std::log10(v)) - 1);
  return std::ceil(v / unit - 1e-9) * unit;
}

std::string text_of(double v) {
  std::ostringstream text;
  text << v;
  return text.str();
}

// How many times the counts exceed the capacity, as a ratio of areas.
double excess(const Capacity& cap, std::size_t nodes, std::size_t elements) {
  // The scarcer of the two decides: 1200 nodes for 1000 places and 900 elements for 2000 give 1.2.
  // A ratio of exactly 1 still fits.
  return std::max(static_cast<double>(nodes) / cap.nodes, static_cast<double>(elements) / cap.elements);
}

MeshRequest request_of(const Command& c) {
  const Capacity cap = capacity_of(c.program);
  return {c.input, c.order, c.quad, c.size, c.settings, c.limits,
          {program_name(c.program), static_cast<std::size_t>(cap.nodes), static_cast<std::size_t>(cap.elements)}};
}

// Shared nodes count once and nodes of no element not at all, as in make_problem, so a trial mesh
// is measured by the same counts as the refused one.
std::pair<std::size_t, std::size_t> counts_of(const Mesh& mesh) {
  std::set<std::size_t> nodes;
  for (const Element& e : mesh.elements) nodes.insert(e.nodes.begin(), e.nodes.end());
  return {nodes.size(), mesh.elements.size()};
}

// Both counts fall about with the square of the size, less where the boundary's nodes weigh much: from
// that estimate, larger sizes until the geometry's mesh fits.
std::string fitting_size(const Command& command, const CapacityError& e) {
  const Capacity cap = capacity_of(command.program);
  // A mesh four times too large needs about twice the size; the further tenth leaves room. From
  // size 0.1 that makes 0.1 * 2 * 1.1 = 0.22.
  double h = e.size * std::sqrt(excess(cap, e.nodes, e.elements)) * 1.1;
  // A mesh file has no geometry to mesh again here, so the estimate itself is the advice.
  if (extension_of(command.input) != ".geo") return "mesh it with elements of about size " + text_of(rounded_up(h));
  for (int attempt = 0; attempt < 8; ++attempt) {
    h = rounded_up(h);
    // The trial keeps the order, quadrilaterals and settings of the command, since these change
    // the counts too.
    Command trial = command;
    trial.size = h;
    std::vector<std::string> unused;
    std::pair<std::size_t, std::size_t> counts;
    try {
      counts = counts_of(load_mesh(request_of(trial), unused));
    } catch (const MeshError&) {
      break;
    }
    const double over = excess(cap, counts.first, counts.second);
    if (over <= 1) return "try --size " + text_of(h);
    // The excess is above 1 here, so the size grows by more than a tenth each round, even when the
    // mesh is barely too large.
    h *= std::max(std::sqrt(over), 1.0) * 1.1;
  }
  return "no --size up to " + text_of(h) + " makes it fit: a lower --order or a smaller region";
}

// A triangle's nodes other than its vertices count, for TRIELM, as lying at their regular places on the
// straight-sided triangle of its vertices, whatever coordinates they are given; Gmsh puts those of a
// curved side on the curve.  Each node that Gmsh puts off its place is written at the place instead, formed
// in the programs' arithmetic as the lattice of the triangle lays it out: node (a, b, c) of triangle
// coordinates at (a v1 + b v2 + c v3) / N, from the vertices as written.  A node on a side that two
// triangles share gets the same place from both, as only the side's two vertices enter it.  Nodes that
// Gmsh puts at their places, up to its own rounding, keep Gmsh's coordinates.  Returns the largest
// distance from Gmsh's node to its place, relative to the longest side of the element.
double straighten(const Connectivity& elements, const std::vector<std::array<double, 2>>& gmsh_xy,
                  std::vector<std::array<float, 2>>& xy) {
  using fc::Real;
  std::vector<bool> placed(xy.size(), false);
  double worst = 0;
  for (const std::vector<int>& e : elements) {
    const int n = static_cast<int>(e.size());
    const int order = fc::triangle_order(n);
    if (order < 2) continue;
    const std::array<std::size_t, 3> v = {static_cast<std::size_t>(e[0]), static_cast<std::size_t>(e[static_cast<std::size_t>(n - order - 1)]),
                                          static_cast<std::size_t>(e[static_cast<std::size_t>(n - 1)])};
    double size = 0;
    for (int i = 0; i < 3; ++i) {
      const auto& p = gmsh_xy[v[static_cast<std::size_t>(i)]];
      const auto& q = gmsh_xy[v[static_cast<std::size_t>((i + 1) % 3)]];
      size = std::max(size, std::hypot(p[0] - q[0], p[1] - q[1]));
    }
    for (int r = 0; r <= order; ++r) {
      for (int c = 0; c <= r; ++c) {
        const int a = order - r, b = r - c;
        if (a == order || b == order || c == order) continue;  // a vertex
        const auto k = static_cast<std::size_t>(e[static_cast<std::size_t>(r * (r + 1) / 2 + c)]);
        double off = 0;
        for (std::size_t d = 0; d < 2; ++d) {
          const double regular = (a * gmsh_xy[v[0]][d] + b * gmsh_xy[v[1]][d] + c * gmsh_xy[v[2]][d]) / order;
          off = std::hypot(off, gmsh_xy[k][d] - regular);
        }
        if (off <= 1e-9 * size) continue;
        worst = std::max(worst, off / size);
        if (placed[k]) continue;
        placed[k] = true;
        try {
          std::array<float, 2> place{};
          for (std::size_t d = 0; d < 2; ++d) {
            auto at = [&](std::size_t i) { return Real::from_float(xy[v[i]][d]); };
            const Real coordinate =
                (fc::real(a) * at(0) + fc::real(b) * at(1) + fc::real(c) * at(2)) / fc::real(order);
            place[d] = coordinate.to_float();
          }
          xy[k] = place;
        } catch (const fc::Fatal&) {
          // Coordinates so near the single range's end that the place cannot be formed: Gmsh's stay.
        }
      }
    }
  }
  return worst;
}

// The warning for nodes moved from the geometry's curves, with what follows the curves instead.
std::string curved_warning(const Command& command, double worst) {
  const std::string program = program_name(command.program);
  std::ostringstream text;
  text << std::setprecision(2) << "warning: the geometry's curves lie off the straight sides of the triangles, by up "
       << "to " << worst << " of an element's size: " << program
       << " takes the nodes of a triangle other than its vertices at their places on the straight-sided triangle, "
          "and they are written there, so the problem solved is that of the polygon of the vertices, where a "
          "higher order gains little; ";
  if (command.quad) {
    text << "these are the six-node triangles that remain beside the quadrilaterals, whose sides follow the curves";
  } else {
    text << "for sides that follow the curves, "
         << (fc::facts_of(command.program).has(fc::Shape::quadrilateral) ? "" : "hiorder with ")
         << "--quad (eight-node quadrilaterals), or a smaller --size";
  }
  return text.str();
}

}  // namespace

std::vector<int> node_order(const ElementType& t, bool counterclockwise) {
  std::vector<int> order(static_cast<std::size_t>(t.nodes), -1);
  if (complete_triangle(t)) {
    // Node (a, b, c) in steps towards the first, second and third vertex lies in row N - a at place c.
    const int n = t.order;
    // In a triangle of order 2, the node at u = 0.5, v = 0 has a = 1, b = 1, c = 0 and lies in row
    // 1, which starts at place 1: it goes to place 1, or to place 2 when clockwise. Exchanging b
    // and c mirrors the rows and leaves the first vertex at place 0. Rounding is needed because
    // coordinates such as 1/3 are inexact.
    for (int k = 0; k < t.nodes; ++k) {
      const double u = t.local[2 * k], v = t.local[2 * k + 1];
      const int a = static_cast<int>(std::lround(n * (1 - u - v)));
      const int b = static_cast<int>(std::lround(n * u));
      const int c = n - a - b;
      const int r = n - a;
      order[static_cast<std::size_t>(r * (r + 1) / 2 + (counterclockwise ? c : b))] = k;
    }
  } else if (eight_node_quadrilateral(t)) {
    // Round the reference square's centre from Gmsh's first corner.
    auto turn = [&](int k) {
      const double start = std::atan2(t.local[1], t.local[0]);
      double a = std::atan2(t.local[2 * k + 1], t.local[2 * k]) - start;
      if (!counterclockwise) a = -a;
      // Angles are brought into one full turn from the first corner; a tiny negative one stays as
      // it is, so that rounding cannot send a node at the start to the end.
      return a < -1e-9 ? a + 2 * std::numbers::pi : a;
    };
    for (int k = 0; k < 8; ++k) order[static_cast<std::size_t>(k)] = k;
    // Corners and midpoints alternate round the square, so sorting by angle gives 0 4 1 5 2 6 3 7
    // counterclockwise and 0 7 3 6 2 5 1 4 clockwise.
    std::sort(order.begin(), order.end(), [&](int p, int q) { return turn(p) < turn(q); });
  } else {
    return {};
  }
  return order;
}

namespace {

// Every kind of element of the mesh is one that the program has.  A quadrilateral is refused for what it
// is, whatever its nodes.
void check_element_types(const Mesh& mesh, const Command& command, const Capacity& cap) {
  const std::string program = program_name(command.program);
  for (const auto& [type, t] : mesh.types) {
    if (t.nodes > cap.element_nodes && t.corners != 4) {
      throw MeshError("the mesh has elements of " + std::to_string(t.nodes) + " nodes (" + t.name + "), beyond the " +
                      std::to_string(cap.element_nodes) + " nodes of an element of " + program +
                      (cap.element_nodes == 3 ? ": --order 1" : ": --order 4 or lower"));
    }
    if (const auto why = unsupported(command.program, command.input, t)) {
      throw MeshError("the mesh has elements of type " + t.name + ": " + *why);
    }
  }
}

// The nodes of the elements, first numbered as Gmsh numbers them: by tag the place of each in `xy`, its
// coordinates in single as the programs hold them, and Gmsh's own.
struct PlaneNodes {
  std::map<std::size_t, int> index;
  std::vector<std::array<float, 2>> xy;
  std::vector<std::array<double, 2>> gmsh_xy;
};

// The nodes that the elements use, all in one plane of constant z.
PlaneNodes plane_nodes(const Mesh& mesh) {
  PlaneNodes n;
  for (const Element& e : mesh.elements) {
    for (std::size_t tag : e.nodes) n.index.emplace(tag, 0);
  }
  double zlow = 0, zhigh = 0;
  for (auto& [tag, k] : n.index) {
    const auto at = mesh.nodes.find(tag);
    if (at == mesh.nodes.end()) throw MeshError("an element of the mesh has node " + std::to_string(tag) + ", which the mesh lacks");
    const auto& [x, y, z] = at->second;
    if (n.xy.empty()) zlow = zhigh = z;
    zlow = std::min(zlow, z);
    zhigh = std::max(zhigh, z);
    k = static_cast<int>(n.xy.size());
    n.xy.push_back({single(x), single(y)});
    n.gmsh_xy.push_back({x, y});
  }
  if (zhigh != zlow) {
    throw MeshError("the mesh's nodes lie at z from " + std::to_string(zlow) + " to " + std::to_string(zhigh) +
                    ": the programs' problems lie in a plane of constant z");
  }
  return n;
}

// The elements with their nodes in the programs' order, turned counterclockwise, and the sum of their
// sizes' squares (of the equilateral triangle or the square of each one's area), for the size of the
// elements that a refusal names.
struct OrderedElements {
  Connectivity connectivity;
  double size_sum = 0;
};

OrderedElements ordered_elements(const Mesh& mesh, const PlaneNodes& nodes) {
  OrderedElements o;
  for (std::size_t ie = 0; ie < mesh.elements.size(); ++ie) {
    const Element& e = mesh.elements[ie];
    const ElementType& t = mesh.types.at(e.type);
    std::vector<std::array<float, 2>> corner;
    for (int k = 0; k < t.corners; ++k) corner.push_back(nodes.xy[static_cast<std::size_t>(nodes.index.at(e.nodes[static_cast<std::size_t>(k)]))]);
    const double area = signed_area(corner);
    if (area == 0) {
      throw MeshError("element " + std::to_string(ie + 1) + " of the mesh has no area in single precision, at (" +
                      std::to_string(corner[0][0]) + ", " + std::to_string(corner[0][1]) + ")");
    }
    o.size_sum += t.corners == 3 ? std::fabs(area) * 4 / std::sqrt(3.0) : std::fabs(area);
    std::vector<int> ordered;
    for (int k : node_order(t, area > 0)) ordered.push_back(nodes.index.at(e.nodes[static_cast<std::size_t>(k)]));
    o.connectivity.push_back(std::move(ordered));
  }
  return o;
}

// A mesh of more nodes or elements than the program holds is refused with the size of its elements.
void check_capacity(const Command& command, const Capacity& cap, std::size_t nodes, const OrderedElements& elements) {
  const std::size_t count = elements.connectivity.size();
  if (excess(cap, nodes, count) <= 1) return;
  const double size = command.size ? *command.size : std::sqrt(elements.size_sum / static_cast<double>(count));
  throw CapacityError("the mesh has " + std::to_string(nodes) + " nodes and " + std::to_string(count) +
                          " elements, beyond the capacity of this build of " + program_name(command.program) + ", " +
                          std::to_string(cap.nodes) + " nodes and " + std::to_string(cap.elements) +
                          " elements (the elements are of about size " + text_of(rounded_up(size)) + ")",
                      nodes, count, size);
}

// The prescribed potentials of --fix, by node in Gmsh's order, each with the group that gave it.
std::map<int, std::pair<double, std::string>> prescribed_potentials(const Mesh& mesh, const Command& command,
                                                                     const PlaneNodes& nodes) {
  std::map<int, std::pair<double, std::string>> fixed;
  for (const auto& [group, value] : command.fix) {
    for (const PhysicalGroup* g : groups_named(mesh, command.input, "--fix", group, {0, 1})) {
      std::size_t used = 0;
      for (std::size_t tag : g->nodes) {
        const auto at = nodes.index.find(tag);
        if (at == nodes.index.end()) continue;
        ++used;
        const auto [prior, fresh] = fixed.try_emplace(at->second, value, group_label(*g));
        if (!fresh && prior->second.first != value) {
          const auto& p = nodes.xy[static_cast<std::size_t>(at->second)];
          std::ostringstream text;
          text << "the node at (" << p[0] << ", " << p[1] << ") is in group " << prior->second.second << " at "
               << prior->second.first << " and in group " << group_label(*g) << " at " << value
               << ": give the groups the same potential, or make them meet nowhere";
          throw MeshError(text.str());
        }
      }
      if (used == 0) {
        throw MeshError("the physical " + dim_noun(g->dim) + " " + group_label(*g) +
                        " of --fix has no node on the mesh's surfaces");
      }
    }
  }
  if (fixed.empty()) {
    throw MeshError("no potential is prescribed, so the problem has no unique solution: --fix GROUP=VALUE for a "
                    "physical curve or point of the mesh");
  }
  return fixed;
}

// The values of an option by surface (--source, --material), each with the group that gave it.
template <typename Value>
std::map<int, std::pair<Value, std::string>> values_by_surface(const Mesh& mesh, const std::string& input,
                                                               const std::string& option,
                                                               const std::vector<GroupValue<Value>>& assignments) {
  std::map<int, std::pair<Value, std::string>> value_of;
  for (const auto& [group, value] : assignments) {
    for (const PhysicalGroup* g : groups_named(mesh, input, option, group, {2})) {
      for (int surface : g->entities) {
        const auto [prior, fresh] = value_of.try_emplace(surface, value, group_label(*g));
        if (!fresh && prior->second.first != value) {
          std::ostringstream text;
          text << "surface " << surface << " is in group " << prior->second.second << " with " << option << " "
               << prior->second.first << " and in group " << group_label(*g) << " with " << value
               << ": one value for each surface";
          throw MeshError(text.str());
        }
      }
    }
  }
  return value_of;
}

// The problem with its nodes renumbered by reverse Cuthill-McKee, the profiles of both numberings, each
// element's source and material from its surface, and the prescribed potentials by node number.
Problem renumbered_problem(const Mesh& mesh, const Command& command, const PlaneNodes& nodes,
                           const Connectivity& connectivity, const std::map<int, std::pair<double, std::string>>& fixed) {
  const auto source = values_by_surface(mesh, command.input, "--source", command.source);
  const auto material = values_by_surface(mesh, command.input, "--material", command.material);
  const std::vector<std::array<float, 2>>& xy = nodes.xy;
  std::vector<int> gmsh_position(xy.size());
  for (std::size_t k = 0; k < xy.size(); ++k) gmsh_position[k] = static_cast<int>(k);
  const std::vector<int> position = reverse_cuthill_mckee(static_cast<int>(xy.size()), connectivity);

  Problem p;
  std::vector<bool> prescribed(xy.size(), false);
  for (const auto& [k, value] : fixed) prescribed[static_cast<std::size_t>(k)] = true;
  const int n = static_cast<int>(xy.size());
  p.given_profile = numbering::assembled_profile(n, connectivity, prescribed, gmsh_position);
  p.profile = numbering::assembled_profile(n, connectivity, prescribed, position);
  p.nodes.resize(xy.size());
  for (std::size_t k = 0; k < xy.size(); ++k) p.nodes[static_cast<std::size_t>(position[k])] = xy[k];
  for (std::size_t ie = 0; ie < connectivity.size(); ++ie) {
    ProblemElement e;
    for (int k : connectivity[ie]) e.nodes.push_back(position[static_cast<std::size_t>(k)] + 1);
    const int surface = mesh.elements[ie].surface;
    if (const auto s = source.find(surface); s != source.end()) e.source = single(s->second.first);
    if (const auto m = material.find(surface); m != material.end()) e.material = m->second.first;
    p.elements.push_back(std::move(e));
  }
  for (const auto& [k, value] : fixed) p.fixed.emplace_back(position[static_cast<std::size_t>(k)] + 1, single(value.first));
  std::sort(p.fixed.begin(), p.fixed.end());
  return p;
}

}  // namespace

Problem make_problem(const Mesh& mesh, const Command& command) {
  const Capacity cap = capacity_of(command.program);
  check_element_types(mesh, command, cap);
  PlaneNodes nodes = plane_nodes(mesh);
  const OrderedElements elements = ordered_elements(mesh, nodes);
  check_capacity(command, cap, nodes.xy.size(), elements);
  std::vector<std::string> warnings;
  if (const double worst = straighten(elements.connectivity, nodes.gmsh_xy, nodes.xy); worst > 1e-3) {
    warnings.push_back(curved_warning(command, worst));
  }
  const auto fixed = prescribed_potentials(mesh, command, nodes);
  Problem p = renumbered_problem(mesh, command, nodes, elements.connectivity, fixed);
  p.warnings = std::move(warnings);
  return p;
}

Problem problem_of(const Command& command, std::vector<std::string>& log) {
  if (command.renumber) return renumbered(read_problem(command.input, command.program));
  try {
    return make_problem(load_mesh(request_of(command), log), command);
  } catch (const CapacityError& e) {
    throw MeshError(std::string(e.what()) + ": " + fitting_size(command, e) + std::string(fc::larger_build));
  }
}

}  // namespace fieldmesh
