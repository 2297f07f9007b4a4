// The inputs of the fieldcheck tests: a fixture for each kind of finding, and the project's own inputs.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "capacity_note.h"
#include "fieldcheck.h"
#include "lintri.h"

namespace fieldcheck_test {

using fieldcheck::Program;
using fieldcheck::Severity;

// One row of the table that fixtures() builds: input, read as the input of program, holds a fault
// that is expected at line, with this severity and these words. The rows are brace-initialized by
// position, so a field inserted or moved here shifts the meaning of the values in them; a field
// added at the end is value-initialized in rows that leave it out.
struct Fixture {
  Program program;
  // A plain pointer, so it must point to text that outlives the fixture, as the string literals of
  // the table do.
  const char* what;
  std::string input;
  int line;  // the line of the fault
  Severity severity;
  std::vector<std::string> words;  // the message holds each
};

// Lines 1 to 4: three nodes and the line that ends the node list.
inline const std::string nodes3 = "0 0\n1 0\n0 1\n0 1\n";
// Lines 5 and 6: one triangle and its repetition; lines 7 and 8: node 1 prescribed, repeated.
inline const std::string tri = "1 2 3 1.0\n1 2 3 1.0\n";
inline const std::string tri_mat = "1 2 3 1.0 0\n1 2 3 1.0 0\n";
// The list of prescribed potentials at its shortest: node 1 at potential 0, then the same line
// again, which closes the list. Rows that test an unclosed list, or need a second node prescribed,
// write their own lines instead.
inline const std::string fix1 = "1 0.\n1 0.\n";
// The eight-node square of side 2, corners at the odd places, counterclockwise from (1, 1): lines 1 to 9.
inline const std::string square_nodes = "1 1\n0 1\n-1 1\n-1 0\n-1 -1\n0 -1\n1 -1\n1 0\n1 0\n";
inline const std::string square = "8 1.0 1 2 3 4 5 6 7 8\n";
// The straight six-node triangle with vertices (0, 0), (2, 0), (0, 2): vertices are nodes 1, 4, 6.
inline const std::string six_nodes = "0 0\n1 0\n0 1\n2 0\n1 1\n0 2\n0 2\n";

// Joins line(0) to line(count - 1); a count of 0 gives an empty text. The parameter is a plain
// function pointer, so a lambda passed here cannot capture anything, and each line can depend on
// its index alone.
inline std::string repeated(int count, std::string (*line)(int)) {
  std::string text;
  for (int i = 0; i < count; ++i) text += line(i);
  return text;
}

// The table is built anew at each call, with the two inputs sized by lintri's capacities, so a
// caller that needs it more than once does better to keep the result.
inline std::vector<Fixture> fixtures() {
  constexpr Severity E = Severity::error;
  constexpr Severity W = Severity::warning;
  // The capacities come from lintri's own header, so the long inputs, their expected lines and the
  // numbers in the expected messages follow a build with other limits without a change here.
  constexpr int nodes = lintri::MXNODE;
  constexpr int elements = lintri::MXELEM;
  // The nodes lie at (0, 0), (1, 0), (2, 0) and so on. No two lines agree, so no repetition closes
  // the list early, and the first node that does not fit stands on line MXNODE + 1.
  const std::string one_node_more = repeated(nodes + 1, [](int i) { return std::to_string(i) + " 0\n"; });
  const std::string one_element_more =
      repeated(elements + 1, [](int i) { return std::string(i % 2 ? "1 3 2 1\n" : "1 2 3 1\n"); });
  // Joined to the expected phrase without a separator, so the message must go on with exactly this
  // text after "coordinates" or "nodes".
  const std::string note = fc_test::larger_build_note();
  return {
      // Text the read cannot take, and input that ends too soon.
      {Program::lintri, "a letter for a coordinate", "0 0\n1 x\n", 2, E, {"\"x\" is not a real number", "lintri stops here"}},
      {Program::hiorder, "the end inside the node list", "0 0\n1 0\n", 2, E, {"ends inside the node list", "stops here"}},
      {Program::hiordtri, "the end inside the element list", nodes3 + "3 1.0 1 2 3\n", 5, E, {"ends inside the element list"}},
      {Program::lintri, "no closing line after the potentials", nodes3 + tri + "1 0.\n", 7, E, {"MESHIN error 3", "repeats the last node number"}},
      {Program::satmag, "the end inside the element list", nodes3 + "1 2 3 1.0 0\n", 5, E, {"element list", "MESHIN error 1"}},
      {Program::lin1d, "no parameters at all", "", 1, E, {"ends before the end potential, p and q"}},
      {Program::stripq, "no height", "\n", 1, E, {"ends before the height"}},
      // Capacities and node numbers.
      {Program::lintri, "one node more than the build holds", one_node_more, nodes + 1, E,
       {"node " + std::to_string(nodes + 1) + " is more than the " + std::to_string(nodes) +
        " nodes this build of lintri holds", "repeat the last node's coordinates" + note}},
      {Program::lintri, "one element more than the build holds", nodes3 + one_element_more, 4 + elements + 1, E,
       {"element " + std::to_string(elements + 1) + " is more than the " + std::to_string(elements) +
        " elements this build of lintri holds", "repeat the last element's nodes" + note}},
      {Program::lintri, "an element names node 4 of 3", nodes3 + "1 2 4 1.0\n", 5, E, {"element 1 names node 4", "1 to 3"}},
      {Program::satmag, "node 4 of 3 prescribed", nodes3 + tri_mat + "4 0.\n", 7, E, {"prescribed for node 4", "1 to 3"}},
      {Program::hiorder, "an element of 16 nodes", nodes3 + "16 1.0 1 2 3 1 2 3 1 2 3 1 2 3 1 2 3\n", 5, E, {"16 nodes", "at most 15"}},
      {Program::hiorder, "an element of 7 nodes", nodes3 + "7 1.0 1 2 3 1 2 3 1\n7 1.0 1 2 3 1 2 3 1\n1 0.\n", 5, E, {"7 nodes", "TRIELM reports error 1001"}},
      {Program::hiordtri, "a quadrilateral", square_nodes + square + square + "1 0.\n", 10, E, {"8 nodes", "quadrilaterals need hiorder"}},
      // Element shapes.
      {Program::lintri, "collinear vertices", "0 0\n1 0\n2 0\n2 0\n" + tri + fix1, 5, E, {"element 1 (nodes 1 2 3) has zero area", "TRIMAT"}},
      {Program::satmag, "a repeated vertex", nodes3 + "1 2 2 1.0 0\n1 2 2 1.0 0\n" + fix1, 5, E, {"zero area", "TRIMAT"}},
      {Program::hiorder, "a triangle of zero area", nodes3 + "3 1.0 1 2 2\n3 1.0 1 2 2\n1 0.\n", 5, E, {"zero area", "TRIELM"}},
      {Program::hiorder, "a quadrilateral numbered clockwise", square_nodes + "8 1.0 1 8 7 6 5 4 3 2\n8 1.0 1 8 7 6 5 4 3 2\n1 0.\n", 10, E, {"numbered clockwise"}},
      {Program::hiorder, "a quadrilateral on a straight line", "1 0\n2 0\n3 0\n4 0\n5 0\n6 0\n7 0\n8 0\n8 0\n" + square + square + "1 0.\n", 10, E, {"is 0 at a Gauss point"}},
      {Program::hiorder, "a folded quadrilateral", "1 1\n0 -3\n-1 1\n-1 0\n-1 -1\n0 -1\n1 -1\n1 0\n1 0\n" + square + square + "1 0.\n", 10, E, {"changes sign"}},
      // The connection of the mesh and its prescribed potentials.
      {Program::lintri, "a free node in no element", "0 0\n1 0\n0 1\n5 5\n5 5\n" + tri + fix1, 4, E, {"node 4 belongs to no element", "pivot 4"}},
      {Program::satmag, "a prescribed node in no element", "0 0\n1 0\n0 1\n5 5\n5 5\n" + tri_mat + "1 0.\n4 1.\n4 1.\n", 4, E, {"node 4 has a prescribed potential but belongs to no element"}},
      {Program::lintri, "a part without a prescribed potential", "0 0\n1 0\n0 1\n5 5\n6 5\n5 6\n5 6\n1 2 3 1.0\n4 5 6 1.0\n4 5 6 1.0\n" + fix1, 9, E, {"element 2 (nodes 4 5 6) has no prescribed potential"}},
      {Program::hiorder, "no prescribed potential at all", nodes3 + "3 1.0 1 2 3\n3 1.0 1 2 3\n", 5, E, {"element 1", "no prescribed potential"}},
      // lin1d's segments.
      {Program::lin1d, "a segment of no elements", "1 1 1\n0 1.0\n2 1.0\n", 2, E, {"PRBLEM rejects it (error 1)", "at least 1"}},
      {Program::lin1d, "a segment beyond 30 nodes", "1 1 1\n30 1.0\n", 2, E, {"31 nodes", "more than the 30"}},
      {Program::lin1d, "a segment of length 0", "1 1 1\n2 1.0\n1 0.0\n", 3, E, {"element 3 of this segment", "DISJNT reports error 5"}},
      {Program::lin1d, "no segment", "1 1 1\n", 1, E, {"no segment", "PRBLEM reports error 2"}},
      {Program::lin1d, "p and q of opposite signs", "1 -1 1\n2 1.0\n", 1, E, {"opposite signs"}},
      {Program::lin1d, "alpha L above 88.37", "1 1 1\n1 100.0\n", 1, E, {"above 88.37"}},
      {Program::lin1d, "a segment end beyond the single range", "1 1 1\n1 3e38\n1 3e38\n", 3, E, {"beyond the single-precision range", "PRBLEM"}},
      // stripq's segments.
      {Program::stripq, "a group of -3 segments", "0.5\n-3 1.0\n2 1.0\n", 2, E, {"INPROB rejects it (error 997)"}},
      {Program::stripq, "a height of 0", "0\n2 1.0\n", 1, E, {"height is 0"}},
      {Program::stripq, "a segment of length 0", "0.5\n2 1.0\n1 0.0\n", 3, E, {"segment 3 of this group has no positive length", "MKCOEF reports error 3"}},
      {Program::stripq, "segments 1 and 3 with one midpoint", "0.5\n1 2.0\n1 -1.5\n1 1.0\n", 4, E, {"segments 1 and 3 have the same midpoint"}},
      {Program::stripq, "no group", "0.5\n", 1, E, {"no segment", "INPROB reports error 2"}},
      {Program::stripq, "a group end beyond the single range", "0.5\n1 3e38\n1 3e38\n", 3, E, {"beyond the single-precision range", "INPROB"}},
      // Lines that hold fewer or more values than their read takes, and decimal commas.
      {Program::satmag, "an element line without its material", nodes3 + "1 2 3 1.0\n0\n1 2 3 1.0 0\n" + fix1, 5, W, {"4 of the 5 values", "the material number from line 6"}},
      {Program::lintri, "a third value on a node line", "0 0 5\n1 0\n0 1\n0 1\n" + tri + fix1, 1, W, {"more values than the 2"}},
      {Program::lintri, "a decimal comma", "0 0\n1,5 0\n0 1\n0 1\n" + tri + fix1, 2, E, {"\"1,5\"", "comma between two digits", "\"1.5\" is probably meant"}},
      // Lists that end where the user may not have meant.
      {Program::lintri, "a node repeated by mistake", "0 0\n1 0\n1 0\n0 1\n" + tri + fix1, 3, E, {"node list ends at this line", "node 2", "line 4 after it looks like a node line"}},
      {Program::lintri, "an element repeated by mistake", nodes3 + tri + "2 3 1 1.0\n" + fix1, 6, W, {"element list ends at this line", "line 7"}},
      {Program::lintri, "lines after the last list", nodes3 + tri + fix1 + "2 1.\n", 8, W, {"node 1 repeated", "line 9", "not read"}},
      // Repetitions.
      {Program::lintri, "two nodes at one place", "0 0\n1 0\n0 1\n0 0\n1 1\n1 1\n" + tri + fix1, 4, W, {"node 4 has the coordinates of node 1"}},
      {Program::satmag, "an element given twice", nodes3 + "1 2 3 1.0 0\n3 2 1 1.0 0\n3 2 1 1.0 0\n" + fix1, 6, W, {"element 2 has the nodes of element 1"}},
      {Program::lintri, "a node prescribed twice", nodes3 + tri + "1 0.\n2 1.\n1 5.\n1 5.\n", 9, W, {"node 1 is prescribed again", "later value 5"}},
      // Values the programs take otherwise than meant.
      {Program::hiorder, "a six-node triangle with two nodes swapped", six_nodes + "6 1.0 1 3 2 4 5 6\n6 1.0 1 3 2 4 5 6\n1 0.\n", 8, E, {"nodes 2 and 3", "are swapped", "the order 1 2 3 4 5 6 would put them"}},
      {Program::hiordtri, "a six-node triangle with its mid-side nodes rotated", six_nodes + "6 1.0 1 5 2 4 3 6\n6 1.0 1 5 2 4 3 6\n1 0.\n", 8, E, {"nodes 2 3 5", "at the place of another", "the order 1 2 3 4 5 6"}},
      {Program::hiorder, "a six-node triangle with a node far off", "0 0\n1 0\n5 5\n2 0\n1 1\n0 2\n0 2\n6 1.0 1 2 3 4 5 6\n6 1.0 1 2 3 4 5 6\n1 0.\n", 8, W, {"node 3 (counted within the element)", "nor near them"}},
      {Program::hiorder, "a six-node triangle with a side node off its place by a curve", "0 0\n1 -0.1\n0 1\n2 0\n1 1\n0 2\n0 2\n6 1.0 1 2 3 4 5 6\n6 1.0 1 2 3 4 5 6\n1 0.\n", 8, Severity::note, {"element 1 has nodes off the straight sides", "by up to 3.5%", "fieldmesh --quad"}},
      {Program::satmag, "material number 2", nodes3 + "1 2 3 1.0 2\n1 2 3 1.0 2\n" + fix1, 5, W, {"material number 2"}},
      {Program::lin1d, "a null value for p", "1,,1\n2 1.0\n", 1, W, {"p is not given", "stands for 1.0"}},
      {Program::lin1d, "a segment without its length", "1 1 1\n2 /\n2 1.0\n", 2, W, {"length is not given", "takes it as 0"}},
      {Program::lin1d, "the input ends inside a segment", "1 1 1\n2 1.0\n3\n", 3, W, {"before its length"}},
      {Program::stripq, "a strip of one segment", "0.5\n1 1.0\n", 2, W, {"one segment", "INPROB reports error 2"}},
  };
}

// For each program, the start of its fixtures with nothing wrong.
inline std::vector<std::pair<Program, std::string>> clean_bases() {
  // hiorder stands here three times, with a three-node triangle, an eight-node quadrilateral and a
  // six-node triangle, since each shape has fixtures of its own. The mesh inputs close each of
  // their three lists with a repeated line; those of lin1d and stripq simply end after the last
  // segment.
  return {
      {Program::lintri, nodes3 + tri + fix1},
      {Program::satmag, nodes3 + tri_mat + fix1},
      {Program::hiorder, nodes3 + "3 1.0 1 2 3\n3 1.0 1 2 3\n1 0.\n"},
      {Program::hiorder, square_nodes + square + square + "1 0.\n"},
      {Program::hiorder, six_nodes + "6 1.0 1 2 3 4 5 6\n6 1.0 1 2 3 4 5 6\n1 0.\n"},
      {Program::hiordtri, nodes3 + "3 1.0 1 2 3\n3 1.0 1 2 3\n1 0.\n"},
      {Program::lin1d, "1 1 1\n2 1.0\n"},
      {Program::stripq, "0.5\n2 1.0\n"},
  };
}

// An input file of the project and the program it is for.
struct Sample {
  // One file may appear in two samples with different programs, so a path alone does not identify
  // a sample.
  Program program;
  std::filesystem::path path;
};

// The inputs in <folder>/<program>/ for each folder given, relative to the project; hiorder also takes
// hiordtri's, as its fuzz target does.
inline std::vector<Sample> project_inputs(std::initializer_list<const char*> folders) {
  namespace fs = std::filesystem;
  // Filled in a fixed order: by folder as given, then by program as fc::programs lists them, then
  // by path.
  std::vector<Sample> samples;
  for (const char* folder : folders) {
    // Compared with the size after the loop over the programs, so the check is made for each
    // folder by itself and a full folder cannot hide an empty one.
    const std::size_t before = samples.size();
    for (const Program program : fc::programs) {
      const fs::path dir = fs::path(FIELDCHECK_PROJECT_DIR) / folder / fc::name_of(program);
      // A folder need not have inputs for every program; a missing subfolder is passed over, and
      // the failure below comes only when no program yields a file.
      if (!fs::is_directory(dir)) continue;
      std::vector<fs::path> files;
      // The iterator does not descend, so files in deeper folders are left out, as is a README.md
      // beside the inputs.
      for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.is_regular_file() && entry.path().filename().string() != "README.md") files.push_back(entry.path());
      }
      // A directory is listed in no specified order; sorting keeps the samples in the same order
      // from run to run.
      std::sort(files.begin(), files.end());
      for (const fs::path& f : files) {
        samples.push_back({program, f});
        // Two files a and b of hiordtri thus give four samples: a for hiordtri, a for hiorder,
        // then b for each in the same way.
        if (program == Program::hiordtri) samples.push_back({Program::hiorder, f});
      }
    }
    // A folder moved or renamed must not make the tests check less without notice.
    if (samples.size() == before) ADD_FAILURE() << "no inputs in " << folder;
  }
  return samples;
}

// The problems of the project that are valid: every recorded run of tests/golden/cases.txt but those of
// its bad inputs (tests/golden/errors/), the examples and bench problems, and the problems that
// examples/fieldmesh/run.sh makes with fieldmesh, each for the program named beside it.
inline std::vector<Sample> valid_inputs() {
  namespace fs = std::filesystem;
  const fs::path project(FIELDCHECK_PROJECT_DIR);
  std::vector<Sample> samples = project_inputs({"examples", "bench/inputs"});
  // Canonical paths of the samples so far, so that one file reached by two spellings of its path
  // is taken once. weakly_canonical accepts a path whose file does not exist.
  std::vector<fs::path> seen;
  for (const Sample& s : samples) seen.push_back(fs::weakly_canonical(s.path));
  // Takes a program by its name as the two text files below spell it, and keeps samples and seen
  // in step: a path goes into both or into neither.
  auto add = [&](const std::string& program, const fs::path& path) {
    // A name that is no program fails the test, but only this entry is dropped and the reading
    // goes on.
    const auto p = fieldcheck::program_named(program);
    if (!p) {
      ADD_FAILURE() << "no program " << program << " for " << path;
      return;
    }
    // The comparison is by path alone, not by program: a file already taken for one program is not
    // added again for another. The folders gathered first therefore decide the program of the
    // files they hold.
    if (std::find(seen.begin(), seen.end(), fs::weakly_canonical(path)) != seen.end()) return;
    seen.push_back(fs::weakly_canonical(path));
    samples.push_back({*p, path});
  };
  std::ifstream cases(project / "tests/golden/cases.txt");
  // If the file does not open, this records the failure and the loop below reads nothing.
  EXPECT_TRUE(cases.is_open());
  for (std::string line; std::getline(cases, line);) {
    std::istringstream words(line);
    std::string program, input;
    // Blank lines and lines of a single word fail the extraction and are skipped like the
    // comments. Words after the second are ignored here.
    if (!(words >> program >> input) || program.starts_with("#") || input.starts_with("tests/golden/errors/")) continue;
    add(program, project / input);
  }
  // "example coax lintri --fix inner=1 ...": examples/fieldmesh/coax.in, for lintri.
  std::ifstream script(project / "examples/fieldmesh/run.sh");
  EXPECT_TRUE(script.is_open());
  // Counts the lines recognized, even where add() drops the path as already seen, so that a script
  // whose lines change form fails the test instead of quietly yielding nothing.
  int made = 0;
  for (std::string line; std::getline(script, line);) {
    std::istringstream words(line);
    std::string word, name, program;
    if (!(words >> word >> name >> program) || word != "example") continue;
    // The path is listed without a look at whether the file is there; whoever opens the sample has
    // to deal with one that the script has not made.
    add(program, project / "examples/fieldmesh" / (name + ".in"));
    ++made;
  }
  EXPECT_GT(made, 0) << "no example in examples/fieldmesh/run.sh";
  return samples;
}

}  // namespace fieldcheck_test
