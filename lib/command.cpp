#include "command.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform.h"

// The suite's name and version, the installation's folders under its prefix and the prefix the build was
// configured with come from the build (lib/CMakeLists.txt).
namespace fc {

namespace {

struct Folders {
  std::string data;         // the universal matrix files
  std::string man;          // the manual pages
  std::string page_suffix;  // of a manual page's file after the command's name
};

// The names of a path's folders and file, without the empty ones of repeated or trailing slashes and
// without ".".  Plain text, since not every standard library has std::filesystem (WASI's has none).
std::vector<std::string_view> parts_of(std::string_view path) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

// The absolute path of the parts, a ".." taking away the part before it (none above the root).
std::string absolute_path(const std::vector<std::string_view>& parts) {
  std::vector<std::string_view> kept;
  for (std::string_view part : parts) {
    if (part != "..") {
      kept.push_back(part);
    } else if (!kept.empty()) {
      kept.pop_back();
    }
  }
  std::string path;
  for (std::string_view part : kept) (path += '/') += part;
  return path.empty() ? "/" : path;
}

// PREFIX when the absolute folder dir is PREFIX/below, below being relative; empty otherwise.
std::string prefix_of(std::string_view dir, std::string_view below) {
  if (below.empty() || below.front() == '/') return {};
  std::vector<std::string_view> prefix = parts_of(dir);
  const std::vector<std::string_view> tail = parts_of(below);
  if (tail.size() > prefix.size()) return {};
  for (auto part = tail.rbegin(); part != tail.rend(); ++part) {
    if (prefix.back() != *part) return {};
    prefix.pop_back();
  }
  return absolute_path(prefix);
}

// A folder of the installation under prefix: where it is configured as an absolute path, that path.
std::string under(std::string_view prefix, std::string_view folder) {
  std::vector<std::string_view> parts = folder.starts_with('/') ? std::vector<std::string_view>{} : parts_of(prefix);
  for (std::string_view part : parts_of(folder)) parts.push_back(part);
  return absolute_path(parts);
}

// The folder of an absolute path: the path without its last part.
std::string folder_of(std::string_view path) { return absolute_path(parts_of(path.substr(0, path.rfind('/') + 1))); }

bool is_kind(const std::string& path, platform::FileKind kind) { return platform::status_of(path).kind == kind; }

Folders found_folders() {
  const std::string exe = platform::program_file();
  if (exe.starts_with('/')) {
    const std::string bin = folder_of(exe);
    const std::string prefix = prefix_of(bin, FC_BIN_INSTALL_DIR);
    if (!prefix.empty() && is_kind(under(prefix, FC_DATA_INSTALL_DIR), platform::FileKind::directory)) {
      return {under(prefix, FC_DATA_INSTALL_DIR), under(prefix, FC_MAN_INSTALL_DIR), ".1.gz"};
    }
    const std::string build = folder_of(bin);
    if (bin.ends_with("/bin") && is_kind(under(build, "CMakeCache.txt"), platform::FileKind::regular)) {
      return {bin, under(build, "man"), ".1"};
    }
  }
  return {FC_DATA_DIR, FC_MAN_DIR, ".1.gz"};
}

const Folders& folders() {
  static const Folders found = found_folders();
  return found;
}

bool write_out(std::FILE* stream, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

// A reader that has gone is a failed write like any other, not a death by SIGPIPE.
int written(std::string_view command, std::string_view text) {
  platform::ignore_broken_pipe();
  if (write_out(stdout, text) && std::fflush(stdout) == 0) return 0;
  const std::string message = std::string(command) + ": cannot write to standard output\n";
  write_out(stderr, message);
  return help_not_written_status;
}

std::string with_manual_page(std::string_view command, std::string_view usage) {
  const std::string name(command);
  return std::string(usage) + "Manual page: man " + name + " (" + manual_page(command) + ")\n";
}

bool asks_help(std::string_view arg) { return arg == "--help" || arg == "-h"; }

}  // namespace

const std::string& installed_data_dir() { return folders().data; }

std::string manual_page(std::string_view command) {
  return folders().man + "/" + std::string(command) + folders().page_suffix;
}

int print_help(std::string_view command, std::string_view usage) {
  return written(command, with_manual_page(command, usage));
}

int print_version(std::string_view command) {
  return written(command, std::string(command) + " (" FC_SUITE_NAME ") " FC_SUITE_VERSION "\n");
}

int refuse_usage(std::string_view command, std::string_view what, std::string_view usage) {
  write_out(stderr, std::string(command) + ": " + std::string(what) + "\n" + with_manual_page(command, usage));
  std::fflush(stderr);
  return usage_status;
}

std::optional<int> answer_help_or_version(int argc, const char* const* argv, std::string_view command,
                                          std::string_view usage) {
  if (argc < 2) return std::nullopt;
  const std::string_view arg = argv[1];
  if (!asks_help(arg) && arg != "--version") return std::nullopt;
  if (argc > 2) {
    return refuse_usage(command, "unexpected argument '" + std::string(argv[2]) + "' after " + std::string(arg), usage);
  }
  return asks_help(arg) ? print_help(command, usage) : print_version(command);
}

std::string usage_of(const ProgramFacts& program) {
  const std::string name(program.name);
  std::string text = "usage: " + name + " < problem.in > report.txt\n" + name + " solves " +
                     std::string(program.solves) +
                     ".\nIt reads one problem from standard input, writes its report to standard output and takes\n"
                     "no arguments besides --help (or -h) and --version.\n";
  if (program.reads_data_files) {
    text += name +
            " reads the eight universal matrix files QTRIA1.DAT .. QTRIA4.DAT and TTRIA1.DAT .. TTRIA4.DAT\n"
            "from the current directory, and each one that is not there from " +
            installed_data_dir() + ".\n";
  }
  return text;
}

std::optional<int> answer_arguments(const ProgramFacts& program, int argc, const char* const* argv) {
  if (argc <= 1) return std::nullopt;
  const std::string usage = usage_of(program);
  if (const auto answered = answer_help_or_version(argc, argv, program.name, usage)) return answered;
  return refuse_usage(program.name,
                      "unexpected argument '" + std::string(argv[1]) + "': the problem is read from standard input",
                      usage);
}

}  // namespace fc
