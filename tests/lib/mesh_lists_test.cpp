/*
 * Runs the node, element, potential and segment list readers on text held in memory, then compares
 * the arrays they fill, their echo and reports, and the diagnostic of a fatal error with tables of
 * expected results. read_mesh reads three lists in a row through one console, so each list starts
 * where the one before it stopped, and packs the outcome into a Reading. Most mesh tests differ in
 * the input and in the element line kind they pass to it; expect_mesh compares the arrays.
 * Segments have a record and a driver of their own, with the same pattern of source, sink, output
 * and console.
 */
#include "mesh_lists.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "capacity_note.h"
#include "console.h"
#include "fatal.h"

namespace {

using fc::ElementLine;
using fc::Real;
using namespace fc::literals;

// Records far smaller than a program's, so that the capacities are reached in a few lines: 3 nodes, 2
// elements of at most 3 vertices or 6 counted nodes.
struct TinyMesh {
  // Doubles as the bound of what may be looked at: entries of x and y beyond nnodes carry no
  // meaning, and expect_mesh stops at this count.
  std::int32_t nnodes = 0;
  std::int32_t nelems = 0;
  fc::Vec<Real, 3> x;
  fc::Vec<Real, 3> y;
  // Indexed by node number and not by the order of the input, like pot: the line "3 2" sets
  // fixed(3) and pot(3) to 2.
  fc::Vec<bool, 3> fixed;
  fc::Vec<Real, 3> pot;
  // The position within the element comes first and the element second, so vertex(2, 1) is the
  // second vertex of element 1; elnode has the same order.
  fc::Mat<std::int32_t, 3, 2> vertex;
  fc::Mat<std::int32_t, 6, 2> elnode;
  fc::Vec<Real, 2> source;
  fc::Vec<std::int32_t, 2> extra;  // material number or node count
};

constexpr std::string_view node_heading = "(' nodes')";
// Traced for node 2 at (1, 0): 1x gives one blank, i3 gives "  2", and each f6.2 gives "  1.00"
// and "  0.00", together "   2  1.00  0.00" as in nodes_echoed.
constexpr std::string_view node_echo = "(1x, i3, 2f6.2)";
constexpr std::string_view element_heading = "(' elements')";
constexpr std::string_view vertex_echo = "(1x, 3i3, f6.2)";
constexpr std::string_view material_echo = "(1x, 3i3, f6.2, i3)";
// The 15i3 allows more numbers than an element has here; the record ends with the last node given,
// so an element of two nodes prints two columns.
constexpr std::string_view counted_echo = "(1x, i3, i3, f6.2, 15i3)";
constexpr std::string_view fixed_heading = "(' fixed')";
constexpr std::string_view fixed_echo = "(1x, i3, f6.2)";

// The report numbers of an input routine: the end of input inside a list reported as 7, or, with 0, the
// end of the run but inside the last list; and the four refusals.
constexpr std::int32_t ended_number = 7;
// The numbers 101 to 104 stand in the order node capacity, element capacity, unknown node, too
// many nodes in an element; the refusal tests expect them by these values.
constexpr fc::Reports reporting{"MESHIN", "TRIMAT", ended_number, 101, 102, 103, 104, nullptr, 0};
constexpr fc::Reports not_reporting{"MESHIN", "TRIMAT", 0, 101, 102, 103, 104, nullptr, 0};

struct Reading {
  TinyMesh mesh;
  // Stays false when a Fatal is thrown, because the assignment is then never reached; a caller
  // must look at fatal as well to tell the two outcomes apart.
  bool complete = false;  // what the last list read returned
  std::string out;        // the echo and the reports, records ended by CR LF
  std::string fatal;      // the diagnostic of a fatal error, or empty
};

// An input routine of the shape of MESHIN: the three lists, each only where the one before was complete.
Reading read_mesh(std::string_view input, ElementLine line = ElementLine::vertices,
                  const fc::Reports& reports = reporting) {
  Reading r;
  // Source and sink come first because the output is built on the sink and the console on both
  // source and output; locals are destroyed in the reverse order.
  fc::MemorySource in(input);
  fc::StringSink sink;
  fc::Output output(sink, fc::OutputMode::file);
  fc::Console con("probe", in, output);
  const fc::MeshInput mesh_input{con, reports};
  TinyMesh& m = r.mesh;
  const bool counted = line == ElementLine::counted;
  // The format has to match the line kind, since the three kinds echo different values: vertices
  // and source, the same with a material number, or number, count, source and nodes.
  const std::string_view echo =
      counted ? counted_echo : (line == ElementLine::vertices ? vertex_echo : material_echo);
  // This is built while nelems is still 0, yet the tests find the final count and arrays in m. It
  // therefore has to refer to the members of the mesh; a copy would leave m empty.
  const fc::Elements elements = counted ? fc::Elements{m.nelems, m.elnode, m.source, m.extra}
                                : line == ElementLine::vertices
                                    ? fc::Elements{m.nelems, m.vertex, m.source}
                                    : fc::Elements{m.nelems, m.vertex, m.source, m.extra};
  try {
    // The && stops at the first list that returns false, so no later heading is echoed. The later
    // arguments are evaluated after the earlier call, which makes m.nnodes the count just read.
    // 1.0e35 plays the node before the first one: an opening line "1e35 1e35" repeats it and gives
    // an empty list.
    r.complete = fc::read_nodes(mesh_input, {node_heading, node_echo, 1.0e35_r}, {m.nnodes, m.x, m.y}) &&
                 fc::read_elements(mesh_input, {element_heading, echo, line}, elements, m.nnodes) &&
                 fc::read_potentials(mesh_input, {fixed_heading, fixed_echo}, {m.nnodes, m.fixed, m.pot, m.nnodes});
  } catch (const fc::Fatal& fault) {
    EXPECT_EQ(fault.kind(), fc::FatalKind::input);
    // The text is kept instead of thrown on, so that a test can compare it together with the echo
    // written before the error.
    r.fatal = fault.what();
  }
  // Flushed after the catch, so the records written before a fatal error reach the sink as well as
  // those of a complete run.
  output.flush();
  r.out = sink.data;
  return r;
}

// Builds expected output with the CR LF that ends each record in file mode; an empty list gives an
// empty string.
std::string records(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// A report takes two records, a single blank and then the message. The number is right-aligned in
// five columns, so 7 is printed after four blanks.
std::string report(std::int32_t number) {
  char text[64];
  std::snprintf(text, sizeof text, " Error  in  routine MESHIN, error number %5d", number);
  return records({" ", text});
}

const std::string three_nodes = "0 0\n1 0\n0 1\n0 1\n";  // lines 1 to 4
const std::string nodes_echoed = records({" nodes", "   1  0.00  0.00", "   2  1.00  0.00", "   3  0.00  1.00"});

struct Node {
  float x, y;
};
struct Element {
  // For a counted element this holds just the positions its line gives; expect_mesh looks at no
  // others.
  std::vector<std::int32_t> nodes;
  float source;
  // Written as 0 for a line of plain vertices, where expect_mesh does not compare it.
  std::int32_t extra;
};
struct Fixed {
  std::int32_t node;
  float value;
};

struct Expected {
  bool complete;
  std::vector<Node> nodes;
  std::vector<Element> elements;
  std::vector<Fixed> fixed;
};

// The ASSERTs leave this helper alone and not the test that called it, so the caller's own checks
// still run after a wrong count.
void expect_mesh(const Reading& r, ElementLine line, const Expected& e) {
  const TinyMesh& m = r.mesh;
  EXPECT_EQ(r.fatal, "");
  EXPECT_EQ(r.complete, e.complete);
  // Has to be an ASSERT: the loop below indexes e.nodes by the count that was read, and a larger
  // count would run past the end of the vector.
  ASSERT_EQ(m.nnodes, static_cast<std::int32_t>(e.nodes.size()));
  for (std::int32_t n = 1; n <= m.nnodes; ++n) {
    EXPECT_EQ(m.x(n).to_float(), e.nodes[n - 1].x) << "node " << n;
    EXPECT_EQ(m.y(n).to_float(), e.nodes[n - 1].y) << "node " << n;
  }
  ASSERT_EQ(m.nelems, static_cast<std::int32_t>(e.elements.size()));
  for (std::int32_t ie = 1; ie <= m.nelems; ++ie) {
    const Element& want = e.elements[ie - 1];
    const bool counted = line == ElementLine::counted;
    // Bounded by the expected nodes and not by the count read; in a counted mesh the count itself
    // is compared through extra.
    for (std::size_t i = 1; i <= want.nodes.size(); ++i) {
      const int k = static_cast<int>(i);
      EXPECT_EQ(counted ? m.elnode(k, ie) : m.vertex(k, ie), want.nodes[i - 1]) << "element " << ie << " node " << i;
    }
    EXPECT_EQ(m.source(ie).to_float(), want.source) << "element " << ie;
    if (line != ElementLine::vertices) {
      EXPECT_EQ(m.extra(ie), want.extra) << "element " << ie;
    }
  }
  // Visits every node and not just the prescribed ones: a node absent from e.fixed must still hold
  // false and 0, which shows a potential stored at the wrong number.
  for (std::int32_t n = 1; n <= m.nnodes; ++n) {
    bool fixed = false;
    float value = 0.0f;
    for (const Fixed& f : e.fixed) {
      if (f.node == n) {
        fixed = true;
        value = f.value;
      }
    }
    EXPECT_EQ(m.fixed(n), fixed) << "node " << n;
    EXPECT_EQ(m.pot(n).to_float(), value) << "node " << n;
  }
}

// The key is the coordinate pair for nodes, the vertices or counted nodes for elements, and the
// node number for potentials. The other values on a line, such as source and material, take no
// part in the comparison.
TEST(MeshLists, EachListEndsAtTheRepeatOfItsKey) {
  struct Case {
    const char* what;
    ElementLine line;
    std::string input;
    Expected expected;
  };
  const ElementLine V = ElementLine::vertices;
  const ElementLine M = ElementLine::vertices_and_material;
  const ElementLine C = ElementLine::counted;
  const std::vector<Node> three = {{0, 0}, {1, 0}, {0, 1}};
  // Trace of "2 1", "3 2", "2 4", "2 9": the third line follows node 3, so it is no repeat and
  // overwrites 1 with 4; the fourth repeats node 2 and ends the list, and its 9 is dropped. A
  // slash leaves the items as they were, so the key equals the one before. A count of 0 or less
  // leaves no position to differ, which makes it a repeat.
  const Case cases[] = {
      {"the start marks end all three lists at once", V, "1e35 1e35\n0 0 0 5\n0 1\n", {true, {}, {}, {}}},
      {"a node that repeats one coordinate is a new node", V, "0 0\n1 0\n1 1\n1 1\n0 0 0 0\n0 0\n",
       {true, {{0, 0}, {1, 0}, {1, 1}}, {}, {}}},
      {"only the vertex triple ends the element list", V, three_nodes + "1 2 3 5\n1 2 3 7\n0 0\n",
       {true, three, {{{1, 2, 3}, 5, 0}}, {}}},
      {"a permutation of the triple is a new element", V, three_nodes + "1 2 3 5\n1 3 2 6\n1 3 2 6\n0 0\n",
       {true, three, {{{1, 2, 3}, 5, 0}, {{1, 3, 2}, 6, 0}}, {}}},
      {"a node prescribed twice, not in a row, keeps the later value; in a row ends the list", V,
       three_nodes + "1 2 3 5\n1 2 3 5\n2 1\n3 2\n2 4\n2 9\n",
       {true, three, {{{1, 2, 3}, 5, 0}}, {{2, 4}, {3, 2}}}},
      {"a slash repeats the entry before it in every list", V, "0 0\n1 0\n/\n1 2 1 4\n/\n2 5\n/\n",
       {true, {{0, 0}, {1, 0}}, {{{1, 2, 1}, 4, 0}}, {{2, 5}}}},
      {"the material number is kept and plays no part in the end", M, three_nodes + "1 2 3 0.5 4\n1 2 3 0.5 8\n0 0\n",
       {true, three, {{{1, 2, 3}, 0.5f, 4}}, {}}},
      {"a count of 0 or less counts as a repeat", C, three_nodes + "3 1 1 2 3\n-2 9\n0 0\n",
       {true, three, {{{1, 2, 3}, 1, 3}}, {}}},
      {"only the positions a counted line gives are compared", C, three_nodes + "3 1 1 2 3\n2 5 1 2\n0 0\n",
       {true, three, {{{1, 2, 3}, 1, 3}}, {}}},
      {"the positions that a shorter element leaves keep the earlier element's numbers", C,
       three_nodes + "3 1 1 2 3\n2 5 2 1\n3 6 2 1 3\n0 0\n",
       {true, three, {{{1, 2, 3}, 1, 3}, {{2, 1}, 5, 2}}, {}}},
      {"the end of input inside the node list, reported", V, "0 0\n1 0\n", {false, {{0, 0}, {1, 0}}, {}, {}}},
      {"the end of input inside the prescribed potentials, reported", V, three_nodes + "1 2 3 5\n1 2 3 5\n2 1\n",
       {false, three, {{{1, 2, 3}, 5, 0}}, {{2, 1}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Reading r = read_mesh(c.input, c.line);
    expect_mesh(r, c.line, c.expected);
    // The end of input is reported once, as the last records; a list that is complete reports nothing.
    const bool reported = r.out.find(" Error  in  routine") != std::string::npos;
    // Ties the report to completeness in both directions: a cut list must report, and a complete
    // one must not.
    EXPECT_EQ(reported, !c.expected.complete);
    if (!c.expected.complete) {
      EXPECT_TRUE(r.out.ends_with(report(ended_number))) << r.out;
    }
  }
}

TEST(MeshLists, EveryAcceptedEntryIsEchoedUnderItsHeadingInTheProgramsColumns) {
  struct Case {
    ElementLine line;
    std::string elements;
    std::string echoed;
  };
  // In the counted line "3 5 1 2 3" the count is 3, the source 5 and the nodes 1 2 3; the echo
  // puts the element number 1 in front.
  const Case cases[] = {
      {ElementLine::vertices, "1 2 3 5\n3 2 1 6\n3 2 1 6\n", records({"   1  2  3  5.00", "   3  2  1  6.00"})},
      {ElementLine::vertices_and_material, "1 2 3 5 1\n1 2 3 5 1\n", records({"   1  2  3  5.00  1"})},
      // The element's own number leads the echo of a counted line.
      {ElementLine::counted, "3 5 1 2 3\n2 6 3 1\n2 6 3 1\n",
       records({"   1  3  5.00  1  2  3", "   2  2  6.00  3  1"})},
  };
  for (const Case& c : cases) {
    const Reading r = read_mesh(three_nodes + c.elements + "2 1.5\n3 2\n3 2\n", c.line);
    // Comparing the whole output also shows that the lines that end the lists are not echoed and
    // that no report follows.
    EXPECT_EQ(r.out, nodes_echoed + records({" elements"}) + c.echoed +
                         records({" fixed", "   2  1.50", "   3  2.00"}));
  }
}

// Without a report number, the end of input ends the run inside the node and the element list, and
// completes the last list.
TEST(MeshLists, WithoutAReportTheEndOfInputIsFatalOrTheEndOfTheLastList) {
  const Reading fatal = read_mesh("0 0\n", ElementLine::counted, not_reporting);
  EXPECT_EQ(fatal.fatal, "input ended after line 1 where more numbers were needed");
  // The node accepted before the input ended has already been echoed; no report precedes the fatal
  // error here.
  EXPECT_EQ(fatal.out, records({" nodes", "   1  0.00  0.00"}));

  const Reading in_elements = read_mesh(three_nodes + "1 2 3 5\n", ElementLine::vertices, not_reporting);
  EXPECT_EQ(in_elements.fatal, "input ended after line 5 where more numbers were needed");

  const Reading completes = read_mesh(three_nodes + "1 2 3 5\n1 2 3 5\n2 1\n", ElementLine::vertices, not_reporting);
  // False without a fatal error and without a report: this is how a last list closed by the end of
  // input differs from one closed by a repeat.
  EXPECT_FALSE(completes.complete);
  EXPECT_EQ(completes.fatal, "");
  EXPECT_EQ(completes.out.find("Error"), std::string::npos);
  EXPECT_TRUE(completes.mesh.fixed(2));
}

// Input that would reach outside the records ends the run before it is stored: the report, then a
// diagnostic with the line, its text and what was wrong.
TEST(MeshLists, InputBeyondTheRecordsIsRefusedWithItsLineAndText) {
  struct Case {
    const char* what;
    ElementLine line;
    std::string input;
    std::int32_t number;
    std::string diagnostic;
  };
  const ElementLine V = ElementLine::vertices;
  const ElementLine C = ElementLine::counted;
  const std::string one_element = three_nodes + "1 2 3 5\n1 2 3 5\n";  // lines 1 to 6
  const std::string not_in = ", but the nodes are numbered 1 to 3";
  // Appended to the messages about the capacity of the build, but not to those about node numbers
  // or the number of nodes in an element.
  const std::string note = fc_test::larger_build_note();
  // A repeat is recognised before the capacity is checked, as three_nodes shows by filling all 3
  // places and then ending normally. The count of a counted line is checked before the comparison,
  // so 7 nodes are refused whatever came before. In the chunk case three_nodes has 16 bytes and 16
  // + 8173 = 8189, three short of 8192; the line number is 4 + 8173 + 1 = 8178. The long line is
  // cut after 40 characters: 7 of text and 33 blanks.
  const Case cases[] = {
      {"the node beyond the capacity", V, "0 0\n1 0\n0 1\n1 1\n", 101,
       "input line 4, \"1 1\": node 4 is more than the 3 nodes this build holds (the node list ends with a line "
       "that repeats the coordinates of the node before it)" + note},
      {"the element beyond the capacity", V, three_nodes + "1 2 3 5\n1 3 2 5\n2 1 3 5\n", 102,
       "input line 7, \"2 1 3 5\": element 3 is more than the 2 elements this build holds (the element list ends "
       "with a line that repeats the vertex triple of the element before it)" + note},
      {"the counted element beyond the capacity", C, three_nodes + "3 5 1 2 3\n3 5 1 3 2\n3 5 2 1 3\n", 102,
       "input line 7, \"3 5 2 1 3\": element 3 is more than the 2 elements this build holds (the element list "
       "ends with a line that repeats the node numbers of the element before it)" + note},
      {"node 0 in an element", V, three_nodes + "1 0 3 5\n", 103, "input line 5, \"1 0 3 5\": element 1 names node 0" + not_in},
      {"a node beyond the list in the second element", V, three_nodes + "1 2 3 5\n1 2 4 5\n", 103,
       "input line 6, \"1 2 4 5\": element 2 names node 4" + not_in},
      {"a negative node", C, three_nodes + "3 5 1 -2 3\n", 103, "input line 5, \"3 5 1 -2 3\": element 1 names node -2" + not_in},
      {"an element before any node", V, "1e35 1e35\n1 2 3 5\n", 103,
       "input line 2, \"1 2 3 5\": element 1 names node 1, but the node list is empty"},
      {"an element beyond a one-node list", V, "5 5\n5 5\n1 1 2 0\n", 103,
       "input line 3, \"1 1 2 0\": element 1 names node 2, but the only node is node 1"},
      {"node 0 after the first prescribed potential is no terminator", V, one_element + "2 0\n0 1\n", 103,
       "input line 8, \"0 1\": a potential is prescribed for node 0" + not_in},
      {"a prescribed node beyond the list", V, one_element + "4 1\n", 103,
       "input line 7, \"4 1\": a potential is prescribed for node 4" + not_in},
      {"more nodes than an element holds", C, three_nodes + "7 5 1 2 3 1 2 3 1\n", 104,
       "input line 5, \"7 5 1 2 3 1 2 3 1\": element 1 has 7 nodes, but an element has at most 6"},
      {"more nodes than an element holds, even on a repeat", C, three_nodes + "3 5 1 2 3\n7 5 1 2 3 1 2 3 1\n", 104,
       "input line 6, \"7 5 1 2 3 1 2 3 1\": element 2 has 7 nodes, but an element has at most 6"},
      // What the line shows.
      {"a line read over two lines shows its last", V, three_nodes + "1 2\n9 5\n", 103,
       "input line 6, \"9 5\": element 1 names node 9" + not_in},
      {"the line's terminator CR LF is not shown, a tab is", V, three_nodes + "1\t2 9 5\r\n", 103,
       "input line 5, \"1\\t2 9 5\": element 1 names node 9" + not_in},
      // Lines 5 to 8177 are empty: the element line starts three bytes before the end of the reader's
      // first chunk of 8192 bytes.
      {"a line across the reader's chunks is shown whole", V, three_nodes + std::string(8173, '\n') + "1 2 9 5\n",
       103, "input line 8178, \"1 2 9 5\": element 1 names node 9" + not_in},
      {"a long line is cut", V, three_nodes + "1 2 9 5" + std::string(60, ' ') + "tail\n", 103,
       "input line 5, \"1 2 9 5" + std::string(33, ' ') + "...\": element 1 names node 9" + not_in},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Reading r = read_mesh(c.input, c.line);
    EXPECT_EQ(r.fatal, c.diagnostic);
    // The report must be the last thing written, so nothing is echoed for the refused line.
    EXPECT_TRUE(r.out.ends_with(report(c.number))) << r.out;
    // Nothing of the refused line is stored: the counts stay within the records.
    EXPECT_LE(r.mesh.nnodes, 3);
    EXPECT_LE(r.mesh.nelems, 2);
  }
}

struct Segments {
  // Node 1 exists before any segment is read and lies at 0, so an empty input gives one node and
  // not none.
  std::int32_t nodes = 1;
  fc::Vec<Real, 7> xnode;  // one more than the capacity of 6 nodes can fill
  std::string out;
};

Segments read_segments(std::string_view input) {
  Segments s;
  fc::MemorySource in(input);
  fc::StringSink sink;
  fc::Output output(sink, fc::OutputMode::file);
  fc::Console con("probe", in, output);
  // A number of its own for each count, so that the report shows which line was left out.
  constexpr fc::Reports reports{"INPROB", "MKCOEF", 0, 0, 0, 0, 0, [](std::int32_t k) { return 2000 + k % 1000; }, 2};
  // The capacity of 6 is passed separately from the array, which has 7 places.
  fc::read_segments(con, reports, 6, s.nodes, s.xnode);
  output.flush();
  s.out = sink.data;
  return s;
}

// Joins one two-record report for each number, in order; no numbers give an empty string, which
// stands for a run without output.
std::string segment_reports(const std::vector<std::int32_t>& numbers) {
  std::string text;
  for (const std::int32_t n : numbers) {
    char line[64];
    std::snprintf(line, sizeof line, " Error  in  routine INPROB, error number %5d", n);
    text += records({" ", line});
  }
  return text;
}

TEST(MeshLists, SegmentsContinueTheNodesAndThoseBeyondTheCapacityAreLeftOut) {
  struct Case {
    const char* what;
    std::string input;
    std::vector<float> xnode;
    std::vector<std::int32_t> reports;
  };
  // The second value is a length: "2 1.0" adds 0.5 and 1, and "3 3.0" goes on from 1 to 2, 3 and
  // 4. After "3 3.0" there are 4 nodes; 3 more would make 7, beyond 6, but 2 more fit exactly. The
  // report number is 2000 + k % 1000, where the remainder keeps its sign: -3 gives 1997 and
  // 2147483647 gives 2647. That largest count added to 1 would not fit in 32 bits.
  const Case cases[] = {
      {"each segment continues from the last node", "2 1.0\n3 3.0\n", {0, 0.5f, 1, 2, 3, 4}, {}},
      {"no segment at all", "", {0}, {}},
      {"a count of 0 or less is left out", "0 1.0\n-3 1.0\n2 1.0\n", {0, 0.5f, 1}, {2000, 1997}},
      {"a value the line leaves out counts as 0", "/\n1 2.0\n", {0, 2}, {2000}},
      {"a segment beyond the capacity is left out, a smaller one after it taken", "3 3.0\n3 3.0\n2 1.0\n",
       {0, 1, 2, 3, 3.5f, 4}, {2003}},
      {"the largest count does not overflow the node count", "2147483647 1.0\n", {0}, {2647}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Segments s = read_segments(c.input);
    // Stops the test before the loop below could index c.xnode beyond its end.
    ASSERT_EQ(s.nodes, static_cast<std::int32_t>(c.xnode.size()));
    for (std::int32_t j = 1; j <= s.nodes; ++j) EXPECT_EQ(s.xnode(j).to_float(), c.xnode[j - 1]) << "node " << j;
    EXPECT_EQ(s.out, segment_reports(c.reports));
  }
}

}  // namespace
