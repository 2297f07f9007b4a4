#include "write.h"

#include <array>
#include <charconv>
#include <sstream>

namespace fieldmesh {

std::string real_text(float v) {
  if (v == 0) return "0";  // no "-0"
  std::array<char, 32> buf{};
  const auto end = std::to_chars(buf.data(), buf.data() + buf.size(), v).ptr;
  return std::string(buf.data(), end);
}

std::string problem_text(const Problem& problem, Program program) {
  std::ostringstream text;
  const fc::Lists& lists = fc::facts_of(program).lists;

  // Nodes: the list ends at a line that repeats the previous node's coordinates.
  const float start = lists.node_start.to_float();
  std::array<float, 2> previous{start, start};
  for (std::size_t n = 0; n < problem.nodes.size(); ++n) {
    const auto& p = problem.nodes[n];
    if (p == previous) {
      std::ostringstream at;
      at << '(' << real_text(p[0]) << ", " << real_text(p[1]) << ')';
      throw MeshError(n == 0 ? "node 1 lies at " + at.str() + ", the mark with which " + program_name(program) +
                                   " starts its node list and which ends it: move the geometry"
                             : "nodes " + std::to_string(n) + " and " + std::to_string(n + 1) + " lie at " + at.str() +
                                   " in single precision, which " + program_name(program) +
                                   " takes as the end of its node list: the mesh has coinciding nodes");
    }
    text << real_text(p[0]) << ' ' << real_text(p[1]) << '\n';
    previous = p;
  }
  text << real_text(previous[0]) << ' ' << real_text(previous[1]) << '\n';

  // Elements.  lintri and satmag end the list at a repeated vertex triple; hiorder and hiordtri at a line
  // whose nodes repeat those in the same places of the lines before, each place keeping the last number
  // written there.
  const bool high_order = lists.element_line == fc::ElementLine::counted;
  std::vector<int> held;
  std::string last;
  for (std::size_t ie = 0; ie < problem.elements.size(); ++ie) {
    const ProblemElement& e = problem.elements[ie];
    if (held.size() < e.nodes.size()) held.resize(e.nodes.size(), 0);
    if (std::equal(e.nodes.begin(), e.nodes.end(), held.begin())) {
      throw MeshError("element " + std::to_string(ie + 1) + " has the nodes of the element before it, which " +
                      program_name(program) + " takes as the end of its element list: the mesh has a double element");
    }
    std::copy(e.nodes.begin(), e.nodes.end(), held.begin());
    std::ostringstream line;
    if (high_order) {
      line << e.nodes.size() << ' ' << real_text(e.source);
      for (int n : e.nodes) line << ' ' << n;
    } else {
      for (int n : e.nodes) line << n << ' ';
      line << real_text(e.source);
      if (lists.element_line == fc::ElementLine::vertices_and_material) line << ' ' << e.material;
    }
    last = line.str();
    text << last << '\n';
  }
  // An empty list ends at once on its start mark.
  if (problem.elements.empty()) last = lists.empty_elements;
  text << last << '\n';

  // Prescribed potentials, each node once: the list ends at a repeated node number, an empty one at node 0.
  for (const auto& [n, v] : problem.fixed) text << n << ' ' << real_text(v) << '\n';
  if (problem.fixed.empty()) {
    text << lists.empty_fixed << '\n';
  } else {
    text << problem.fixed.back().first << ' ' << real_text(problem.fixed.back().second) << '\n';
  }
  return text.str();
}

}  // namespace fieldmesh
