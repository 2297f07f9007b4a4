// The command: options, the report from a file or standard input, the picture to a file or standard
// output, and the exit status with its message for each kind of failure.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "command_run.h"
#include "files.h"
#include "output_targets.h"
#include "sample_reports.h"
#include "xml_check.h"

namespace {

namespace fs = std::filesystem;

using fc_test::read_file;

// The traces of one run, read before its folder is removed. `out` is standard output unless the
// run left a picture.svg, whose text then takes its place, so the tests look in one field for the
// picture wherever it went.
struct Outcome {
  int status;
  std::string out, err;
  std::string vtu;     // grid.vtu as it is after the run
  std::string others;  // the names of the files the run left besides picture.svg and grid.vtu
};

// The name of the file that stands as grid.vtu before the run, and its text.
constexpr std::string_view old_grid = "an earlier grid";

// Runs fieldplot with the arguments in a folder of its own that holds report.txt (lintri's report),
// satmag.txt (satmag's), bad.txt (a text from no program) and grid.vtu (`old_grid`); standard input is
// report.txt.
Outcome fieldplot(const std::string& args) {
  // The process id keeps test processes running side by side apart, and the counter keeps the
  // calls within one process apart, so each run starts from the same four files.
  static int serial = 0;
  const fs::path dir = fs::temp_directory_path() / ("fieldplot-cli-" + std::to_string(getpid()) + "-" +
                                                    std::to_string(++serial));
  fs::create_directories(dir);
  // Binary mode here and below keeps the CR LF line ends of the reports as they are on any
  // platform.
  std::ofstream(dir / "report.txt", std::ios::binary) << fieldplot_test::file_mode(fieldplot_test::lintri_report);
  std::ofstream(dir / "satmag.txt", std::ios::binary) << fieldplot_test::file_mode(fieldplot_test::satmag_report);
  std::ofstream(dir / "bad.txt", std::ios::binary) << " \r\n Hello\r\n";
  std::ofstream(dir / "grid.vtu", std::ios::binary) << old_grid;
  // `args` reaches the shell unquoted, so a case can hold several arguments, its own quotes, and
  // substitutions such as $(printf ...) or $PWD. The names in it are relative to `dir`.
  const fc_test::Outcome run = fc_test::run_command(dir, "'" FIELDPLOT_EXE "' " + args + " < report.txt");
  Outcome o{run.status, run.out, run.err, read_file(dir / "grid.vtu"), ""};
  // From here on what the run printed to standard output is gone if it wrote picture.svg.
  if (fs::exists(dir / "picture.svg")) o.out = read_file(dir / "picture.svg");
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    // Names set up above or expected of a run are passed over. Anything else, such as a temporary
    // file left behind, is listed in `others`, which the tests want empty.
    if (name != "report.txt" && name != "satmag.txt" && name != "bad.txt" && name != "out.txt" && name != "err.txt" &&
        name != "picture.svg" && name != "grid.vtu") {
      o.others += name + " ";
    }
  }
  fs::remove_all(dir);
  return o;
}

// The statuses fall into groups: 64 for a command line that is refused, 1 for a report that cannot
// be read or understood, 3 for output that cannot be written, and 0 for the usage text on request.
TEST(FieldplotCommand, ExitStatusAndMessage) {
  struct Case {
    std::string args;
    int status;
    std::string says;  // in standard error, or standard output for --help
    const char* checks;
  };
  // Control characters pass through two levels of escapes. "\\033" in a case is \033 to the
  // shell's printf, which makes it a real escape byte in the argument; the expected message holds
  // a backslash and 033 as four plain characters. In the same way ../$(basename $PWD)/report.txt
  // leads out of the folder and back in, a second name for the same report.
  const Case cases[] = {
      {"--help", 0, "usage: fieldplot [options] [REPORT]", "the usage text on request"},
      {"--bogus", 64, "fieldplot: unknown option '--bogus'\nusage:", "an unknown option, with the usage text"},
      {"--width 50", 64, "--width takes a whole number from 100 to 10000, not '50'", "a width out of range"},
      {"--width=wide", 64, "not 'wide'", "a width that is no number"},
      {"--contours", 64, "--contours needs a value", "an option without its value"},
      {"--no-mesh=1", 64, "unknown option '--no-mesh=1'", "a switch given a value"},
      {"report.txt bad.txt", 64, "fieldplot: unexpected argument 'bad.txt': fieldplot takes at most one REPORT\nusage:",
       "two reports"},
      {"report.txt --help -o picture.svg", 0, "usage: fieldplot [options] [REPORT]", "the usage, wherever asked for"},
      {"--help --bogus", 64, "fieldplot: unknown option '--bogus'\n", "the usage asked for on a line it does not take"},
      {"--width=\"$(printf '6\\033[2J')\"", 64, "--width takes a whole number from 100 to 10000, not '6\\033[2J'\n",
       "a bad value, printed escaped"},
      {"missing.txt", 1, "cannot read the report missing.txt: No such file or directory", "no such report"},
      {"bad.txt", 1, "fieldplot: bad.txt, line 2: not a report of lintri", "a text from no program of the suite"},
      {"-o no/such/folder/p.svg", 3, "cannot write the picture to no/such/folder/p.svg", "a folder that is not there"},
      {"--vtu no/such/folder/g.vtu", 3, "cannot write the VTK file to no/such/folder/g.vtu: No such file",
       "the VTK file to a folder that is not there"},
      {"bad.txt --vtu grid.vtu", 1, "fieldplot: bad.txt, line 2: not a report of lintri", "a VTK file of no report"},
      {"--vtu - -o -", 64, "cannot both go to standard output", "two files to standard output"},
      {"--vtu=", 64, "the VTK file name is empty", "an empty VTK file name"},
      {"-o grid.vtu --vtu grid.vtu", 64, "the picture and the VTK file cannot both go to grid.vtu", "both to one file"},
      {"-o picture.svg --vtu ./picture.svg", 64,
       "the picture and the VTK file cannot both go to one file: picture.svg and ./picture.svg are the same file",
       "both to one file by two names"},
      {"-o \"$(printf 'a\\nb')\" --vtu \"$(printf 'a\\nb')\"", 64,
       "the picture and the VTK file cannot both go to a\\nb\n", "one name twice, printed escaped once"},
      {"report.txt -o report.txt", 64, "the picture cannot overwrite the report report.txt", "the picture over the report"},
      {"report.txt --vtu ../$(basename $PWD)/report.txt", 64, "the VTK file cannot overwrite the report report.txt (",
       "the VTK file over the report, by another name"},
      {"-- -o", 1, "cannot read the report -o: No such file or directory", "a report named -o after --"},
      {"\"$(printf 'no\\n\\033[2J.txt')\"", 1,
       "fieldplot: cannot read the report no\\n\\033[2J.txt: No such file or directory\n",
       "a name with a line feed and an escape sequence, printed escaped"},
      {"--field B", 64, "--field B draws the flux density of satmag; standard input is a report of lintri",
       "the flux density of a program that computes none"},
      {"--field H satmag.txt", 64, "--field takes potential or B, not 'H'", "a field of no name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.checks);
    const Outcome o = fieldplot(c.args);
    EXPECT_EQ(o.status, c.status);
    // With --help and -o picture.svg together this also shows that no picture was written: its
    // text would have replaced the usage text in `out`.
    const std::string& message = c.status == 0 ? o.out : o.err;
    EXPECT_NE(message.find(c.says), std::string::npos) << message;
    // A run that fails leaves the earlier file as it was, and nothing half-written beside it.
    EXPECT_EQ(o.vtu, old_grid);
    EXPECT_EQ(o.others, "");
  }
}

TEST(FieldplotCommand, PictureAndVtkFileInOneRun) {
  struct Case {
    std::string args;
    bool picture, grid;  // an SVG document written (to standard output or picture.svg), grid.vtu rewritten
    const char* checks;
  };
  const Case cases[] = {
      {"--vtu grid.vtu", false, true, "the VTK file alone: no picture on standard output"},
      {"-o picture.svg --vtu grid.vtu", true, true, "both files"},
      {"--vtu grid.vtu -o -", true, true, "the picture to standard output beside the VTK file"},
      {"satmag.txt --field B -o picture.svg", true, false, "satmag's flux density picture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.checks);
    const Outcome o = fieldplot(c.args);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    // Compared both ways: where no picture is expected, `out` must not parse as XML, as the empty
    // output of a run with --vtu alone does not.
    EXPECT_EQ(fieldplot_test::check_xml(o.out).well_formed, c.picture) << o.out.substr(0, 200);
    // The earlier text is no XML, so a grid that was written cannot be mistaken for it.
    EXPECT_EQ(o.vtu != old_grid, c.grid);
    if (c.grid) {
      EXPECT_TRUE(o.vtu.starts_with("<?xml")) << o.vtu.substr(0, 200);
      EXPECT_TRUE(fieldplot_test::check_xml(o.vtu).well_formed);
    }
    EXPECT_EQ(o.others, "");
  }
}

TEST(FieldplotCommand, PictureFromStandardInputOrFile) {
  struct Case {
    std::string args;
    std::string width;
    const char* checks;
  };
  // Standard input is report.txt in each case, so no argument, "-" and the file name all lead to
  // the same report. 800 is the width when no option sets one. The last case mixes values joined
  // to their option (-opicture.svg, --width=400) with one standing apart (--contours 3).
  const Case cases[] = {
      {"", "800", "standard input to standard output"},
      {"-", "800", "- for standard input"},
      {"report.txt -o picture.svg", "800", "a file to a file"},
      {"-opicture.svg --width=400 --no-mesh --contours 3 report.txt", "400", "options in both forms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.checks);
    const Outcome o = fieldplot(c.args);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    const fieldplot_test::XmlCheck xml = fieldplot_test::check_xml(o.out);
    // Ends the test here on a malformed picture, before the root's attributes are looked up; `at`
    // throws if there is no width.
    ASSERT_TRUE(xml.well_formed) << xml.problem;
    EXPECT_EQ(xml.root_attributes.at("width"), c.width);
  }
}

// A folder that holds lintri's report as report.txt, and as -x; removed with the object.
class ReportFolder {
 public:
  ReportFolder() {
    // This counter is separate from the one in fieldplot() and may reach the same numbers; the
    // different folder prefix keeps the two from meeting.
    static int serial = 0;
    dir_ = fs::temp_directory_path() / ("fieldplot-files-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
    // Clears what an earlier process with the same id may have left behind.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const char* name : {"report.txt", "-x"}) {
      std::ofstream(dir_ / name, std::ios::binary) << fieldplot_test::file_mode(fieldplot_test::lintri_report);
    }
  }
  // Runs as well when a failed ASSERT returns from the test early, so the folder does not outlive
  // it.
  ~ReportFolder() { fs::remove_all(dir_); }
  // A copy would remove the folder in its destructor while the first object still uses it.
  ReportFolder(const ReportFolder&) = delete;
  ReportFolder& operator=(const ReportFolder&) = delete;
  const fs::path& dir() const { return dir_; }

 private:
  fs::path dir_;
};

// What the command sends to standard output serves as the expected text, and check_output_targets
// then gets a function that builds the command line for a given output name.
TEST(FieldplotCommand, ThePictureAndTheVtkFileToEveryKindOfFile) {
  const ReportFolder folder;
  const std::string fieldplot = "'" FIELDPLOT_EXE "' ";
  const std::string picture = fc_test::run_command(folder.dir(), fieldplot + "report.txt").out;
  // With --vtu and no -o there is no picture, so standard output holds the grid alone.
  const std::string grid = fc_test::run_command(folder.dir(), fieldplot + "report.txt --vtu -").out;
  // Both references must be sound before anything is compared with them; two empty outputs would
  // otherwise agree.
  ASSERT_TRUE(fieldplot_test::check_xml(picture).well_formed);
  ASSERT_TRUE(grid.starts_with("<?xml")) << grid.substr(0, 100);
  {
    SCOPED_TRACE("the picture");
    fc_test::check_output_targets(folder.dir(),
                                  [&](const std::string& name) { return fieldplot + "report.txt -o '" + name + "'"; },
                                  picture);
  }
  // A fresh folder, so that files made for the picture's targets do not stand in the way of the
  // grid's.
  const ReportFolder other;
  {
    SCOPED_TRACE("the VTK file");
    // The report is -x here, which is taken as a name because it follows "--". It holds the same
    // text as report.txt, so the grid made from that one is still the expected result.
    fc_test::check_output_targets(other.dir(),
                                  [&](const std::string& name) { return fieldplot + "--vtu '" + name + "' -- -x"; },
                                  grid);
  }
}

// Writing to a pipe that nobody reads raises SIGPIPE, which by default kills the process without a
// word. Status 3 and a message therefore also show that the command outlives the signal and sees
// the failed write.
TEST(FieldplotCommand, AReaderThatHasGoneEndsTheRunWithStatus3) {
  const ReportFolder folder;
  struct Case {
    std::string args, says;
  };
  const Case cases[] = {
      {"report.txt", "fieldplot: cannot write the picture to standard output: Broken pipe\n"},
      {"report.txt --vtu -", "fieldplot: cannot write the VTK file to standard output: Broken pipe\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const fc_test::Outcome o = fc_test::run_into_closed_pipe(folder.dir(), "'" FIELDPLOT_EXE "' " + c.args);
    EXPECT_EQ(o.status, 3);
    // The whole of standard error is compared, not searched, so a second message would fail the
    // test.
    EXPECT_EQ(o.err, c.says);
  }
}

}  // namespace
