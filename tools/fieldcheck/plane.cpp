// The two-dimensional programs: lintri, hiorder, hiordtri and satmag.
#include <algorithm>
#include <array>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "capacity.h"
#include "checker.h"
#include "console.h"
#include "fatal.h"
#include "hiorder.h"
#include "lintri.h"
#include "satmag.h"

namespace fieldcheck {

namespace {

using fc::Real;
using namespace fc::literals;

// How a program reads its lists and which elements it has.
struct Rules {
  // Stands for the node before the first. An ordinary first node differs from it and so does not
  // count as a repeat; a first line with exactly these coordinates would end the list with no
  // nodes.
  Real start;                   // the coordinates that the first node line is compared with
  std::int32_t ended_report;    // MESHIN's error number at the end of input in a list; 0: hiorder's rules
  std::int32_t mxnode;
  std::int32_t mxelem;
  bool counted_elements;        // element lines "count source node...", else "i j k source [material]"
  bool material;
  bool quadrilateral;           // the eight-node quadrilateral is an element
  std::string_view area_routine;
};

// The values are given by position, so they must follow the order of the fields in Rules. The
// three bools stand side by side, and two of them exchanged would still compile.
Rules rules_of(Program program) {
  switch (program) {
    case Program::lintri: return {1.0e35_r, 3, lintri::MXNODE, lintri::MXELEM, false, false, false, "TRIMAT"};
    case Program::satmag: return {1.0e35_r, 1, satmag::MXNODE, satmag::MXELEM, false, true, false, "TRIMAT"};
    case Program::hiorder: return {1.0e30_r, 0, hiorder::MXNODE, hiorder::MXELEM, true, false, true, "TRIELM"};
    default:  // hiordtri: hiorder's routines without the quadrilateral
      return {1.0e35_r, 0, hiorder::MXNODE, hiorder::MXELEM, true, false, false, "TRIELM"};
  }
}

struct Node {
  Real x, y;
  int line;
};

// For a stored element count is at least 1 and equals nodes.size(), and each number has been
// tested against the node list. Lines with a count of 0 or less end the list and are not stored.
// The order of the nodes is kept, since it decides which of them are the vertices.
struct Element {
  std::int32_t count;
  std::vector<std::int32_t> nodes;
  std::int32_t material;
  int line;
};

// The node number was tested against the node list before the entry was stored, so it can be used
// as an index after subtracting 1.
struct Potential {
  std::int32_t node;
  Real value;
  int line;
};

// Numbers are positions: node or element n is at index n - 1. Entries are only appended, so a
// number once given stays valid.
struct Plane {
  std::vector<Node> nodes;
  std::vector<Element> elements;
  std::vector<Potential> fixed;
};

std::string to_s(std::int32_t n) { return std::to_string(n); }

using hiorder::triangle_order;

// Reads the three lists into p_ the way the program would, then judges them as a whole. What the
// program refuses while reading ends the check at once; what would only go wrong later is found by
// the check functions, which rely on the tests made while reading.
class PlaneCheck {
 public:
  explicit PlaneCheck(Input& input) : in_(input), rules_(rules_of(input.program())), name_(input.program_name()) {}

  void run() {
    // A list cut off by the end of input returns false and the lists after it are not read, but
    // the checks still run on what is there, as the program does. A stop throws out of run() and
    // skips them.
    if (read_nodes() && read_elements()) read_fixed();
    check_nodes();
    check_elements();
    check_fixed();
    check_connection();
  }

 private:
  // The end of input inside a list: lintri and satmag report it and run on what they have, hiorder and
  // hiordtri stop unless it is the list of prescribed potentials.
  bool ended(std::string_view list, std::string_view closing) {
    // stop() throws, so the rest is reached only by programs with an error number of their own.
    // The false returned there is passed on by the callers and means that no further list is to be
    // read.
    if (rules_.ended_report == 0) {
      in_.stop(in_.last_line(), "the input ends inside the " + std::string(list) + ", where " + std::string(name_) +
                                    " needs more numbers: the run stops here; end the list with " + std::string(closing));
    }
    in_.report().outline.input_reports.push_back("MESHIN " + to_s(rules_.ended_report));
    in_.error(in_.last_line(), "the input ends inside the " + std::string(list) + ": " + std::string(name_) +
                                   " reports MESHIN error " + to_s(rules_.ended_report) +
                                   " and runs on what it has read; end the list with " + std::string(closing));
    return false;
  }

  // A list ended by a repeated key, followed by a line that looks like more of the same list.
  void ended_early(int line, const std::string& what, int values_per_entry, std::string_view read_as) {
    // A guess from the number of values alone. After the node list, a line of two values looks
    // like a node, because an element line for a triangle has at least four. Any other count is
    // taken as the next list and gives no warning.
    const int next = in_.next_line_with_values(line);
    if (next == 0 || in_.values_on_line(next) != values_per_entry) return;
    in_.warning(line, what + "; line " + std::to_string(next) + " after it looks like one more entry but is read as " +
                          std::string(read_as) + "; if the list goes on, change this line");
  }

  bool read_nodes() {
    // Kept outside the loop on purpose: a null value leaves the number of the line before in
    // place. A line with only a slash after a node therefore repeats that node and ends the list.
    Real xold = rules_.start, yold = rules_.start, xin, yin;
    while (true) {
      Read rd(in_, "a node line");
      if (!(rd.item(xin, "x") && rd.item(yin, "y"))) {
        return ended("node list", "a line that repeats the last node's coordinates");
      }
      rd.complete();
      // Both coordinates must be exactly equal, and only the node directly before is compared. The
      // coordinates of an older node make a new node, which check_nodes warns about.
      if (xin == xold && yin == yold) {
        if (!p_.nodes.empty()) {
          ended_early(rd.first_line(),
                      "the node list ends at this line, which repeats the coordinates of node " + to_s(node_count()),
                      2, "an element");
        }
        return true;
      }
      // Tested after the repeat, so a list of exactly mxnode nodes can still be closed; only one
      // more different node stops the run.
      if (node_count() == rules_.mxnode) {
        in_.stop(rd.last_line(), "node " + to_s(rules_.mxnode + 1) + " is more than the " + to_s(rules_.mxnode) + " nodes this build of " +
                                     std::string(name_) + " holds: the run stops here; if the node list should have ended, "
                                     "repeat the last node's coordinates" + std::string(fc::larger_build));
      }
      p_.nodes.push_back({xin, yin, rd.first_line()});
      in_.report().outline.nodes = node_count();
      xold = xin;
      yold = yin;
    }
  }

  bool read_elements() {
    std::int32_t count = 0;
    // previous begins as zeros, which no accepted element contains, so a real first element does
    // not count as a repeat, while a first line with only zeros as nodes ends the list empty. read
    // is kept from line to line, so a null value takes the number in the same place of the line
    // before.
    std::array<std::int32_t, hiorder::MXELND> read{}, previous{};
    Real source;
    std::int32_t material = 0;
    while (true) {
      Read rd(in_, rules_.counted_elements ? "an element line" : rules_.material ? "an element line (three nodes, the "
                                                                                   "source density and the material)"
                                                                                 : "an element line (three nodes and "
                                                                                   "the source density)");
      bool filled;
      if (rules_.counted_elements) {
        filled = rd.item(count, "the node count") && rd.item(source, "the source density");
        // Held to the size of the array: a larger count is refused only after the read is
        // complete, and without the limit at() would throw here first.
        for (std::int32_t i = 1; filled && i <= std::min(count, hiorder::MXELND); ++i) {
          filled = rd.item(read.at(static_cast<std::size_t>(i - 1)), "node " + to_s(i));
        }
      } else {
        // With the count fixed at 3, the comparison and the storing below serve both forms of the
        // line.
        count = 3;
        filled = rd.item(read[0], "the first node") && rd.item(read[1], "the second node") &&
                 rd.item(read[2], "the third node") && rd.item(source, "the source density") &&
                 (!rules_.material || rd.item(material, "the material number"));
      }
      if (!filled) return ended("element list", "a line that repeats the last element's nodes");
      rd.complete();
      // Has to come before the comparison, which indexes read and previous up to count.
      if (count > hiorder::MXELND) {
        in_.stop(rd.last_line(), "an element of " + to_s(count) + " nodes: " + std::string(name_) + " takes at most " +
                                     to_s(hiorder::MXELND) + " nodes in an element and stops here; check the node count, the "
                                     "first number of the line");
      }
      // A line with no node numbers counts as a repeat.
      bool repeat = true;
      for (std::int32_t i = 0; i < count; ++i) repeat = repeat && read.at(static_cast<std::size_t>(i)) == previous.at(static_cast<std::size_t>(i));
      if (repeat) {
        if (!p_.elements.empty()) {
          // The number of values that a further element would have: count, source and nodes in the
          // counted form, so 5 for three nodes; otherwise three nodes and the source make 4, and
          // the material makes 5.
          ended_early(rd.first_line(), "the element list ends at this line, which repeats the nodes of element " +
                                           to_s(element_count()),
                      rules_.counted_elements ? 2 + p_.elements.back().count : rules_.material ? 5 : 4,
                      "a prescribed potential");
        }
        return true;
      }
      if (element_count() == rules_.mxelem) {
        in_.stop(rd.last_line(), "element " + to_s(rules_.mxelem + 1) + " is more than the " + to_s(rules_.mxelem) +
                                     " elements this build of " + std::string(name_) + " holds: the run stops here; if the element "
                                     "list should have ended, repeat the last element's nodes" + std::string(fc::larger_build));
      }
      Element e{count, {}, material, rd.first_line()};
      for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t n = read.at(static_cast<std::size_t>(i));
        // Because of this test the later checks can look up any stored node number without testing
        // it again. When it fails, the element is not stored.
        if (n < 1 || n > node_count()) {
          in_.stop(rd.last_line(), "element " + to_s(element_count() + 1) + " names node " + to_s(n) + ", but " +
                                       (node_count() == 0 ? std::string("there are no nodes")
                                                          : "the nodes are 1 to " + to_s(node_count())) +
                                       ": " + std::string(name_) + " stops here; check the element's node numbers");
        }
        e.nodes.push_back(n);
        previous.at(static_cast<std::size_t>(i)) = n;
      }
      p_.elements.push_back(std::move(e));
      in_.report().outline.elements = element_count();
    }
  }

  bool read_fixed() {
    // previous begins at 0, and the repeat is tested before the range: a first line for node 0
    // ends the list empty instead of being refused. n is kept from line to line, so a null node
    // number repeats the last node.
    std::int32_t previous = 0, n = 0;
    Real v;
    while (true) {
      Read rd(in_, "a prescribed potential (node and value)");
      if (!(rd.item(n, "the node number") && rd.item(v, "the value"))) {
        // hiorder's list of prescribed potentials may end with the input.
        if (rules_.ended_report == 0) return true;
        return ended("list of prescribed potentials", "a line that repeats the last node number");
      }
      rd.complete();
      // Only the node number is compared, not the value: "5 1.0" followed by "5 2.0" ends the list
      // and leaves node 5 at 1.0.
      if (n == previous) {
        // This is the last list, so any later line with values is left unread. Unlike ended_early,
        // the warning does not depend on how many values that line has.
        const int next = in_.next_line_with_values(rd.first_line());
        if (next != 0) {
          in_.warning(rd.first_line(), "the list of prescribed potentials ends at this line (node " + to_s(n) +
                                           " repeated), so line " + std::to_string(next) +
                                           " and the lines after it are not read");
        }
        return true;
      }
      if (n < 1 || n > node_count()) {
        in_.stop(rd.last_line(), "a potential prescribed for node " + to_s(n) + ", but " +
                                     (node_count() == 0 ? std::string("there are no nodes")
                                                        : "the nodes are 1 to " + to_s(node_count())) +
                                     ": " + std::string(name_) + " stops here; check the node number");
      }
      p_.fixed.push_back({n, v, rd.first_line()});
      in_.report().outline.prescribed = static_cast<std::int32_t>(p_.fixed.size());
      previous = n;
    }
  }

  std::int32_t node_count() const { return static_cast<std::int32_t>(p_.nodes.size()); }
  std::int32_t element_count() const { return static_cast<std::int32_t>(p_.elements.size()); }
  const Node& node(std::int32_t n) const { return p_.nodes.at(static_cast<std::size_t>(n - 1)); }

  // Whether the program gives the element matrices and assembles it.
  bool assembled(const Element& e) const {
    // triangle_order gives 0 for a count that is no triangle; 3, 6, 10 and 15 nodes have the
    // orders 1 to 4. The checks of area, Jacobian and connection all leave out elements for which
    // this is false.
    return triangle_order(e.count) != 0 || (rules_.quadrilateral && e.count == 8);
  }

  std::string element_named(std::size_t index) const {
    return "element " + std::to_string(index + 1) + " (" + numbered("node", "nodes", p_.elements[index].nodes) + ")";
  }

  void check_nodes() {
    for (std::size_t j = 0; j < p_.nodes.size(); ++j) {
      // Each node is compared with all earlier ones, and the first match ends the search: if nodes
      // 2, 5 and 9 coincide, 5 and 9 both name node 2.
      for (std::size_t i = 0; i < j; ++i) {
        if (p_.nodes[i].x == p_.nodes[j].x && p_.nodes[i].y == p_.nodes[j].y) {
          in_.warning(p_.nodes[j].line, "node " + std::to_string(j + 1) + " has the coordinates of node " +
                                            std::to_string(i + 1) + " (line " + std::to_string(p_.nodes[i].line) +
                                            "): the two are not joined; use one node number for both");
          break;
        }
      }
    }
  }

  // The area as the program computes it: lintri stores the two products before it subtracts them.
  Real area(const Element& e) const {
    const std::int32_t order = triangle_order(e.count);
    const Node& a = node(e.nodes.front());
    // The nodes of a triangle are numbered in rows from the first vertex to the opposite side, so
    // the second vertex begins the last row. For six nodes, order 2, the index is 6 - 2 - 1 = 3,
    // the fourth node; for ten nodes it is 6, the seventh. The count must be that of a triangle,
    // which check_elements makes sure of.
    const Node& b = node(e.nodes.at(static_cast<std::size_t>(e.count - order - 1)));
    const Node& c = node(e.nodes.back());
    if (in_.program() == Program::lintri) {
      // Storing rounds each product to single precision before the subtraction, so for nearly
      // collinear vertices the result can differ from that of the single expression below.
      const Real p1 = (c.y - a.y) * (b.x - a.x);
      const Real p2 = (b.y - a.y) * (c.x - a.x);
      return fc::abs(p1 - p2) / 2.0_r;
    }
    return fc::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2.0_r;
  }

  void check_elements() {
    for (std::size_t k = 0; k < p_.elements.size(); ++k) {
      const Element& e = p_.elements[k];
      // Must come first: the area and the Jacobian have a meaning only for a known node count. The
      // error number is 1000 plus the element number, so element 4 gives 1004.
      if (!assembled(e)) {
        in_.error(e.line, "element " + std::to_string(k + 1) + " has " + to_s(e.count) + " nodes, and " +
                              std::string(name_) + " has no element of " + to_s(e.count) + " nodes (triangles of 3, 6, 10 "
                              "or 15 nodes" + (rules_.quadrilateral ? std::string(", quadrilaterals of 8") : "") +
                              "): TRIELM reports error " + std::to_string(1000 + k + 1) +
                              " and the element is left out" +
                              (e.count == 8 ? std::string("; quadrilaterals need hiorder")
                                            : std::string("; check the node count and give all the element's nodes")));
        continue;
      }
      // An eight-node element gets this far only where the rules allow the quadrilateral;
      // elsewhere the test above has already turned it away.
      if (e.count == 8) {
        check_quadrilateral(k);
      } else {
        check_triangle(k);
      }
      if (rules_.material && e.material != 0 && e.material != 1) {
        in_.warning(e.line, "material number " + to_s(e.material) + " of element " + std::to_string(k + 1) +
                                ": satmag takes every number other than 0 as the saturable material; write 0 "
                                "(linear) or 1 (saturable)");
      }
      // Sorted copies are compared, so the elements 1 2 3 and 2 3 1 count as the same. The stored
      // order must not change, since the vertices are found by position.
      std::vector<std::int32_t> sorted = e.nodes;
      std::sort(sorted.begin(), sorted.end());
      for (std::size_t i = 0; i < k; ++i) {
        std::vector<std::int32_t> other = p_.elements[i].nodes;
        std::sort(other.begin(), other.end());
        if (other == sorted) {
          in_.warning(e.line, "element " + std::to_string(k + 1) + " has the nodes of element " + std::to_string(i + 1) +
                                  " (line " + std::to_string(p_.elements[i].line) + "): it is assembled twice; remove one of "
                                  "the two lines");
          break;
        }
      }
    }
  }

  void check_triangle(std::size_t k) {
    const Element& e = p_.elements[k];
    try {
      // The area is an absolute value, so a clockwise triangle passes; only an area of zero is an
      // error.
      if (!(area(e) > 0.0_r)) {
        in_.error(e.line, element_named(k) + " has zero area: its vertices are collinear or coincide; " +
                              std::string(rules_.area_routine) + " divides by the area and the run ends there; check "
                              "its node numbers and their coordinates");
        return;
      }
    } catch (const fc::Fatal&) {
      in_.error(e.line, "the area of " + element_named(k) + " overflows the single-precision range: " +
                            std::string(rules_.area_routine) + " ends the run there; scale the coordinates");
      return;
    }
    // Reached only for a triangle with a positive area, so the regular places are measured on a
    // real triangle.
    check_edge_nodes(k);
  }

  // The nodes of a triangle of order 2 to 4 other than its vertices belong at their regular places on the
  // straight-sided triangle: node (a, b, c) of triangle coordinates at (a v1 + b v2 + c v3) / N.
  void check_edge_nodes(std::size_t k) {
    const Element& e = p_.elements[k];
    const std::int32_t order = triangle_order(e.count);
    // A triangle of order 1 has only its vertices, which are right by definition.
    if (order < 2) return;
    const Node& v1 = node(e.nodes.front());
    const Node& v2 = node(e.nodes.at(static_cast<std::size_t>(e.count - order - 1)));
    const Node& v3 = node(e.nodes.back());
    std::vector<std::int32_t> misplaced;
    try {
      // The tolerance grows with the element, so the test does not depend on the unit of length.
      // Vertices (0, 0), (1, 0) and (0, 1) give a size of 2 and a tolerance of 0.002.
      const Real size = fc::abs(v2.x - v1.x) + fc::abs(v2.y - v1.y) + fc::abs(v3.x - v1.x) + fc::abs(v3.y - v1.y);
      const Real tolerance = size * 1.0e-3_r;
      for (std::int32_t r = 0; r <= order; ++r) {
        for (std::int32_t c = 0; c <= r; ++c) {
          const std::int32_t a = order - r, b = r - c;
          // Row r lies r steps from the first vertex and c counts along it. In a six-node
          // triangle, r = 2 and c = 1 give a = 0, b = 1, c = 1 and number 3 + 1 + 1 = 5, the node
          // halfway between the second and third vertices. The vertices pass through the same
          // formula and come out at their own places.
          const std::int32_t number = r * (r + 1) / 2 + c + 1;
          const Node& at = node(e.nodes.at(static_cast<std::size_t>(number - 1)));
          const Real x = (fc::real(a) * v1.x + fc::real(b) * v2.x + fc::real(c) * v3.x) / fc::real(order);
          const Real y = (fc::real(a) * v1.y + fc::real(b) * v2.y + fc::real(c) * v3.y) / fc::real(order);
          if (fc::abs(at.x - x) + fc::abs(at.y - y) > tolerance) misplaced.push_back(number);
        }
      }
    } catch (const fc::Fatal&) {
      return;  // coordinates so large that the places cannot be formed: the area check has said what matters
    }
    if (misplaced.empty()) return;
    in_.warning(e.line, "element " + std::to_string(k + 1) + ": its " + numbered("node", "nodes", misplaced) +
                            " (counted within the element) are not at their regular places on the straight-sided "
                            "triangle of its vertices; TRIELM does not use their coordinates, so the element stays "
                            "straight-sided; check the order of its nodes");
  }

  // The Jacobian determinant at the 25 points of ISO8EL's rule, computed by the program's own ISOSHP.
  void check_quadrilateral(std::size_t k) {
    const Element& e = p_.elements[k];
    // Built at the first quadrilateral and used again for the others, so an input without one does
    // not pay for it. The coordinates are copied once, which is enough because the node list is
    // complete before any check runs.
    if (!quad_) {
      quad_input_ = std::make_unique<fc::MemorySource>("");
      quad_output_ = std::make_unique<fc::Output>(quad_sink_, fc::OutputMode::file);
      quad_console_ = std::make_unique<fc::Console>("hiorder", *quad_input_, *quad_output_);
      quad_ = std::make_unique<hiorder::Hiorder>(*quad_console_, rules_.start);
      for (std::int32_t n = 1; n <= node_count(); ++n) {
        quad_->mesh.x(n) = node(n).x;
        quad_->mesh.y(n) = node(n).y;
      }
    }
    // Every quadrilateral is put in place of element 1, overwriting the one before, and ISOSHP is
    // called for element 1. The messages therefore take the element's real number from k.
    for (std::int32_t m = 1; m <= 8; ++m) quad_->mesh.elnode(m, 1) = e.nodes.at(static_cast<std::size_t>(m - 1));
    // At the points of ISO8EL's five-point Gauss-Legendre rule.
    int positive = 0, negative = 0;
    for (const Real xi : hiorder::xgauss) {
      for (const Real eta : hiorder::xgauss) {
        try {
          quad_->ISOSHP(1, xi, eta);
        } catch (const fc::Fatal&) {
          // The determinant left behind tells the two causes of a Fatal apart: 0 means a division
          // by it, anything else an overflow.
          if (quad_->isopar.detj == 0.0_r) {
            in_.error(e.line, "the Jacobian determinant of " + element_named(k) +
                                  " is 0 at a Gauss point: ISO8EL divides by it and the run ends there; check that "
                                  "no two of its nodes coincide and that they go round the element in order");
          } else {
            in_.error(e.line, "the Jacobian of " + element_named(k) +
                                  " overflows the single-precision range: ISO8EL ends the run there; scale the coordinates");
          }
          // The program would end at this point, so one finding is enough and the signs counted so
          // far are dropped.
          return;
        }
        (quad_->isopar.detj > 0.0_r ? positive : negative) += 1;
      }
    }
    // A sound element counts 25 positive points. A mixture such as 20 positive and 5 negative
    // means folding, and 25 negative ones mean the wrong direction round the element.
    if (positive > 0 && negative > 0) {
      in_.error(e.line, "the Jacobian determinant of " + element_named(k) +
                            " changes sign inside the element: the element folds over itself and its matrices are "
                            "meaningless; check the order of its nodes and that each mid-side node lies near the "
                            "middle of its side");
    } else if (negative > 0) {
      in_.error(e.line, element_named(k) + " is numbered clockwise: its matrices come out with the opposite sign "
                                           "and the result is meaningless; number its nodes counterclockwise, "
                                           "corners at the odd places");
    }
  }

  void check_fixed() {
    for (std::size_t j = 0; j < p_.fixed.size(); ++j) {
      for (std::size_t i = j; i-- > 0;) {
        if (p_.fixed[i].node != p_.fixed[j].node) continue;
        in_.warning(p_.fixed[j].line, "node " + to_s(p_.fixed[j].node) + " is prescribed again (before at line " +
                                          std::to_string(p_.fixed[i].line) + "): the later value " +
                                          shown(p_.fixed[j].value) + " holds; remove the line that is not meant");
        break;
      }
    }
  }

  // A node that no assembled element joins has a zero row of the matrix, and a connected part of the mesh
  // without a prescribed potential makes the matrix singular.
  void check_connection() {
    const std::size_t n = p_.nodes.size();
    std::vector<std::size_t> root(n);
    std::iota(root.begin(), root.end(), std::size_t{0});
    // Nodes joined by elements form a tree in root, and find returns the node at its top, which
    // stands for the whole part. It shortens the path on the way. The top can change while
    // elements are still being joined, so a result is lasting only after that loop.
    auto find = [&](std::size_t a) {
      while (root[a] != a) a = root[a] = root[root[a]];
      return a;
    };
    std::vector<bool> used(n, false), prescribed(n, false);
    for (const Potential& f : p_.fixed) prescribed[static_cast<std::size_t>(f.node - 1)] = true;
    for (const Element& e : p_.elements) {
      // An element that the program leaves out adds nothing to the matrix and so must not join
      // nodes either.
      if (!assembled(e)) continue;
      const std::size_t first = find(static_cast<std::size_t>(e.nodes.front() - 1));
      for (std::int32_t m : e.nodes) {
        used[static_cast<std::size_t>(m - 1)] = true;
        // All nodes of the element are hung under the first one's top, which stays a top
        // throughout the inner loop. Elements 1 2 3 and 3 4 5 become one part through node 3; 1 2
        // 3 and 4 5 6 stay two, even if some of their nodes have equal coordinates.
        root[find(static_cast<std::size_t>(m - 1))] = first;
      }
    }
    for (std::size_t i = 0; i < n; ++i) {
      // Nodes outside every element are reported one by one here and kept out of the parts below,
      // so none is reported twice.
      if (used[i]) continue;
      const std::string node_text = "node " + std::to_string(i + 1);
      if (prescribed[i]) {
        in_.error(p_.nodes[i].line, node_text + " has a prescribed potential but belongs to no element: its row of "
                                                "the matrix stays zero (only an element sets its diagonal), so the "
                                                "solution divides by zero; use it in an element or remove it");
      } else {
        in_.error(p_.nodes[i].line, node_text + " belongs to no element and has no prescribed potential: its row of "
                                                "the matrix is zero, CHLSKY reports pivot " + std::to_string(i + 1) +
                                                " and the run ends in a division by zero; use it in an element or "
                                                "remove it");
      }
    }
    std::vector<bool> held(n, false);
    for (std::size_t i = 0; i < n; ++i) {
      // The mark is set at the top of the part, so one prescribed node holds all nodes joined to
      // it. A prescribed node that no element uses holds nothing.
      if (used[i] && prescribed[i]) held[find(i)] = true;
    }
    std::vector<bool> reported(n, false);
    for (std::size_t k = 0; k < p_.elements.size(); ++k) {
      const Element& e = p_.elements[k];
      if (!assembled(e)) continue;
      const std::size_t part = find(static_cast<std::size_t>(e.nodes.front() - 1));
      // A part without a potential is reported once, at its first element in input order, and not
      // again for its other elements.
      if (held[part] || reported[part]) continue;
      reported[part] = true;
      std::vector<std::int32_t> members;
      for (std::size_t i = 0; i < n; ++i) {
        if (used[i] && find(i) == part) members.push_back(static_cast<std::int32_t>(i + 1));
      }
      in_.error(e.line, "the part of the mesh that begins with element " + std::to_string(k + 1) + " (" +
                            numbered("node", "nodes", members) +
                            ") has no prescribed potential: the matrix is singular there and the result is "
                            "meaningless; prescribe the potential of at least one of its nodes");
    }
  }

  Input& in_;
  const Rules rules_;
  const std::string_view name_;
  Plane p_;

  // The program's own quadrilateral routines, on the nodes of this input.
  fc::StringSink quad_sink_;
  // Each of these is built from those above it. Members are destroyed in reverse order, so quad_
  // goes before the console, and the console before its input and output; keep this order.
  std::unique_ptr<fc::MemorySource> quad_input_;
  std::unique_ptr<fc::Output> quad_output_;
  std::unique_ptr<fc::Console> quad_console_;
  std::unique_ptr<hiorder::Hiorder> quad_;
};

}  // namespace

void check_plane(Input& input) { PlaneCheck(input).run(); }

}  // namespace fieldcheck
