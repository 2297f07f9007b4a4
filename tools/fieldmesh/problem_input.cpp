/*
 * Turns a problem's text into a Problem and, as a separate step, gives its nodes a new order. The
 * text is loaded into memory, run through the chosen program's MESHIN with its output captured,
 * and the filled records are copied into a Problem. Failure shows in two ways, a thrown Fatal or a
 * report in the captured echo, and both become MeshError. The renumbering works on a Problem alone
 * and compares two profiles before it moves anything. Node numbers count from 1 in a Problem but
 * from 0 in the ordering functions, hence the shifts by one.
 */
#include "problem_input.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string_view>
#include <utility>

#include "console.h"
#include "hiorder_common.h"
#include "lintri.h"
#include "output.h"
#include "reader.h"
#include "record.h"
#include "renumber.h"
#include "satmag.h"

namespace fieldmesh {

namespace {

using namespace fc::literals;

// The text of the file, up to the first line too long for the program's reader, which refuses it; throws
// MeshError for one that cannot be read or goes on beyond the most that a tool reads.
std::string file_text(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw MeshError("cannot read " + path);
  fc::BoundedText bounded;
  char buf[65536];
  // The last block is usually short: read then fails but gcount is above zero, so its bytes are
  // still added. The next read gets nothing and ends the loop, as does an add that returns false.
  while ((file.read(buf, sizeof buf) || file.gcount() > 0) &&
         bounded.add({buf, static_cast<std::size_t>(file.gcount())})) {
  }
  // Reaching the end of the file sets the fail and end bits too, so only the bad bit tells a real
  // read error from a normal end.
  if (file.bad()) throw MeshError("cannot read " + path);
  if (bounded.too_long()) {
    throw MeshError(path + " goes on beyond the " + std::to_string(fc::longest_text >> 20) +
                    " MiB that fieldmesh reads, far more than any problem");
  }
  return std::move(bounded.text());
}

// The program's input routine at work on the text: its echo and error reports go to a string.
struct Reading {
  // Members are initialised in the order of their declaration, not of this list: input and echo
  // must stay declared before output and con, which are built on them.
  Reading(std::string_view text, std::string_view program)
      : input(text), output(echo, fc::OutputMode::file), con(program, input, output) {}
  fc::MemorySource input;
  fc::StringSink echo;
  fc::Output output;
  fc::Console con;
};

// Going through the nodes in ascending number puts node n at nodes[n - 1] and leaves the fixed
// list sorted, with each node in it at most once.
void nodes_of(Problem& p, std::int32_t nnodes, const auto& mesh) {
  for (std::int32_t n = 1; n <= nnodes; ++n) p.nodes.push_back({mesh.x(n).to_float(), mesh.y(n).to_float()});
  for (std::int32_t n = 1; n <= nnodes; ++n) {
    if (mesh.fixed(n)) p.fixed.emplace_back(n, mesh.pot(n).to_float());
  }
}

Problem first_order(const lintri::Mesh& mesh) {
  Problem p;
  nodes_of(p, mesh.nnodes, mesh);
  for (std::int32_t ie = 1; ie <= mesh.nelems; ++ie) {
    p.elements.push_back({{mesh.vertex(1, ie), mesh.vertex(2, ie), mesh.vertex(3, ie)}, mesh.source(ie).to_float(), 0});
  }
  return p;
}

Problem first_order(const satmag::Mesh& mesh) {
  Problem p;
  nodes_of(p, mesh.nnodes, mesh);
  for (std::int32_t ie = 1; ie <= mesh.nelems; ++ie) {
    p.elements.push_back(
        {{mesh.vertex(1, ie), mesh.vertex(2, ie), mesh.vertex(3, ie)}, mesh.source(ie).to_float(), mesh.matnum(ie)});
  }
  return p;
}

// The number of nodes can differ from element to element, so each list is built up to that
// element's own nodcnt.
Problem high_order(const hiorder::Mesh& mesh) {
  Problem p;
  nodes_of(p, mesh.nnodes, mesh);
  for (std::int32_t ie = 1; ie <= mesh.nelems; ++ie) {
    ProblemElement e{{}, mesh.source(ie).to_float(), 0};
    for (std::int32_t i = 1; i <= mesh.nodcnt(ie); ++i) e.nodes.push_back(mesh.elnode(i, ie));
    p.elements.push_back(std::move(e));
  }
  return p;
}

// The program's records, filled by its own MESHIN.
Problem read_by_program(Reading& r, Program program) {
  // Each case copies what it needs into a Problem before its record is destroyed at the end of the
  // block.
  switch (program) {
    case Program::lintri: {
      auto record = fc::make_record<lintri::Program>(r.con);
      record->MESHIN();
      return first_order(record->mesh);
    }
    case Program::satmag: {
      auto record = fc::make_record<satmag::Program>(r.con);
      record->MESHIN();
      return first_order(record->mesh);
    }
    case Program::hiorder:
    case Program::hiordtri: {
      auto record = fc::make_record<hiorder::Common>(r.con, fc::facts_of(program).lists.node_start);
      record->MESHIN();
      return high_order(record->mesh);
    }
    case Program::lin1d:
    case Program::stripq: break;  // no mesh
  }
  // The empty Problem has no nodes, which read_problem turns into a MeshError.
  return {};
}

}  // namespace

bool holds_problem(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  char ch = 0;
  while (file.get(ch)) {
    if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n') continue;
    return (ch >= '0' && ch <= '9') || ch == '+' || ch == '-' || ch == '.';
  }
  return false;
}

Problem read_problem(const std::string& path, Program program) {
  const std::string name = program_name(program);
  const std::string text = file_text(path);
  Reading r(text, name);
  Problem p;
  try {
    p = read_by_program(r, program);
  } catch (const fc::Fatal& e) {
    // The program's diagnostic names its standard input "input": here it is the file.
    std::string what = e.what();
    // Five is the length of "input": a message "input: x" for the file a.dat becomes "a.dat: x".
    if (what.starts_with("input")) what = path + what.substr(5);
    throw MeshError(name + " stops reading the problem: " + what);
  }
  // The output must be flushed before the echo is searched, or a report still held in it could be
  // missed.
  r.output.flush();
  const std::size_t report = r.echo.data.find("Error  in  routine");
  if (report != std::string::npos) {
    // The report runs up to the carriage return; if there is none, substr stops at the end of the
    // echo.
    std::string line = r.echo.data.substr(report, r.echo.data.find('\r', report) - report);
    throw MeshError(name + " reports an error as it reads " + path + " (" + line +
                    "): the input ends inside a list, before its closing line; fieldcheck " + path +
                    " names the line");
  }
  if (p.nodes.empty()) throw MeshError(path + " holds no node that " + name + " reads");
  return p;
}

Problem renumbered(const Problem& given) {
  Connectivity connectivity;
  for (const ProblemElement& e : given.elements) {
    std::vector<int> nodes;
    for (int n : e.nodes) nodes.push_back(n - 1);
    connectivity.push_back(std::move(nodes));
  }
  const int n = static_cast<int>(given.nodes.size());
  const std::vector<int> position = reverse_cuthill_mckee(n, connectivity);

  std::vector<bool> prescribed(given.nodes.size(), false);
  for (const auto& [node, value] : given.fixed) prescribed[static_cast<std::size_t>(node - 1)] = true;
  const std::int64_t given_profile = numbering::assembled_profile(n, connectivity, prescribed, numbering::as_given(n));
  // Both profiles are taken with the same connectivity and prescribed nodes, so they differ by the
  // numbering alone.
  const std::int64_t rcm_profile = numbering::assembled_profile(n, connectivity, prescribed, position);
  // A numbering as good already stays.
  if (rcm_profile >= given_profile) {
    Problem p = given;
    p.given_profile = given_profile;
    p.given_order = "the input's node order";
    p.profile = rcm_profile;
    p.order_kept = true;
    return p;
  }
  Problem p;
  p.given_profile = given_profile;
  p.given_order = "the input's node order";
  p.profile = rcm_profile;
  p.nodes.resize(given.nodes.size());
  // position[k] is the new index, from 0, of the node at old index k. With position {2, 0, 1}, old
  // node 1 becomes node 3, and an element {1, 2, 3} becomes {3, 1, 2}: its nodes keep their places
  // within the element.
  for (std::size_t k = 0; k < given.nodes.size(); ++k) p.nodes[static_cast<std::size_t>(position[k])] = given.nodes[k];
  for (const ProblemElement& e : given.elements) {
    ProblemElement moved = e;
    for (int& node : moved.nodes) node = position[static_cast<std::size_t>(node - 1)] + 1;
    p.elements.push_back(std::move(moved));
  }
  for (const auto& [node, value] : given.fixed) p.fixed.emplace_back(position[static_cast<std::size_t>(node - 1)] + 1, value);
  // The new numbers come out in the old nodes' order, so the list is sorted again to stay by node
  // number.
  std::sort(p.fixed.begin(), p.fixed.end());
  return p;
}

}  // namespace fieldmesh
