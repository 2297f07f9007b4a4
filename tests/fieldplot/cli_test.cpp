// The command: options, the report from a file or standard input, the picture to a file or standard
// output, and the exit status with its message for each kind of failure.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "command_run.h"
#include "files.h"
#include "sample_reports.h"
#include "xml_check.h"

namespace {

namespace fs = std::filesystem;

using fc_test::read_file;

using fc_test::Outcome;

// Runs fieldplot with the arguments in a folder of its own that holds report.txt (the report given)
// and bad.txt (a text from no program); standard input is report.txt.
Outcome fieldplot(const std::string& args) {
  static int serial = 0;
  const fs::path dir = fs::temp_directory_path() / ("fieldplot-cli-" + std::to_string(getpid()) + "-" +
                                                    std::to_string(++serial));
  fs::create_directories(dir);
  std::ofstream(dir / "report.txt", std::ios::binary) << fieldplot_test::file_mode(fieldplot_test::lintri_report);
  std::ofstream(dir / "bad.txt", std::ios::binary) << " \r\n Hello\r\n";
  Outcome o = fc_test::run_command(dir, "'" FIELDPLOT_EXE "' " + args + " < report.txt");
  if (fs::exists(dir / "picture.svg")) o.out = read_file(dir / "picture.svg");
  fs::remove_all(dir);
  return o;
}

TEST(FieldplotCommand, ExitStatusAndMessage) {
  struct Case {
    std::string args;
    int status;
    std::string says;  // in standard error, or standard output for --help
    const char* checks;
  };
  const Case cases[] = {
      {"--help", 0, "usage: fieldplot [options] [REPORT]", "the usage text on request"},
      {"--bogus", 2, "fieldplot: unknown option '--bogus'\nusage:", "an unknown option, with the usage text"},
      {"--width 50", 2, "--width takes a whole number from 100 to 10000, not '50'", "a width out of range"},
      {"--width=wide", 2, "not 'wide'", "a width that is no number"},
      {"--contours", 2, "--contours needs a value", "an option without its value"},
      {"--no-mesh=1", 2, "unknown option '--no-mesh=1'", "a switch given a value"},
      {"report.txt bad.txt", 2, "one report at a time", "two reports"},
      {"missing.txt", 1, "cannot read the report missing.txt: No such file or directory", "no such report"},
      {"bad.txt", 1, "fieldplot: bad.txt, line 2: not a report of lintri", "a text from no program of the suite"},
      {"-o no/such/folder/p.svg", 3, "cannot write the picture to no/such/folder/p.svg", "a folder that is not there"},
      {"-o /dev/full", 3, "cannot write the picture to /dev/full", "a device that takes nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.checks);
    const Outcome o = fieldplot(c.args);
    EXPECT_EQ(o.status, c.status);
    const std::string& message = c.status == 0 ? o.out : o.err;
    EXPECT_NE(message.find(c.says), std::string::npos) << message;
  }
}

TEST(FieldplotCommand, PictureFromStandardInputOrFile) {
  struct Case {
    std::string args;
    std::string width;
    const char* checks;
  };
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
    ASSERT_TRUE(xml.well_formed) << xml.problem;
    EXPECT_EQ(xml.root_attributes.at("width"), c.width);
  }
}

}  // namespace
