// unimat <directory>: writes the eight universal matrix files QTRIA1.DAT .. QTRIA4.DAT and
// TTRIA1.DAT .. TTRIA4.DAT, computed exactly, into an existing directory.
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "arguments.h"
#include "output_file.h"
#include "universal.h"

namespace {

constexpr int status_no_directory = 1;
constexpr int status_write = 3;
constexpr int status_internal = 70;

// Writes one file, or returns false after saying which one could not be written and why.
bool write_file(const std::string& path, const std::string& text) {
  if (const auto why = cli::write_output(path, text)) {
    std::cerr << "unimat: cannot write " << cli::printable(path) << ": " << *why << "\n";
    return false;
  }
  return true;
}

constexpr std::string_view usage =
    "usage: unimat DIRECTORY\n"
    "Writes the eight universal matrix files QTRIA1.DAT .. QTRIA4.DAT and TTRIA1.DAT .. TTRIA4.DAT,\n"
    "computed exactly, into the existing DIRECTORY, replacing the files of those names there.\n"
    "A DIRECTORY whose name begins with - is given after --, as in unimat -- -x.\n";

}  // namespace

int main(int argc, char** argv) {
  cli::CommandLine line("unimat", 1, 1, "one DIRECTORY");
  if (const auto ended = cli::settle("unimat", usage, [&] { return line.read(argc, argv); })) return *ended;
  const std::vector<std::string_view>& operands = line.operands();
  const std::filesystem::path directory(operands[0]);
  std::error_code ec;
  if (!std::filesystem::is_directory(directory, ec)) {
    std::cerr << "unimat: " << cli::printable(directory.string()) << " is not an existing directory\n";
    return status_no_directory;
  }
  // The files in the order they are written, each with its text's order and kind.
  struct File {
    std::string name, path;
    int order;
    bool source;  // TTRIA, the source matrix; else QTRIA, the stiffness part
  };
  std::vector<File> files;
  for (int order = 1; order <= unimat::max_order; ++order) {
    for (const bool source : {false, true}) {
      const std::string name = (source ? "TTRIA" : "QTRIA") + std::to_string(order) + ".DAT";
      files.push_back({name, (directory / name).string(), order, source});
    }
  }
  std::vector<cli::NamedFile> outputs;
  for (const File& f : files) outputs.push_back({f.name, f.path});
  if (const auto clash = cli::one_file_twice({}, outputs)) return cli::refuse("unimat", *clash, usage);
  try {
    for (const File& f : files) {
      const auto matrix = f.source ? unimat::ttria(f.order) : unimat::qtria(f.order);
      if (!write_file(f.path, unimat::file_text(f.order, matrix))) return status_write;
    }
  } catch (const std::exception& e) {
    std::cerr << "unimat: internal fault: " << e.what() << "\n";
    return status_internal;
  }
  return 0;
}
