// unimat <directory>: writes the eight universal matrix files QTRIA1.DAT .. QTRIA4.DAT and
// TTRIA1.DAT .. TTRIA4.DAT, computed exactly, into an existing directory.
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "universal.h"

namespace {

constexpr int status_usage = 2;
constexpr int status_write = 1;
constexpr int status_internal = 70;

// Writes one file, or returns false after saying which one could not be written and why.
bool write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) {
    out << text;
    out.close();
  }
  if (!out) {
    std::cerr << "unimat: cannot write " << path.string() << ": " << std::strerror(errno) << "\n";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "unimat: usage: unimat <directory>  (writes QTRIA1.DAT .. TTRIA4.DAT into the directory)\n";
    return status_usage;
  }
  const std::filesystem::path directory = argv[1];
  std::error_code ec;
  if (!std::filesystem::is_directory(directory, ec)) {
    std::cerr << "unimat: " << directory.string() << " is not an existing directory\n";
    return status_write;
  }
  try {
    for (int order = 1; order <= unimat::max_order; ++order) {
      const std::string digit = std::to_string(order);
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
