#include "mesh_lists.h"

#include <algorithm>
#include <string>

#include "errmsg.h"

namespace fc {

namespace {

// The most node numbers an element line gives: a triangle of order 4.
constexpr std::int32_t largest_element = 15;

// The end of input inside a list: reported where the program has a number for it, and the input routine
// returns; without one, the end of the run, but for the last list, which it completes.
bool input_ended(const MeshInput& in, bool last_list) {
  if (in.reports.input_ended != 0) {
    ERRMSG(in.con, in.reports.input_routine, in.reports.input_ended);
  } else if (!last_list) {
    in.con.end_of_input();
  }
  return false;
}

[[noreturn]] void refuse(const MeshInput& in, std::int32_t number, const std::string& what) {
  fc::refuse_input(in.con, in.reports.input_routine, number, what);
}

// The node numbers that a problem of nnodes nodes has, for a refusal.
std::string known_nodes(std::int32_t nnodes) {
  if (nnodes == 0) return "the node list is empty";
  if (nnodes == 1) return "the only node is node 1";
  return "the nodes are numbered 1 to " + std::to_string(nnodes);
}

bool is_node(std::int32_t n, std::int32_t nnodes) { return n >= 1 && n <= nnodes; }

using NodeNumbers = Vec<std::int32_t, largest_element>;

// One element line into its columns; false where the input ended first.
bool read_element_line(Console& con, ElementLine line, std::int32_t per_element, std::int32_t& count,
                       NodeNumbers& nodes, Real& source, std::int32_t& extra) {
  ReadStatement st(con.reader());
  if (line == ElementLine::counted) {
    bool filled = st.item(count) && st.item(source);
    for (std::int32_t i = 1; filled && i <= std::min(count, largest_element); ++i) filled = st.item(nodes(i));
    return filled;
  }
  count = per_element;
  bool filled = true;
  for (std::int32_t i = 1; filled && i <= count; ++i) filled = st.item(nodes(i));
  filled = filled && st.item(source);
  if (line == ElementLine::vertices_and_material) filled = filled && st.item(extra);
  return filled;
}

void echo_element(Console& con, const ElementList& list, std::int32_t ie, std::int32_t count,
                  const NodeNumbers& nodes, Real source, std::int32_t extra) {
  con.write_list(list.echo, [&](Statement& st) {
    if (list.line == ElementLine::counted) st << ie << count << source;
    for (std::int32_t i = 1; i <= count; ++i) st << nodes(i);
    if (list.line != ElementLine::counted) st << source;
    if (list.line == ElementLine::vertices_and_material) st << extra;
  });
}

}  // namespace

bool read_nodes(const MeshInput& in, const NodeList& list, const Nodes& nodes) {
  Console& con = in.con;
  const auto capacity = static_cast<std::int32_t>(nodes.x.length());
  con.write(list.heading);
  nodes.nnodes = 0;
  Real xold = list.start;
  Real yold = list.start;
  Real xin;
  Real yin;
  while (true) {
    if (!con.read(xin, yin)) return input_ended(in, false);
    if (xin == xold && yin == yold) return true;
    if (nodes.nnodes == capacity) {
      refuse(in, in.reports.too_many_nodes,
             beyond_capacity("node", capacity,
                             "the node list ends with a line that repeats the coordinates of the node before it"));
    }
    nodes.nnodes = nodes.nnodes + 1;
    nodes.x(nodes.nnodes) = xin;
    nodes.y(nodes.nnodes) = yin;
    xold = xin;
    yold = yin;
    con.write(list.echo, nodes.nnodes, xin, yin);
  }
}

bool read_elements(const MeshInput& in, const ElementList& list, const Elements& elements, std::int32_t nnodes) {
  Console& con = in.con;
  const auto capacity = static_cast<std::int32_t>(elements.source.length());
  const bool counted = list.line == ElementLine::counted;
  con.write(list.heading);
  elements.nelems = 0;
  // The line's values, kept from one line to the next, and the node numbers of the last element.
  NodeNumbers rdnod;
  NodeNumbers prvnod;
  std::int32_t count = 0;
  Real source;
  std::int32_t extra = 0;
  while (true) {
    if (!read_element_line(con, list.line, elements.per_element, count, rdnod, source, extra)) {
      return input_ended(in, false);
    }
    const std::int32_t ie = elements.nelems + 1;
    if (count > elements.per_element) {
      refuse(in, in.reports.too_many_element_nodes,
             "element " + std::to_string(ie) + " has " + std::to_string(count) + " nodes, but an element has at most " +
                 std::to_string(elements.per_element));
    }
    bool repeat = true;
    for (std::int32_t i = 1; i <= count; ++i) repeat = repeat && rdnod(i) == prvnod(i);
    if (repeat) return true;
    if (elements.nelems == capacity) {
      refuse(in, in.reports.too_many_elements,
             beyond_capacity("element", capacity,
                             counted ? "the element list ends with a line that repeats the node numbers of the "
                                       "element before it"
                                     : "the element list ends with a line that repeats the vertex triple of the "
                                       "element before it"));
    }
    for (std::int32_t i = 1; i <= count; ++i) {
      if (!is_node(rdnod(i), nnodes)) {
        refuse(in, in.reports.node_out_of_range,
               "element " + std::to_string(ie) + " names node " + std::to_string(rdnod(i)) + ", but " +
                   known_nodes(nnodes));
      }
    }
    elements.nelems = ie;
    for (std::int32_t i = 1; i <= count; ++i) {
      elements.nodes((ie - 1) * elements.per_element + i) = rdnod(i);
      prvnod(i) = rdnod(i);
    }
    elements.source(ie) = source;
    if (counted || list.line == ElementLine::vertices_and_material) elements.extra(ie) = counted ? count : extra;
    echo_element(con, list, ie, count, rdnod, source, extra);
  }
}

bool read_potentials(const MeshInput& in, const PotentialList& list, const Potentials& potentials) {
  Console& con = in.con;
  con.write(list.heading);
  for (std::int32_t n = 1; n <= potentials.nnodes; ++n) potentials.fixed(n) = false;
  for (std::int32_t n = 1; n <= potentials.cleared; ++n) potentials.pot(n) = Real();
  std::int32_t previous = 0;
  std::int32_t n = 0;
  Real v;
  while (true) {
    if (!con.read(n, v)) return input_ended(in, true);
    if (n == previous) return true;
    if (!is_node(n, potentials.nnodes)) {
      refuse(in, in.reports.node_out_of_range,
             "a potential is prescribed for node " + std::to_string(n) + ", but " + known_nodes(potentials.nnodes));
    }
    potentials.fixed(n) = true;
    potentials.pot(n) = v;
    previous = n;
    con.write(list.echo, n, v);
  }
}

// Each segment continues the nodes from the last one, so the last coordinate is the sum of the accepted
// lengths.
void read_segments(Console& con, const Reports& reports, std::int32_t capacity, std::int32_t& nodes,
                   const Store<Real>& xnode) {
  while (true) {
    std::int32_t k = 0;
    Real w;
    if (!con.read(k, w)) return;
    // Compared as k > capacity - nodes, so that no k from the input can overflow nodes + k.
    if (k <= 0 || k > capacity - nodes) {
      ERRMSG(con, reports.input_routine, reports.refused_segment(k));
      continue;
    }
    const Real x0 = xnode(nodes);
    const std::int32_t m = nodes;
    w = w + x0;
    nodes = nodes + k;
    const Real fk = real(nodes - m);
    // Each node is weighed between the segment's two ends; node m is recomputed as (k x0) / k.
    for (std::int32_t j = m; j <= nodes; ++j) {
      xnode(j) = real(nodes - j) * x0 - real(m - j) * w;
      xnode(j) = xnode(j) / fk;
    }
  }
}

}  // namespace fc
