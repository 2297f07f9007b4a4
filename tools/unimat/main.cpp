// unimat <directory>: writes the eight universal matrix files QTRIA1.DAT .. QTRIA4.DAT and
// TTRIA1.DAT .. TTRIA4.DAT, computed exactly, into an existing directory.
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "command.h"
#include "universal.h"

namespace {

// Exit status for a directory that is not there or a file that cannot be written; the other one is
// for an exception during the computation.
constexpr int status_write = 1;
constexpr int status_internal = 70;

// Writes one file, or returns false after saying which one could not be written and why.
bool write_file(const std::filesystem::path& path, const std::string& text) {
  // Binary mode keeps each line end a single newline on every platform.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) {
    out << text;
    // Buffered text may reach the disk only on closing, so the stream is tested after this; a full
    // disk would otherwise go unnoticed. The same test catches a failed opening.
    out.close();
  }
  if (!out) {
    std::cerr << "unimat: cannot write " << path.string() << ": " << std::strerror(errno) << "\n";
    return false;
  }
  return true;
}

constexpr std::string_view usage =
    "usage: unimat DIRECTORY\n"
    "Writes the eight universal matrix files QTRIA1.DAT .. QTRIA4.DAT and TTRIA1.DAT .. TTRIA4.DAT,\n"
    "computed exactly, into the existing DIRECTORY, replacing the files of those names there.\n";

}  // namespace

int main(int argc, char** argv) {
  // A value here means the request was answered, and it is the exit status.
  if (const auto answered = fc::answer_help_or_version(argc, argv, "unimat", usage)) return *answered;
  if (argc != 2) return fc::refuse("unimat", "one directory is needed", usage);
  if (std::string_view(argv[1]).starts_with("-")) {
    return fc::refuse("unimat", "unknown option '" + std::string(argv[1]) + "' (a directory named so: ./" +
                                    std::string(argv[1]) + ")",
                      usage);
  }
  const std::filesystem::path directory = argv[1];
  std::error_code ec;
  // With ec the call reports failure as false instead of throwing, which matters because it stands
  // outside the try block.
  if (!std::filesystem::is_directory(directory, ec)) {
    std::cerr << "unimat: " << directory.string() << " is not an existing directory\n";
    return status_write;
  }
  try {
    for (int order = 1; order <= unimat::max_order; ++order) {
      const std::string digit = std::to_string(order);
      // The matrix text is complete before write_file opens the file, so an exception in the
      // computation leaves that file untouched. The first failure ends the run, and files already
      // written stay.
      if (!write_file(directory / ("QTRIA" + digit + ".DAT"), unimat::file_text(order, unimat::qtria(order))))
        return status_write;
      if (!write_file(directory / ("TTRIA" + digit + ".DAT"), unimat::file_text(order, unimat::ttria(order))))
        return status_write;
    }
  } catch (const std::exception& e) {
    std::cerr << "unimat: internal fault: " << e.what() << "\n";
    return status_internal;
  }
  return 0;
}
