// The two-dimensional programs: lintri, hiorder, hiordtri and satmag.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "capacity.h"
#include "checker.h"
#include "fault.h"
#include "numbering.h"
#include "programs.h"

namespace fieldcheck {

namespace {

using fc::Real;
using namespace fc::literals;

// How a program reads its lists and which elements it has.
struct Rules {
  Real start;                   // the coordinates that the first node line is compared with
  std::int32_t ended_report;    // MESHIN's error number at the end of input in a list; 0: hiorder's rules
  std::int32_t mxnode;
  std::int32_t mxelem;
  std::int32_t mxelnd;          // nodes of one element
  bool counted_elements;        // element lines "count source node...", else "i j k source [material]"
  bool material;
  bool quadrilateral;           // the eight-node quadrilateral is an element
  std::string_view area_routine;
};

Rules rules_of(Program program) {
  const fc::ProgramFacts& p = fc::facts_of(program);
  return {p.lists.node_start,
          p.reports.input_ended,
          p.capacity.nodes,
          p.capacity.elements,
          p.capacity.element_nodes,
          p.lists.element_line == fc::ElementLine::counted,
          p.lists.element_line == fc::ElementLine::vertices_and_material,
          p.has(fc::Shape::quadrilateral),
          p.reports.element_routine};
}

// The most nodes of an element in any program.
constexpr std::int32_t most_element_nodes = fc::facts_of(Program::hiorder).capacity.element_nodes;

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

// The three lists, in the order they are read.
enum class List { nodes, elements, fixed };

// How a list came to its end.
enum class How { open, closed, input_ended, stopped };

struct ListEnd {
  int line = 0;
  How how = How::open;
  std::size_t finding = none;  // the finding that says so
  static constexpr std::size_t none = static_cast<std::size_t>(-1);
};

bool integer_text(std::string_view t) {
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) t.remove_prefix(1);
  return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string to_s(std::int32_t n) { return std::to_string(n); }

// Below this profile the solver's work is too small to matter, whatever the numbering.
constexpr std::int64_t minimum_profile = 2000;

using fc::triangle_order;

class PlaneCheck {
 public:
  explicit PlaneCheck(Input& input) : in_(input), rules_(rules_of(input.program())), name_(input.program_name()) {}

  // The program's reading of the lists, then what the lists hold, unless the checking stops where the
  // program stops reading.
  void run() {
    if (read_nodes() && read_elements()) read_fixed();
    if (in_.stopped()) return;
    check_nodes();
    check_elements();
    check_fixed();
    check_connection();
    check_numbering();
  }

  // After run(), stopped or not: the finding that explains others, if any, and those that follow from it.
  void explain(bool stopped) {
    if (stopped && end_of(reading_).how == How::open) end_of(reading_) = {in_.last_line(), How::stopped, ListEnd::none};
    if (explain_nodes()) return;
    if (explain_elements()) return;
    explain_fixed();
  }

 private:
  // The end of input inside a list: lintri and satmag report it and run on what they have, hiorder and
  // hiordtri stop unless it is the list of prescribed potentials.  Nothing where the reader refused the
  // input instead.
  bool ended(std::string_view list, std::string_view closing) {
    if (in_.stopped()) return false;
    if (rules_.ended_report == 0) {
      end_of(reading_) = {in_.last_line(), How::input_ended, in_.finding_count()};
      in_.stop(Kind::input_ended, in_.last_line(), "the input ends inside the " + std::string(list) + ", where " + std::string(name_) +
                                    " needs more numbers: the run stops here; end the list with " + std::string(closing));
      return false;
    }
    in_.report().outline.input_reports.push_back("MESHIN " + to_s(rules_.ended_report));
    end_of(reading_) = {in_.last_line(), How::input_ended, in_.finding_count()};
    in_.error(Kind::input_ended, in_.last_line(), "the input ends inside the " + std::string(list) + ": " + std::string(name_) +
                                   " reports MESHIN error " + to_s(rules_.ended_report) +
                                   " and runs on what it has read; end the list with " + std::string(closing));
    return false;
  }

  // A list ended by a repeated key, followed by lines that look like more of the same list: the lines up to
  // the first that does not, and among them a line that repeats the one before it, as a closing line does.
  // `as_list` and `as_read` name one line ("a node line") and several ("node lines").
  using Named = std::pair<std::string_view, std::string_view>;
  void ended_early(int line, const std::string& what, bool (PlaneCheck::*alike)(int) const, Named as_list,
                   Named as_read) {
    const int next = in_.next_line_with_values(line);
    if (next == 0 || !(this->*alike)(next)) return;
    int last = next, closing = 0;
    for (int k = in_.next_line_with_values(next); k != 0 && (this->*alike)(k); k = in_.next_line_with_values(k)) {
      if (closing == 0 && in_.values(k) == in_.values(last)) closing = k;
      last = k;
    }
    std::string message = what + ", but " +
                          (last == next ? "line " + std::to_string(next) + " after it looks"
                                        : "lines " + std::to_string(next) + " to " + std::to_string(last) +
                                              " after it look") +
                          " like " + std::string(last == next ? as_list.first : as_list.second) + " too";
    if (closing != 0) {
      message += ", and line " + std::to_string(closing) + " repeats the line before it as the end of the list does";
    }
    message += ": " + std::string(name_) + " reads " + (last == next ? "it as " : "them as ") +
               std::string(last == next ? as_read.first : as_read.second) +
               "; if this line is an entry given twice by mistake, remove it";
    end_of(reading_).finding = in_.warning(Kind::list_end, line, std::move(message));
  }

  // The shapes of the lists' lines, by the values they hold; a line with a decimal comma holds values not
  // meant.
  bool node_like(int line) const { return in_.values_on_line(line) == 2; }
  bool fixed_like(int line) const {
    const auto v = in_.values(line);
    return v.size() == 2 && integer_text(v[0]) && !in_.comma_on(line);
  }
  bool element_like(int line) const {
    const auto v = in_.values(line);
    if (in_.comma_on(line)) return false;
    if (!rules_.counted_elements) {
      const std::size_t count = rules_.material ? 5 : 4;
      return v.size() == count && integer_text(v[0]) && integer_text(v[1]) && integer_text(v[2]) &&
             (!rules_.material || integer_text(v[4]));
    }
    if (v.size() < 5 || !integer_text(v[0]) || v[0].size() > 3) return false;
    const int count = std::stoi(std::string(v[0]));
    if (triangle_order(count) == 0 && count != 8) return false;
    return v.size() == static_cast<std::size_t>(count) + 2 &&
           std::all_of(v.begin() + 2, v.end(), [](std::string_view t) { return integer_text(t); });
  }

  // The lines where the reads of the list began.
  void started(const Read& rd) { starts_[static_cast<std::size_t>(reading_)].push_back(rd.first_line()); }
  const std::vector<int>& starts_of(List list) const { return starts_[static_cast<std::size_t>(list)]; }

  ListEnd& end_of(List list) { return ends_[static_cast<std::size_t>(list)]; }
  const ListEnd& end_of(List list) const { return ends_[static_cast<std::size_t>(list)]; }

  bool read_nodes() {
    reading_ = List::nodes;
    Real xold = rules_.start, yold = rules_.start, xin, yin;
    while (true) {
      Read rd(in_, "a node line");
      const bool begun = rd.item(xin, "x");
      if (begun) started(rd);
      if (!(begun && rd.item(yin, "y"))) {
        return ended("node list", fc::node_list_closing);
      }
      if (!rd.complete()) return false;
      if (xin == xold && yin == yold) {
        end_of(List::nodes) = {rd.first_line(), How::closed, ListEnd::none};
        if (!p_.nodes.empty()) {
          ended_early(rd.first_line(),
                      "the node list ends at this line, which repeats the coordinates of node " + to_s(node_count()),
                      &PlaneCheck::node_like, {"a node line", "node lines"},
                      {"an element line", "element lines"});
        }
        return true;
      }
      if (node_count() == rules_.mxnode) {
        end_of(List::nodes) = {rd.last_line(), How::stopped, in_.finding_count()};
        in_.stop(Kind::capacity, rd.last_line(), "node " + to_s(rules_.mxnode + 1) + " is more than the " + to_s(rules_.mxnode) + " nodes this build of " +
                                     std::string(name_) + " holds: the run stops here; if the node list should have ended, "
                                     "repeat the last node's coordinates" + std::string(fc::larger_build));
        return false;
      }
      p_.nodes.push_back({xin, yin, rd.first_line()});
      in_.report().outline.nodes = node_count();
      xold = xin;
      yold = yin;
    }
  }

  bool read_elements() {
    reading_ = List::elements;
    std::int32_t count = 0;
    std::array<std::int32_t, most_element_nodes> read{}, previous{};
    Real source;
    std::int32_t material = 0;
    while (true) {
      Read rd(in_, rules_.counted_elements ? "an element line" : rules_.material ? "an element line (three nodes, the "
                                                                                   "source density and the material)"
                                                                                 : "an element line (three nodes and "
                                                                                   "the source density)");
      bool filled;
      if (rules_.counted_elements) {
        filled = rd.item(count, "the node count");
        if (filled) started(rd);
        filled = filled && rd.item(source, "the source density");
        for (std::int32_t i = 1; filled && i <= std::min(count, rules_.mxelnd); ++i) {
          filled = rd.item(read.at(static_cast<std::size_t>(i - 1)), "node " + to_s(i));
        }
      } else {
        count = 3;
        filled = rd.item(read[0], "the first node");
        if (filled) started(rd);
        filled = filled && rd.item(read[1], "the second node") &&
                 rd.item(read[2], "the third node") && rd.item(source, "the source density") &&
                 (!rules_.material || rd.item(material, "the material number"));
      }
      if (!filled) return ended("element list", fc::element_list_closing);
      if (!rd.complete()) return false;
      if (count > rules_.mxelnd) {
        in_.stop(Kind::node_count, rd.last_line(), "an element of " + to_s(count) + " nodes: " + std::string(name_) + " takes at most " +
                                     to_s(rules_.mxelnd) + " nodes in an element and stops here; check the node count, the "
                                     "first number of the line");
        return false;
      }
      // A line with no node numbers counts as a repeat.
      bool repeat = true;
      for (std::int32_t i = 0; i < count; ++i) repeat = repeat && read.at(static_cast<std::size_t>(i)) == previous.at(static_cast<std::size_t>(i));
      if (repeat) {
        end_of(List::elements) = {rd.first_line(), How::closed, ListEnd::none};
        if (!p_.elements.empty()) {
          ended_early(rd.first_line(), "the element list ends at this line, which repeats the nodes of element " +
                                           to_s(element_count()),
                      &PlaneCheck::element_like, {"an element line", "element lines"},
                      {"a prescribed potential", "prescribed potentials"});
        }
        return true;
      }
      if (element_count() == rules_.mxelem) {
        in_.stop(Kind::capacity, rd.last_line(), "element " + to_s(rules_.mxelem + 1) + " is more than the " + to_s(rules_.mxelem) +
                                     " elements this build of " + std::string(name_) + " holds: the run stops here; if the element "
                                     "list should have ended, repeat the last element's nodes" + std::string(fc::larger_build));
        return false;
      }
      Element e{count, {}, material, rd.first_line()};
      for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t n = read.at(static_cast<std::size_t>(i));
        if (n < 1 || n > node_count()) {
          in_.stop(Kind::node_number, rd.last_line(), "element " + to_s(element_count() + 1) + " names node " + to_s(n) + ", but " +
                                       (node_count() == 0 ? std::string("there are no nodes")
                                                          : "the nodes are 1 to " + to_s(node_count())) +
                                       ": " + std::string(name_) + " stops here; check the element's node numbers");
          return false;
        }
        e.nodes.push_back(n);
        previous.at(static_cast<std::size_t>(i)) = n;
      }
      p_.elements.push_back(std::move(e));
      in_.report().outline.elements = element_count();
    }
  }

  bool read_fixed() {
    reading_ = List::fixed;
    std::int32_t previous = 0, n = 0;
    Real v;
    while (true) {
      Read rd(in_, "a prescribed potential (node and value)");
      if (!(rd.item(n, "the node number") && rd.item(v, "the value"))) {
        // hiorder's list of prescribed potentials may end with the input.
        if (rules_.ended_report == 0 && !in_.stopped()) {
          end_of(List::fixed) = {in_.last_line(), How::closed, ListEnd::none};
          return true;
        }
        return ended("list of prescribed potentials", fc::fixed_list_closing);
      }
      if (!rd.complete()) return false;
      if (n == previous) {
        end_of(List::fixed) = {rd.first_line(), How::closed, ListEnd::none};
        const int next = in_.next_line_with_values(rd.first_line());
        if (next != 0) {
          end_of(List::fixed).finding = in_.warning(Kind::unread_lines, rd.first_line(), "the list of prescribed potentials ends at this line (node " + to_s(n) +
                                           " repeated), so line " + std::to_string(next) +
                                           " and the lines after it are not read");
        }
        return true;
      }
      if (n < 1 || n > node_count()) {
        in_.stop(Kind::node_number, rd.last_line(), "a potential prescribed for node " + to_s(n) + ", but " +
                                     (node_count() == 0 ? std::string("there are no nodes")
                                                        : "the nodes are 1 to " + to_s(node_count())) +
                                     ": " + std::string(name_) + " stops here; check the node number");
        return false;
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
  bool assembled(const Element& e) const { return fc::facts_of(in_.program()).element_of(e.count) != nullptr; }

  std::string element_named(std::size_t index) const {
    return "element " + std::to_string(index + 1) + " (" + numbered("node", "nodes", p_.elements[index].nodes) + ")";
  }

  void check_nodes() {
    for (std::size_t j = 0; j < p_.nodes.size(); ++j) {
      for (std::size_t i = 0; i < j; ++i) {
        if (p_.nodes[i].x == p_.nodes[j].x && p_.nodes[i].y == p_.nodes[j].y) {
          in_.warning(Kind::repetition, p_.nodes[j].line, "node " + std::to_string(j + 1) + " has the coordinates of node " +
                                            std::to_string(i + 1) + " (line " + std::to_string(p_.nodes[i].line) +
                                            "): the two are not joined; use one node number for both");
          break;
        }
      }
    }
  }

  // The area as the program computes it.
  Real area(const Element& e) const {
    const auto vertex = [&](std::int32_t position) {
      const Node& n = node(e.nodes.at(static_cast<std::size_t>(position - 1)));
      return fc::Point{n.x, n.y};
    };
    const auto [v1, v2, v3] = fc::triangle_vertices(triangle_order(e.count));
    return fc::facts_of(in_.program()).area(vertex(v1), vertex(v2), vertex(v3));
  }

  void check_elements() {
    for (std::size_t k = 0; k < p_.elements.size(); ++k) {
      const Element& e = p_.elements[k];
      if (!assembled(e)) {
        in_.error(Kind::node_count, e.line, "element " + std::to_string(k + 1) + " has " + to_s(e.count) + " nodes, and " +
                              std::string(name_) + " has no element of " + to_s(e.count) + " nodes (triangles of 3, 6, 10 "
                              "or 15 nodes" + (rules_.quadrilateral ? std::string(", quadrilaterals of 8") : "") +
                              "): TRIELM reports error " + to_s(fc::no_triangle_report(static_cast<std::int32_t>(k + 1))) +
                              " and the element is left out" +
                              (e.count == 8 ? std::string("; quadrilaterals need hiorder")
                                            : std::string("; check the node count and give all the element's nodes")));
        continue;
      }
      if (e.count == 8) {
        check_quadrilateral(k);
      } else {
        check_triangle(k);
      }
      if (rules_.material && e.material != 0 && e.material != 1) {
        const std::size_t w = in_.warning(Kind::material, e.line, "material number " + to_s(e.material) + " of element " + std::to_string(k + 1) +
                                ": satmag takes every number other than 0 as the saturable material; write 0 "
                                "(linear) or 1 (saturable)");
        // A material number from the next line, read because this one holds too few values.
        if (const auto short_line = in_.found_on(Kind::short_line, e.line)) in_.follows(w, *short_line);
      }
      std::vector<std::int32_t> sorted = e.nodes;
      std::sort(sorted.begin(), sorted.end());
      for (std::size_t i = 0; i < k; ++i) {
        std::vector<std::int32_t> other = p_.elements[i].nodes;
        std::sort(other.begin(), other.end());
        if (other == sorted) {
          from_commas(in_.warning(Kind::repetition, e.line, "element " + std::to_string(k + 1) + " has the nodes of element " + std::to_string(i + 1) +
                                  " (line " + std::to_string(p_.elements[i].line) + "): it is assembled twice; remove one of "
                                  "the two lines"), e);
          break;
        }
      }
    }
    note_curved_sides();
  }

  void check_triangle(std::size_t k) {
    const Element& e = p_.elements[k];
    bool positive = false;
    if (fc::fault_in([&] { positive = area(e) > 0.0_r; })) {
      in_.error(Kind::shape, e.line, "the area of " + element_named(k) + " overflows the single-precision range: " +
                            std::string(rules_.area_routine) + " ends the run there; scale the coordinates");
      return;
    }
    if (!positive) {
      from_commas(in_.error(Kind::shape, e.line, element_named(k) + " has zero area: its vertices are collinear or coincide; " +
                            std::string(rules_.area_routine) + " divides by the area and the run ends there; check "
                            "its node numbers and their coordinates"), e);
      return;
    }
    check_edge_nodes(k);
  }

  // The nodes of a triangle of order 2 to 4 other than its vertices belong at their regular places on the
  // straight-sided triangle: node (a, b, c) of triangle coordinates at (a v1 + b v2 + c v3) / N.  Nodes
  // that stand each at the place of another are in another order than the element's numbering; nodes
  // near their own places, off by less than half the spacing of the places, are those of a curved side
  // as a mesher writes them.  TRIELM uses neither: only the vertices count.
  void check_edge_nodes(std::size_t k) {
    const Element& e = p_.elements[k];
    const std::int32_t order = triangle_order(e.count);
    if (order < 2) return;
    struct Point {
      double x, y;
    };
    auto at = [&](std::int32_t position) {
      const Node& n = node(e.nodes.at(static_cast<std::size_t>(position)));
      return Point{static_cast<double>(n.x.to_float()), static_cast<double>(n.y.to_float())};
    };
    const Point v1 = at(0), v2 = at(e.count - order - 1), v3 = at(e.count - 1);
    auto distance = [](Point p, Point q) { return std::hypot(p.x - q.x, p.y - q.y); };
    // The places by position in the element, and which positions are on a side.
    std::vector<Point> place(static_cast<std::size_t>(e.count));
    std::vector<bool> vertex(place.size(), false), on_side(place.size(), false);
    for (std::int32_t r = 0; r <= order; ++r) {
      for (std::int32_t c = 0; c <= r; ++c) {
        const std::int32_t a = order - r, b = r - c;
        const auto m = static_cast<std::size_t>(r * (r + 1) / 2 + c);
        place[m] = {(a * v1.x + b * v2.x + c * v3.x) / order, (a * v1.y + b * v2.y + c * v3.y) / order};
        vertex[m] = (a == order) || (b == order) || (c == order);
        on_side[m] = a == 0 || b == 0 || c == 0;
      }
    }
    const double size = std::max({distance(v1, v2), distance(v2, v3), distance(v3, v1)});
    const double spacing = std::min({distance(v1, v2), distance(v2, v3), distance(v3, v1)}) / order;
    const double tolerance = size * 1.0e-3;
    if (!std::isfinite(size) || !(spacing > 0.0)) return;  // the area check has said what matters

    std::vector<std::int32_t> off;             // positions (from 1) of the nodes not at their places
    std::vector<std::size_t> standing(place.size());  // by position, the position whose place the node is at
    bool permuted = true, curved = true;
    double farthest = 0.0;
    for (std::size_t m = 0; m < place.size(); ++m) {
      standing[m] = m;
      if (vertex[m]) continue;
      const Point p = at(static_cast<std::int32_t>(m));
      const double own = distance(p, place[m]);
      if (own <= tolerance) continue;
      off.push_back(static_cast<std::int32_t>(m + 1));
      std::size_t nearest = m;
      for (std::size_t q = 0; q < place.size(); ++q) {
        if (!vertex[q] && distance(p, place[q]) < distance(p, place[nearest])) nearest = q;
      }
      standing[m] = nearest;
      permuted = permuted && nearest != m && distance(p, place[nearest]) <= tolerance;
      curved = curved && nearest == m && own < spacing / 2;
      farthest = std::max(farthest, own);
    }
    if (off.empty()) return;
    std::vector<std::size_t> sorted = standing;
    std::sort(sorted.begin(), sorted.end());
    permuted = permuted && std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
    if (permuted) {
      std::vector<std::int32_t> right(place.size());
      for (std::size_t m = 0; m < place.size(); ++m) right[standing[m]] = e.nodes[m];
      const bool swapped = off.size() == 2 && standing[static_cast<std::size_t>(off[0] - 1)] ==
                                                  static_cast<std::size_t>(off[1] - 1);
      std::string line_nodes;
      for (std::int32_t n : right) {
        if (!line_nodes.empty()) line_nodes += ' ';
        line_nodes += to_s(n);
      }
      from_commas(in_.error(Kind::node_order, e.line,
                            element_named(k) + ": " +
                                (swapped ? "its nodes " + to_s(off[0]) + " and " + to_s(off[1]) +
                                               " (counted within the element) are swapped"
                                         : numbered("its node", "its nodes", off) +
                                               " (counted within the element) stand each at the place of another") +
                                ": " + std::string(rules_.area_routine) +
                                " takes every node at the place of its position in the element, so the element "
                                "couples the wrong nodes and the result is wrong; the order " + line_nodes +
                                " would put them at their places"),
                  e);
      return;
    }
    if (curved && std::any_of(off.begin(), off.end(), [&](std::int32_t m) { return on_side[static_cast<std::size_t>(m - 1)]; })) {
      curved_.push_back({k, farthest / size});
      return;
    }
    from_commas(in_.warning(Kind::node_places, e.line,
                            "element " + std::to_string(k + 1) + ": its " + numbered("node", "nodes", off) +
                                " (counted within the element) are not at their regular places on the straight-sided "
                                "triangle of its vertices, nor near them, nor at the places of other nodes; " +
                                std::string(rules_.area_routine) + " does not use their coordinates, so the element "
                                "stays straight-sided; check its node numbers and their coordinates"),
                e);
  }

  // One note for all the triangles whose side nodes follow a curve.
  void note_curved_sides() {
    if (curved_.empty()) return;
    std::vector<std::int32_t> elements;
    double farthest = 0.0;
    for (const auto& [k, off] : curved_) {
      elements.push_back(static_cast<std::int32_t>(k + 1));
      farthest = std::max(farthest, off);
    }
    std::array<char, 16> percent{};
    std::snprintf(percent.data(), percent.size(), "%.1f", farthest * 100.0);
    in_.note(Kind::curved_sides, p_.elements[curved_.front().first].line,
             numbered("element", "elements", elements) +
                 (elements.size() > 1 ? " (" + std::to_string(elements.size()) + " triangles) have" : " has") +
                 " nodes off the straight sides of the triangle, near their places (by up to " + percent.data() +
                 "% of the element's size), as a mesher puts them on a curved boundary: " +
                 std::string(rules_.area_routine) + " uses only the vertices and takes the other nodes at their "
                 "places on the straight-sided triangle, so the sides are straight for " + std::string(name_) +
                 "; " + (rules_.quadrilateral ? "eight-node quadrilaterals follow the curve (fieldmesh --quad)"
                                              : "hiorder's eight-node quadrilaterals follow the curve (fieldmesh "
                                                "hiorder --quad)") +
                 ", and smaller elements come nearer to it");
  }

  // The Jacobian determinant at the 25 points of ISO8EL's rule, computed by the program's own ISOSHP.
  void check_quadrilateral(std::size_t k) {
    const Element& e = p_.elements[k];
    fc::Vec<Real, 8> x, y;
    for (std::int32_t m = 1; m <= 8; ++m) {
      x(m) = node(e.nodes.at(static_cast<std::size_t>(m - 1))).x;
      y(m) = node(e.nodes.at(static_cast<std::size_t>(m - 1))).y;
    }
    int positive = 0, negative = 0;
    for (const Real xi : fc::xgauss) {
      for (const Real eta : fc::xgauss) {
        Real detj;
        if (const auto fault = fc::fault_in([&] { detj = fc::ISOSHP(x, y, xi, eta).detj; })) {
          // ISOSHP divides by the determinant and by constants only.
          if (*fault == fc::Cause::division_by_zero) {
            in_.error(Kind::shape, e.line, "the Jacobian determinant of " + element_named(k) +
                                  " is 0 at a Gauss point: ISO8EL divides by it and the run ends there; check that "
                                  "no two of its nodes coincide and that they go round the element in order");
          } else {
            in_.error(Kind::shape, e.line, "the Jacobian of " + element_named(k) +
                                  " overflows the single-precision range: ISO8EL ends the run there; scale the coordinates");
          }
          return;
        }
        (detj > 0.0_r ? positive : negative) += 1;
      }
    }
    if (positive > 0 && negative > 0) {
      from_commas(in_.error(Kind::shape, e.line, "the Jacobian determinant of " + element_named(k) +
                            " changes sign inside the element: the element folds over itself and its matrices are "
                            "meaningless; check the order of its nodes and that each mid-side node lies near the "
                            "middle of its side"), e);
    } else if (negative > 0) {
      from_commas(in_.error(Kind::shape, e.line, element_named(k) + " is numbered clockwise: its matrices come out with the opposite sign "
                                           "and the result is meaningless; number its nodes counterclockwise, "
                                           "corners at the odd places"), e);
    }
  }

  // A finding about element e follows from a decimal comma on the line of one of its nodes.
  void from_commas(std::size_t finding, const Element& e) {
    for (std::int32_t n : e.nodes) {
      if (const auto comma = in_.comma_on(node(n).line)) {
        in_.follows(finding, *comma);
        return;
      }
    }
  }

  void check_fixed() {
    for (std::size_t j = 0; j < p_.fixed.size(); ++j) {
      for (std::size_t i = j; i-- > 0;) {
        if (p_.fixed[i].node != p_.fixed[j].node) continue;
        in_.warning(Kind::repetition, p_.fixed[j].line, "node " + to_s(p_.fixed[j].node) + " is prescribed again (before at line " +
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
    auto find = [&](std::size_t a) {
      while (root[a] != a) a = root[a] = root[root[a]];
      return a;
    };
    std::vector<bool> used(n, false), prescribed(n, false);
    for (const Potential& f : p_.fixed) prescribed[static_cast<std::size_t>(f.node - 1)] = true;
    for (const Element& e : p_.elements) {
      if (!assembled(e)) continue;
      const std::size_t first = find(static_cast<std::size_t>(e.nodes.front() - 1));
      for (std::int32_t m : e.nodes) {
        used[static_cast<std::size_t>(m - 1)] = true;
        root[find(static_cast<std::size_t>(m - 1))] = first;
      }
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (used[i]) continue;
      const std::string node_text = "node " + std::to_string(i + 1);
      if (prescribed[i]) {
        in_.error(Kind::unused_node, p_.nodes[i].line, node_text + " has a prescribed potential but belongs to no element: its row of "
                                                "the matrix stays zero (only an element sets its diagonal), so the "
                                                "solution divides by zero; use it in an element or remove it");
      } else {
        in_.error(Kind::unused_node, p_.nodes[i].line, node_text + " belongs to no element and has no prescribed potential: its row of "
                                                "the matrix is zero, CHLSKY reports pivot " + std::to_string(i + 1) +
                                                " and the run ends in a division by zero; use it in an element or "
                                                "remove it");
      }
    }
    std::vector<bool> held(n, false);
    for (std::size_t i = 0; i < n; ++i) {
      if (used[i] && prescribed[i]) held[find(i)] = true;
    }
    std::vector<bool> reported(n, false);
    for (std::size_t k = 0; k < p_.elements.size(); ++k) {
      const Element& e = p_.elements[k];
      if (!assembled(e)) continue;
      const std::size_t part = find(static_cast<std::size_t>(e.nodes.front() - 1));
      if (held[part] || reported[part]) continue;
      reported[part] = true;
      std::vector<std::int32_t> members;
      for (std::size_t i = 0; i < n; ++i) {
        if (used[i] && find(i) == part) members.push_back(static_cast<std::int32_t>(i + 1));
      }
      in_.error(Kind::unheld_part, e.line, "the part of the mesh that begins with element " + std::to_string(k + 1) + " (" +
                            numbered("node", "nodes", members) +
                            ") has no prescribed potential: the matrix is singular there and the result is "
                            "meaningless; prescribe the potential of at least one of its nodes");
    }
  }

  // The profile of the global matrix against that of reverse Cuthill-McKee numbering.  The matrix
  // couples two nodes of an element unless one is prescribed (its row and column are those of the
  // identity); the renumbering takes the elements as they are, as fieldmesh renumbers.
  void check_numbering() {
    const int n = node_count();
    std::vector<bool> prescribed(static_cast<std::size_t>(n), false);
    for (const Potential& f : p_.fixed) prescribed[static_cast<std::size_t>(f.node - 1)] = true;
    numbering::Elements all;
    for (const Element& e : p_.elements) {
      if (!assembled(e)) continue;
      all.emplace_back();
      for (std::int32_t m : e.nodes) all.back().push_back(m - 1);
    }
    if (all.empty()) return;
    const std::int64_t given = numbering::assembled_profile(n, all, prescribed, numbering::as_given(n));
    const std::int64_t renumbered =
        numbering::assembled_profile(n, all, prescribed, numbering::reverse_cuthill_mckee(n, all));
    if (given <= 2 * renumbered || given < minimum_profile) return;
    in_.warning(Kind::numbering, p_.nodes.front().line,
                "the numbering of the nodes gives the global matrix a profile of " + std::to_string(given) +
                    ", and reverse Cuthill-McKee numbering would give it " + std::to_string(renumbered) +
                    ": the solver's work grows with the profile, so " + std::string(name_) +
                    " takes several times longer than it needs to; `fieldmesh " + std::string(name_) +
                    " problem.in -o renumbered.in` writes the same problem with its nodes renumbered so");
  }

  // Findings from line `from` on, and those about the mesh as a whole, follow from finding `cause`.
  void all_after(std::size_t cause, int from) {
    for (std::size_t k = 0; k < in_.finding_count(); ++k) {
      const Kind kind = in_.finding(k).kind;
      const bool whole = kind == Kind::unused_node || kind == Kind::unheld_part || kind == Kind::numbering ||
                         kind == Kind::curved_sides;
      if (in_.finding(k).line >= from || whole) in_.follows(k, cause);
    }
  }

  // Where a list that did not end where it was meant to went on to.
  std::string gone_on(const ListEnd& end, int into, std::string_view into_what) const {
    if (into != 0) return "into the " + std::string(into_what) + " from line " + std::to_string(into);
    if (end.how == How::input_ended) return "to the end of the input";
    return "until " + std::string(name_) + " stops reading at line " + std::to_string(end.line);
  }

  std::string quoted_line(int line) const {
    std::string text;
    for (std::string_view v : in_.values(line)) {
      if (!text.empty()) text += ' ';
      text += v;
    }
    return quoted(text);
  }

  // How a list's explanation names its items, the key that its closing line repeats, and the list that
  // follows it.
  struct ListWords {
    const char* item;        // "node"
    const char* key;         // "the coordinates of": what the closing line repeats
    const char* next_line;   // "an element line": a line of the list that follows
    const char* next_lines;  // "element lines"
    const char* last;        // "the last node's coordinates"
  };

  // The node list ended early (a node given twice), or did not end where it was meant to: its closing line
  // no longer repeats the node before it, or is missing, and the element lines are read as nodes.
  bool explain_nodes() {
    return explain_list(
        List::nodes, p_.nodes, &PlaneCheck::element_like,
        [](const auto& a, const auto& b) { return a.x == b.x && a.y == b.y; },
        {"node", "the coordinates of", "an element line", "element lines", "the last node's coordinates"});
  }

  // The same for the element list, which goes on into the prescribed potentials.
  bool explain_elements() {
    return explain_list(
        List::elements, p_.elements, &PlaneCheck::fixed_like,
        [](const auto& a, const auto& b) { return a.nodes == b.nodes; },
        {"element", "the nodes of", "a prescribed potential", "prescribed potentials", "the last element's line"});
  }

  // A list that ended early or late, made the cause of what follows: the item whose line should have
  // closed the list (the last before the next list's first line) and the item its line repeats instead.
  template <typename Items, typename SameKey>
  bool explain_list(List list, const Items& items, bool (PlaneCheck::*looks_next)(int) const, SameKey same_key,
                    const ListWords& w) {
    const ListEnd& end = end_of(list);
    if (end.how == How::open) return false;
    int into = 0;
    for (int k : starts_of(list)) {
      if (into == 0 && (this->*looks_next)(k)) into = k;
    }
    if (into == 0 && end.how == How::closed) {
      if (end.finding == ListEnd::none) return false;
      all_after(end.finding, end.line + 1);
      return true;
    }
    std::size_t c = items.size();
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (into == 0 || items[i].line < into) c = i;
    }
    std::size_t same = c;
    for (std::size_t j = 0; c < items.size() && j + 1 < c; ++j) {
      if (same_key(items[j], items[c])) same = j;
    }
    const std::string item = w.item, list_name = item + " list";
    std::size_t cause;
    int from;
    if (same != c) {
      from = items[c].line;
      cause = in_.warning(Kind::list_end, from,
                          "this line no longer ends the " + list_name + ": it repeats " + w.key + " " + item + " " +
                              std::to_string(same + 1) + " (line " + std::to_string(items[same].line) +
                              "), not those of " + item + " " + std::to_string(c) + " on the line before it, so the " +
                              list_name + " goes on " + gone_on(end, into, w.next_lines) + "; if " + item + " " +
                              std::to_string(c) + " was added to the list, make this line repeat it: " +
                              quoted_line(items[c - 1].line));
    } else if (into != 0) {
      from = into;
      cause = in_.warning(Kind::list_end, from,
                          "the " + list_name + " goes on into this line, which looks like " + w.next_line +
                              ": no line before it repeats " + w.key + " the " + item + " before it, which ends the " +
                              list_name + "; put a line that repeats " + w.last + " before this one");
    } else if (end.finding != ListEnd::none) {
      from = end.line;
      cause = end.finding;
    } else {
      return false;
    }
    all_after(cause, from);
    return true;
  }

  // The list of prescribed potentials ended early, with more potentials after it; or, where the input may
  // not end inside it, its closing line no longer repeats the node before it, or is missing.
  void explain_fixed() {
    const ListEnd& end = end_of(List::fixed);
    auto unheld_after = [&](std::size_t cause, int from) {
      for (std::size_t k = 0; k < in_.finding_count(); ++k) {
        if (in_.finding(k).line >= from || in_.finding(k).kind == Kind::unheld_part) in_.follows(k, cause);
      }
    };
    if (end.how == How::closed) {
      if (end.finding != ListEnd::none && fixed_like(in_.next_line_with_values(end.line))) {
        unheld_after(end.finding, end.line + 1);
      }
      return;
    }
    if (end.how != How::input_ended || end.finding == ListEnd::none) return;
    std::size_t c = 0, same = 0;
    if (!p_.fixed.empty()) {
      c = same = p_.fixed.size() - 1;
      for (std::size_t j = 0; j + 1 < c; ++j) {
        if (p_.fixed[j].node == p_.fixed[c].node) same = j;
      }
    }
    if (same == c) {
      unheld_after(end.finding, end.line);
      return;
    }
    const int from = p_.fixed[c].line;
    const std::size_t cause = in_.warning(
        Kind::list_end, from,
        "this line no longer ends the list of prescribed potentials: it repeats node " + to_s(p_.fixed[same].node) +
            " (line " + std::to_string(p_.fixed[same].line) + "), not node " + to_s(p_.fixed[c - 1].node) +
            " on the line before it, so the list goes on to the end of the input; if the potential of node " +
            to_s(p_.fixed[c - 1].node) + " was added to the list, make this line repeat it: " +
            quoted_line(p_.fixed[c - 1].line));
    unheld_after(cause, from);
  }

  Input& in_;
  const Rules rules_;
  const std::string_view name_;
  Plane p_;
  List reading_ = List::nodes;
  std::array<ListEnd, 3> ends_{};
  std::array<std::vector<int>, 3> starts_{};
  std::vector<std::pair<std::size_t, double>> curved_;  // by element, the largest distance off its place by its size
};

}  // namespace

void check_plane(Input& input) {
  PlaneCheck check(input);
  check.run();
  input.report_refusal();
  check.explain(input.stopped());
}

}  // namespace fieldcheck
