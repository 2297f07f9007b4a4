// fieldplot: reads the report of one run of a suite program and writes its picture as SVG, its mesh and
// results as a VTK file, or both.

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "arguments.h"
#include "output_file.h"
#include "picture.h"
#include "reader.h"
#include "report.h"
#include "vtu.h"

namespace {

// Exit statuses.
constexpr int drawn = 0;
// Covers a report that cannot be opened or read, one that is too long, and one that the reader or
// the drawing refuses.
constexpr int unreadable = 1;
constexpr int not_written = 3;

// The ranges given here repeat the limits passed to number_between in take_options; change both
// together.
constexpr std::string_view usage =
    "usage: fieldplot [options] [REPORT]\n"
    "Draws the report of lintri, hiorder, hiordtri, satmag, lin1d or stripq as an SVG picture, and writes\n"
    "its mesh and results as a VTK XML unstructured grid (.vtu) on request.\n"
    "REPORT is the program's standard output as saved, in file or terminal mode; without it, or as -,\n"
    "the report is read from standard input.\n"
    "  -o FILE, --output FILE  write the picture to FILE (default: standard output, unless --vtu is given)\n"
    "  --vtu FILE              write the mesh and results to FILE as a VTK unstructured grid\n"
    "  --field potential|B     colour the picture by the potential (default) or, for satmag, by the\n"
    "                          flux density |B| of each element\n"
    "  --width N               width of the picture in pixels, 100 to 10000 (default 800)\n"
    "  --no-mesh               leave out the element outlines and the nodes other than vertices\n"
    "  --contours N            number of equipotential lines, 0 to 100 (default 10)\n"
    "  -h, --help              show this text\n"
    "  --version               show the version\n"
    "  --                      the end of the options: a REPORT named -x follows it\n"
    "Exit status: 0 files written, 1 report unreadable, 3 a file not written, 64 bad usage.\n";

// What the command line asks for, filled in by read_command before main opens any file.
struct Command {
  fieldplot::Options options;
  std::string input = "-";
  // Empty means that this output was not asked for, and main then does not build it.
  std::optional<std::string> output, vtu;  // "-" for standard output
};

// The value of a numeric option into `v`; a value out of range refuses the command line and leaves `v`.
void number_between(std::string_view option, std::string_view text, int lo, int hi, int& v) {
  int given = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), given);
  // The whole text must be the number: 800px stops at the p and is refused, as are a leading blank
  // or plus sign, which std::from_chars does not skip. A number too large for int comes back as an
  // error in ec.
  if (ec != std::errc{} || ptr != text.data() + text.size() || given < lo || given > hi) {
    return cli::refuse_command(std::string(option) + " takes a whole number from " + std::to_string(lo) + " to " +
                               std::to_string(hi) + ", not " + cli::quoted(text));
  }
  v = given;
}

// The options into the command.
void take_options(cli::CommandLine& line, Command& c) {
  line.option({"-o", "--output"}, [&](std::string_view, std::string_view file) {
    if (file.empty()) return cli::refuse_command("the output file name is empty");
    c.output = file;
  });
  line.option({"--vtu"}, [&](std::string_view, std::string_view file) {
    if (file.empty()) return cli::refuse_command("the VTK file name is empty");
    c.vtu = file;
  });
  line.option({"--field"}, [&](std::string_view, std::string_view field) {
    if (field == "potential") {
      c.options.field = fieldplot::Shown::potential;
    } else if (field == "B") {
      // Accepted here for any program, because the report is not read yet; main checks that it
      // comes from satmag.
      c.options.field = fieldplot::Shown::flux_density;
    } else {
      cli::refuse_command("--field takes potential or B, not " + cli::quoted(field));
    }
  });
  line.option({"--width"},
              [&](std::string_view name, std::string_view n) { number_between(name, n, 100, 10000, c.options.width); });
  line.option({"--contours"},
              [&](std::string_view name, std::string_view n) { number_between(name, n, 0, 100, c.options.contours); });
  line.flag({"--no-mesh"}, [&] { c.options.mesh = false; });
}

// The command of the command line; the files it names, no two of them one.
cli::Asked read_command(int argc, char** argv, Command& c) {
  cli::CommandLine line("fieldplot", 0, 1, "at most one REPORT");
  take_options(line, c);
  const cli::Asked asked = line.read(argc, argv);
  // Anything but a plain run, or an option already refused, ends here, before defaults and file
  // names are looked at.
  if (asked != cli::Asked::run || cli::command_refused()) return asked;
  if (!line.operands().empty()) c.input = line.operands()[0];
  // The picture goes to standard output only when neither output is named; with --vtu alone,
  // output stays empty and no picture is drawn.
  if (!c.output && !c.vtu) c.output = "-";
  std::vector<cli::NamedFile> outputs;
  if (c.output) outputs.push_back({"the picture", *c.output});
  if (c.vtu) outputs.push_back({"the VTK file", *c.vtu});
  const cli::NamedFile report[] = {{"the report", c.input}};
  // Checked before anything is opened, so that writing an output cannot replace the report or the
  // other output.
  if (const auto clash = cli::one_file_twice(report, outputs)) cli::refuse_command(*clash);
  return asked;
}

// A report that cannot be read or drawn: said with the line where the reading stopped.
int refused(const std::string& source, const fieldplot::ReportError& e) {
  std::cerr << "fieldplot: " << source;
  // A line of 0 means that the refusal belongs to no particular line, so none is printed.
  if (e.line() > 0) std::cerr << ", line " << e.line();
  std::cerr << ": " << cli::printable(e.what()) << "\n";
  return unreadable;
}

}  // namespace

int main(int argc, char** argv) {
  Command command;
  // A value here is the exit status to leave with at once; without one, command is filled in and
  // the run goes on.
  if (const auto ended = cli::settle("fieldplot", usage, [&] { return read_command(argc, argv, command); })) {
    return *ended;
  }

  // The whole report, from the file or from standard input.
  const bool from_stdin = command.input == "-";
  // This form of the name is for messages only; opening the file and read_report use the name as
  // given.
  const std::string source = from_stdin ? "standard input" : cli::printable(command.input);
  std::string text;
  {
    std::FILE* const file = from_stdin ? stdin : std::fopen(command.input.c_str(), "rb");
    if (file == nullptr) {
      std::cerr << "fieldplot: cannot read the report " << source << ": " << std::strerror(errno) << "\n";
      return unreadable;
    }
    // Up to the first line too long for a report, which the reader then refuses.
    fc::BoundedText bounded;
    char buf[65536];
    std::size_t got;
    // Stops at the end of the input, at a read error, or as soon as bounded takes no more, so an
    // endless input is not read to its end.
    while ((got = std::fread(buf, 1, sizeof buf, file)) > 0 && bounded.add({buf, got})) {
    }
    // std::fread returns 0 both at the end and on an error, and only std::ferror tells them apart.
    // It must be asked before std::fclose, after which the stream may not be used.
    const bool failed = std::ferror(file) != 0;
    if (!from_stdin) std::fclose(file);
    if (failed) {
      std::cerr << "fieldplot: cannot read the report " << source << "\n";
      return unreadable;
    }
    if (bounded.too_long()) {
      // The shift by 20 divides the limit in bytes by 1048576, which gives MiB.
      std::cerr << "fieldplot: " << source << " goes on beyond the " << (fc::longest_text >> 20)
                << " MiB that fieldplot reads, far more than any report\n";
      return unreadable;
    }
    text = std::move(bounded.text());
  }

  const fieldplot::Refusable<fieldplot::Report> read =
      fieldplot::read_report(text, from_stdin ? std::string() : command.input);
  if (!read) return refused(source, *read.refusal());
  // Refers into read, which must therefore live until the last use of report.
  const fieldplot::Report& report = *read;
  if (command.options.field == fieldplot::Shown::flux_density && report.program != fieldplot::Program::satmag) {
    return cli::refuse("fieldplot",
                       "--field B draws the flux density of satmag; " + source + " is a report of " +
                           std::string(fieldplot::program_name(report.program)),
                       usage);
  }
  // Both outputs are built in full before either is written, so a report that draw refuses leaves
  // no file behind, not even the VTK one.
  std::string picture, grid;
  if (command.output) {
    // Within this block the name hides the exit status drawn; the status set further down is the
    // constant again.
    fieldplot::Refusable<std::string> drawn = fieldplot::draw(report, command.options);
    if (!drawn) return refused(source, *drawn.refusal());
    picture = *std::move(drawn);
  }
  // The options are not passed on, so --field, --no-mesh and the like change the picture but not
  // the grid.
  if (command.vtu) grid = fieldplot::vtu(report);

  // A failed write sets the status but does not stop the run: the VTK file is still tried after
  // the picture fails, and one failure of the two is enough for status 3.
  int status = drawn;
  auto write = [&](std::string_view what, const std::string& path, const std::string& bytes) {
    // write_output gives back a reason only when it fails.
    if (const auto why = cli::write_output(path, bytes)) {
      std::cerr << "fieldplot: cannot write " << what << " to "
                << (path == "-" ? std::string("standard output") : cli::printable(path)) << ": " << *why << "\n";
      status = not_written;
    }
  };
  if (command.output) write("the picture", *command.output, picture);
  if (command.vtu) write("the VTK file", *command.vtu, grid);
  return status;
}
