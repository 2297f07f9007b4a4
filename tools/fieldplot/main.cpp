// fieldplot: reads the report of one run of a suite program and writes its picture as SVG.
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include "option_words.h"
#include "picture.h"
#include "report.h"

namespace {

// Exit statuses.
constexpr int drawn = 0;
constexpr int unreadable = 1;
constexpr int bad_usage = 2;
constexpr int not_written = 3;

constexpr std::string_view usage =
    "usage: fieldplot [options] [REPORT]\n"
    "Draws the report of lintri, hiorder, hiordtri, satmag, lin1d or stripq as an SVG picture.\n"
    "REPORT is the program's standard output as saved, in file or terminal mode; without it, or as -,\n"
    "the report is read from standard input.\n"
    "  -o FILE, --output FILE  write the picture to FILE (default: standard output)\n"
    "  --width N               width of the picture in pixels, 100 to 10000 (default 800)\n"
    "  --no-mesh               leave out the element outlines and the nodes other than vertices\n"
    "  --contours N            number of equipotential lines, 0 to 100 (default 10)\n"
    "  -h, --help              show this text\n"
    "Exit status: 0 picture written, 1 report unreadable, 2 bad usage, 3 picture not written.\n";

struct Command {
  fieldplot::Options options;
  std::string input = "-";
  std::string output = "-";
  bool help = false;
};

struct UsageError {
  std::string what;
};

int number_between(std::string_view option, std::string_view text, int lo, int hi) {
  int v = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc{} || ptr != text.data() + text.size() || v < lo || v > hi) {
    throw UsageError{std::string(option) + " takes a whole number from " + std::to_string(lo) + " to " +
                     std::to_string(hi) + ", not '" + std::string(text) + "'"};
  }
  return v;
}

Command command_of(int argc, char** argv) {
  Command c;
  bool input_given = false;
  cli::OptionWords words(argc, argv);
  while (words.next()) {
    const std::string_view arg = words.word();
    const std::string_view name = words.name();
    const bool attached = words.has_attached_value();
    auto value = [&] { return words.required_value<UsageError>(); };
    if (name == "-h" || name == "--help") {
      c.help = true;
    } else if (name == "-o" || name == "--output") {
      c.output = value();
      if (c.output.empty()) throw UsageError{"the output file name is empty"};
    } else if (name == "--width") {
      c.options.width = number_between(name, value(), 100, 10000);
    } else if (name == "--contours") {
      c.options.contours = number_between(name, value(), 0, 100);
    } else if (name == "--no-mesh" && !attached) {
      c.options.mesh = false;
    } else if (arg != "-" && arg.starts_with("-")) {
      throw UsageError{"unknown option '" + std::string(arg) + "'"};
    } else if (input_given) {
      throw UsageError{"one report at a time: '" + c.input + "' and '" + std::string(arg) + "'"};
    } else {
      c.input = arg;
      input_given = true;
    }
  }
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  Command command;
  try {
    command = command_of(argc, argv);
  } catch (const UsageError& e) {
    std::cerr << "fieldplot: " << e.what << "\n" << usage;
    return bad_usage;
  }
  if (command.help) {
    std::cout << usage;
    return drawn;
  }

  // The whole report, from the file or from standard input.
  const bool from_stdin = command.input == "-";
  const std::string source = from_stdin ? "standard input" : command.input;
  std::string text;
  {
    std::ifstream file;
    if (!from_stdin) {
      file.open(command.input, std::ios::binary);
      if (!file) {
        std::cerr << "fieldplot: cannot read the report " << source << ": " << std::strerror(errno) << "\n";
        return unreadable;
      }
    }
    std::istream& in = from_stdin ? std::cin : file;
    std::ostringstream all;
    all << in.rdbuf();
    if (in.bad()) {
      std::cerr << "fieldplot: cannot read the report " << source << "\n";
      return unreadable;
    }
    text = all.str();
  }

  std::string picture;
  try {
    const fieldplot::Report report = fieldplot::read_report(text);
    picture = fieldplot::draw(report, command.options);
  } catch (const fieldplot::ReportError& e) {
    std::cerr << "fieldplot: " << source;
    if (e.line() > 0) std::cerr << ", line " << e.line();
    std::cerr << ": " << e.what() << "\n";
    return unreadable;
  }

  if (command.output == "-") {
    std::cout << picture << std::flush;
    if (!std::cout) {
      std::cerr << "fieldplot: cannot write the picture to standard output\n";
      return not_written;
    }
    return drawn;
  }
  std::ofstream out(command.output, std::ios::binary);
  if (out) out << picture;
  if (out) out.close();
  if (!out) {
    std::cerr << "fieldplot: cannot write the picture to " << command.output << ": " << std::strerror(errno) << "\n";
    return not_written;
  }
  return drawn;
}
