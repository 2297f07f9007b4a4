// fieldmesh as a process: the exit status and message of each kind of failure, standard output holding
// the problem alone, Gmsh's messages only with --verbose, and a file given by -o whole or untouched.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "command_run.h"
#include "files.h"
#include "output_targets.h"
#include "reader.h"

namespace {

namespace fs = std::filesystem;
using fc_test::read_file;

using fc_test::Outcome;

// Gives each test a fresh folder with copies of the meshes and a small problem, and runs the
// command inside it, so the tests name files relative to that folder. A test may overwrite or add
// files there without touching the project's own.
class FieldmeshCommand : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time apart. Tests within one
    // process share the name, which works because they run one after another and TearDown removes
    // the folder in between.
    dir_ = fs::temp_directory_path() / ("fieldmesh-cli-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    // copy_file without options throws when the target exists, so a folder left behind under the
    // same name makes the set-up fail instead of mixing old files into the test.
    fs::copy_file(FIELDMESH_MESHES "/square.geo", dir_ / "square.geo");
    fs::copy_file(FIELDMESH_MESHES "/square-v4.msh", dir_ / "square.msh");
    fs::copy_file(FIELDMESH_MESHES "/quarter-coax.geo", dir_ / "coax.geo");
    // Three nodes, one triangle and node 1 at potential 0, each list closed by its repeated line.
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // command reads it.
    std::ofstream(dir_ / "problem.txt") << "0 0\n1 0\n0 1\n0 1\n1 2 3 1.\n1 2 3 1.\n1 0.\n1 0.\n";
  }
  // Runs after a failed assertion too, so a failing test leaves no folder for the next one to trip
  // over.
  void TearDown() override { fs::remove_all(dir_); }

  // fieldmesh with the arguments, run in the test's folder.
  Outcome fieldmesh(const std::string& args) const { return fc_test::run_command(dir_, "'" FIELDMESH_EXE "' " + args); }
  fs::path dir_;
};

// Starts with a blank and ends without one, so it is appended straight to an input's name and the
// option after it brings its own blank.
const std::string linear = " --fix left=0 --fix right=1 --fix bottom-middle=0.5 --fix top-middle=0.5";

// The table keeps the statuses apart: 64 for a command line that cannot be carried out as given, 1
// for an input that cannot be read or lacks a named group, 3 for a problem that cannot be written.
TEST_F(FieldmeshCommand, ExitStatusAndMessage) {
  struct Case {
    // Pasted into a shell command, so quotes, $PWD and $(...) in it are the shell's to expand.
    std::string args;
    int status;
    // Searched for as a part of the output. A text that ends in a line feed also pins the end of
    // the message; one without, as for nofolder/p.in, leaves open what follows.
    std::string says;  // in standard error, or standard output for --help
    const char* checks;
  };
  // Two rows lean on the shell. ../$(basename $PWD)/square.msh leads out of the test's folder and
  // back, so it names the input by another path and a comparison of the two names as text would
  // miss it. The printf puts a real line feed and escape byte into the file name, while the
  // expected message holds them spelled out as \n and \033, so that a name cannot break the line
  // or steer the terminal.
  const Case cases[] = {
      {"--help", 0, "usage: fieldmesh PROGRAM INPUT [options]", "the usage text on request"},
      {"", 64, "fieldmesh: fieldmesh takes a PROGRAM and an INPUT\nusage:", "no arguments, with the usage text"},
      {"lin1d square.geo", 64, "the program is lintri, hiorder, hiordtri or satmag, not 'lin1d'", "another program"},
      {"lintri square.geo --bogus", 64, "unknown option '--bogus'", "an unknown option"},
      {"lintri square.geo --verbose=1", 64, "unknown option '--verbose=1'", "a switch given a value"},
      {"lintri square.geo --order", 64, "--order needs a value", "an option without its value"},
      {"hiorder square.geo --order 5", 64, "--order takes 1, 2, 3 or 4, not '5'", "an order beyond 4"},
      {"lintri square.geo --order 2", 64, "lintri takes first-order triangles only: --order 2 applies to hiorder",
       "an order for a first-order program"},
      {"hiordtri square.geo --quad", 64, "--quad applies to hiorder only", "quadrilaterals for hiordtri"},
      {"hiorder square.geo --quad --order 3", 64, "--quad goes with --order 2 or no --order",
       "quadrilaterals of another order"},
      {"lintri square.geo --material body=1", 64, "--material applies to satmag only", "materials for lintri"},
      {"lintri square.msh --size 0.1", 64, "--size applies to a geometry (.geo)", "a size for a mesh file"},
      {"lintri square.geo --size -1", 64, "--size takes a positive length", "a negative size"},
      {"lintri square.geo --fix left", 64, "--fix takes GROUP=VALUE, not 'left'", "a group without its value"},
      {"lintri square.geo --fix left=high", 64, "--fix takes a real number, not 'high'", "a value that is no number"},
      {"lintri square.geo --fix left=1e39", 64, "--fix takes a real number, not '1e39'", "a value beyond single"},
      {"lintri missing.geo --fix left=0", 1, "fieldmesh: cannot read missing.geo: No such file or directory\n",
       "a missing file"},
      {"lintri square.geo --fix nowhere=0", 1, "fieldmesh: the mesh has no physical point or curve 'nowhere'",
       "an unknown group"},
      {"lintri problem.txt --fix left=0", 64, "--fix applies to a geometry or a mesh: problem.txt holds a problem of lintri",
       "an option of meshes for a problem"},
      {"hiorder problem.txt --order 2", 64, "--order applies to a geometry or a mesh", "an order for a problem"},
      {"lintri square.geo" + linear + " -o nofolder/p.in", 3, "fieldmesh: cannot write the problem to nofolder/p.in",
       "a file that cannot be made"},
      {"lintri square.geo" + linear + " -o square.geo", 64, "fieldmesh: the problem cannot overwrite the input square.geo\n",
       "the problem over its own geometry"},
      {"lintri square.msh" + linear + " -o ../$(basename $PWD)/square.msh", 64,
       "fieldmesh: the problem cannot overwrite the input square.msh (../", "the problem over its mesh, by another name"},
      {"lintri" + linear + " -- -x.geo", 1, "fieldmesh: cannot read -x.geo: No such file or directory\n",
       "an input named -x.geo after --"},
      {"lintri \"$(printf 'no\\n\\033[2J.geo')\"", 1,
       "fieldmesh: cannot read no\\n\\033[2J.geo: No such file or directory\n",
       "a name with a line feed and an escape sequence, printed escaped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.checks);
    const Outcome o = fieldmesh(c.args);
    EXPECT_EQ(o.status, c.status);
    if (c.status == 0) {
      EXPECT_NE(o.out.find(c.says), std::string::npos) << o.out;
    } else {
      // Standard output is where the problem goes, so a failure must leave it empty: a program
      // reading from a pipe would otherwise take the message for data.
      EXPECT_EQ(o.out, "");
      EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    }
  }
}

TEST_F(FieldmeshCommand, StandardOutputHoldsTheProblemAloneAndGmshSpeaksOnlyWhenAsked) {
  const Outcome quiet = fieldmesh("hiordtri square.geo --order 2" + linear);
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
  // Digits, sign, point, exponent letter, blank and line feed are the characters allowed, so a
  // word of a message such as "Info" fails this at its first letter.
  EXPECT_EQ(quiet.out.find_first_not_of("0123456789.-e \n"), std::string::npos) << quiet.out;
  // This option has Gmsh print to the terminal; the problem must still come out byte for byte the
  // same.
  const Outcome asked = fieldmesh("hiordtri square.geo --order 2 --set General.Terminal=1" + linear);
  EXPECT_EQ(asked.out, quiet.out);
  const Outcome verbose = fieldmesh("hiordtri square.geo --order 2 --verbose" + linear);
  EXPECT_EQ(verbose.status, 0);
  EXPECT_EQ(verbose.out, quiet.out);
  EXPECT_NE(verbose.err.find("Info: Meshing 2D"), std::string::npos) << verbose.err;
  // The counts can be checked by hand: four triangles over the square have 6 vertices and 9 sides,
  // and with a node on each side that makes 15 nodes. The left and right sides have 3 prescribed
  // nodes each and the two middle groups one each, 8 together. The profile's figures are left
  // open.
  EXPECT_NE(verbose.err.find("fieldmesh: 15 nodes, 4 elements, 8 prescribed potentials; profile of the global "
                             "matrix "),
            std::string::npos)
      << verbose.err;
  // A refusal is one line, Gmsh's messages before it only with --verbose.
  const std::string refusal = fieldmesh("lintri square.geo --size 1").err;
  EXPECT_EQ(std::count(refusal.begin(), refusal.end(), '\n'), 1) << refusal;
  EXPECT_NE(fieldmesh("lintri square.geo --verbose").err.find("Info: "), std::string::npos);
}

TEST_F(FieldmeshCommand, CurvedSidesOfHighOrderTrianglesWarnedOfOnceAndTheProblemWrittenAllTheSame) {
  // The size is fixed so that the triangles are large against the curves; on a finer mesh the
  // nodes would lie closer to the straight sides.
  const std::string fix = " --fix inner=1 --fix outer=0 --size 1.2";
  const Outcome curved = fieldmesh("hiorder coax.geo --order 2" + fix);
  EXPECT_EQ(curved.status, 0);
  EXPECT_FALSE(curved.out.empty());
  // One line for the whole mesh, however many elements touch a curve. It is a warning, so the
  // status stays 0 and the problem is written.
  EXPECT_EQ(std::count(curved.err.begin(), curved.err.end(), '\n'), 1) << curved.err;
  EXPECT_TRUE(curved.err.starts_with("fieldmesh: warning: the geometry's curves lie off")) << curved.err;
  EXPECT_NE(curved.err.find("--quad (eight-node quadrilaterals), or a smaller --size"), std::string::npos) << curved.err;
  // The first order has no nodes off the vertices, and the quadrilaterals follow the curves.
  EXPECT_EQ(fieldmesh("hiorder coax.geo" + fix).err, "");
  EXPECT_EQ(fieldmesh("hiorder coax.geo --quad" + fix).err, "");
  // A recombination that leaves six-node triangles on the curves.
  const Outcome mixed = fieldmesh("hiorder coax.geo --quad --fix inner=1 --fix outer=0 --size 1 --set Mesh.RecombinationAlgorithm=0");
  EXPECT_EQ(mixed.status, 0);
  // --quad is already given here, so the message has to say which elements it still concerns.
  EXPECT_NE(mixed.err.find("these are the six-node triangles that remain beside the quadrilaterals"), std::string::npos)
      << mixed.err;
}

TEST_F(FieldmeshCommand, AProblemRenumberedWithTheProfilesOnRequest) {
  // Node 1 is prescribed, so only nodes 2 and 3 couple: neighbours in the input's order (profile 1), two
  // rows apart in reverse Cuthill-McKee's (3: the row between them is taken from the first too).
  const Outcome renumbered = fieldmesh("lintri problem.txt --verbose -o renumbered.in");
  EXPECT_EQ(renumbered.status, 0);
  // Compared whole, so a change of any word or figure shows. The renumbering is used only where it
  // lowers the profile, and 3 against 1 does not.
  EXPECT_EQ(renumbered.err,
            "fieldmesh: 3 nodes, 1 elements, 1 prescribed potentials; profile of the global matrix 1 in the input's "
            "node order, 3 after reverse Cuthill-McKee, so the first order is kept\n");
  // The nodes keep their order, but the problem is written anew and not copied: "1." and "0." of
  // the input come out as 1 and 0, and each list is closed by its repeated last line.
  EXPECT_EQ(read_file(dir_ / "renumbered.in"), "0 0\n1 0\n0 1\n0 1\n1 2 3 1\n1 2 3 1\n1 0\n1 0\n");
}

TEST_F(FieldmeshCommand, TheFileOfOptionOWholeOrUntouched) {
  const std::string problem = fieldmesh("lintri square.geo" + linear).out;
  // Stops the test here, since an empty reference would also match an empty file below.
  ASSERT_FALSE(problem.empty());
  const Outcome written = fieldmesh("lintri square.geo" + linear + " -o problem.in");
  EXPECT_EQ(written.status, 0);
  EXPECT_EQ(written.out, "");
  EXPECT_EQ(read_file(dir_ / "problem.in"), problem);

  // A refused mesh leaves the file as it was, and no temporary file behind.
  const Outcome refused = fieldmesh("lintri square.geo --fix nowhere=0 -o problem.in");
  EXPECT_EQ(refused.status, 1);
  // The file still holds the result of the earlier successful run, which shows that the refused
  // run neither emptied nor replaced it.
  EXPECT_EQ(read_file(dir_ / "problem.in"), problem);
  int files = 0;
  // Counts the names that begin with a dot, the form this check expects of a temporary file. The
  // iterator leaves out "." and "..", so they do not add to the count.
  for (const auto& entry : fs::directory_iterator(dir_)) files += entry.path().filename().string()[0] == '.';
  EXPECT_EQ(files, 0);
}

TEST_F(FieldmeshCommand, TheProblemToEveryKindOfFile) {
  fs::copy_file(FIELDMESH_EXAMPLES "/ccore.geo", dir_ / "ccore.geo");
  // Spelled out with the path of the executable, because the helpers below take a whole command
  // and not just the arguments. Its arguments must stay the same as those of the run below, whose
  // output is the expected content for each target.
  const std::string command =
      "'" FIELDMESH_EXE "' satmag ccore.geo --fix box=0 --material iron=1 --source coil-out=0.01 --source coil-in=-0.01";
  const Outcome problem = fieldmesh("satmag ccore.geo --fix box=0 --material iron=1 --source coil-out=0.01 --source "
                                    "coil-in=-0.01");
  // The output of this run is the reference for the checks that follow, so they are not worth
  // making if it failed.
  ASSERT_EQ(problem.status, 0) << problem.err;
  fc_test::check_output_targets(dir_,
                                [&](const std::string& name) { return command + " -o '" + name + "'"; }, problem.out);
  const Outcome gone = fc_test::run_into_closed_pipe(dir_, command);
  // A process ended by the broken pipe's signal could not report anything; the status and the
  // message show that the failed write came back to fieldmesh as an error.
  EXPECT_EQ(gone.status, 3);
  EXPECT_EQ(gone.err, "fieldmesh: cannot write the problem to standard output: Broken pipe\n");
}

// A problem beyond the most that a tool reads whole is refused as such, one at the most is read (and here
// refused by lintri's reader, at its element list).  A stream without end would be refused at the same
// place; fieldmesh opens a problem twice, to tell it from a geometry and to read it, so this is a file.
TEST_F(FieldmeshCommand, AProblemBeyondTheMostThatAToolReadsIsRefused) {
  // Each line is the same, so the second one already closes the node list and the reader goes on
  // to the element list.
  const std::string line = "0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0.\n";
  std::string text;
  while (text.size() + line.size() <= fc::longest_text) text += line;
  // The loop leaves less than a line's length free. Blanks fill that up to the last byte, which
  // takes the line feed: with 10 bytes free, 9 blanks and a line feed. The text is then exactly
  // longest_text bytes long.
  text.append(fc::longest_text - text.size() - 1, ' ');
  text += '\n';
  // Shifting by 20 bits divides the bytes by 1048576, which gives MiB.
  const std::string limit = "fieldmesh: big.in goes on beyond the " + std::to_string(fc::longest_text >> 20) +
                            " MiB that fieldmesh reads, far more than any problem\n";
  for (const bool beyond : {false, true}) {
    SCOPED_TRACE(beyond ? "one byte beyond" : "the most");
    // Opening the file empties it, so the second round writes it whole again with one byte more.
    // Binary mode keeps each line feed one byte, on which the exact size depends.
    std::ofstream(dir_ / "big.in", std::ios::binary) << text << (beyond ? "\n" : "");
    const Outcome o = fieldmesh("lintri big.in");
    EXPECT_EQ(o.status, 1);
    // Both rounds end with status 1, so only the message tells them apart: it must be the limit's
    // text beyond the limit and some other one at it. A failure prints the first 300 characters.
    EXPECT_EQ(o.err == limit, beyond) << o.err.substr(0, 300);
    EXPECT_TRUE(o.err.starts_with("fieldmesh: ")) << o.err.substr(0, 300);
  }
}

}  // namespace
