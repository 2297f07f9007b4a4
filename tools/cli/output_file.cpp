#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
// WASI has no limits of a process, no owners or modes of files and no /proc; its std::filesystem is
// paths alone, without the calls that resolve them.
#if !defined(__wasi__)
#include <sys/resource.h>
#endif

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

#include "output.h"
#include "standard_output.h"
#include "platform.h"

namespace cli {

namespace fs = std::filesystem;

namespace {

constexpr int most_links = 40;

// A name in a folder of /proc: a link there names an open descriptor of the process (/dev/stdout,
// /dev/fd/N lead there), and its target ("pipe:[N]") is no path.
bool in_proc([[maybe_unused]] const fs::path& file) {
#if defined(__wasi__)
  return false;
#else
  std::error_code ec;
  const std::string folder = fs::canonical(file.has_parent_path() ? file.parent_path() : fs::path("."), ec).string();
  return !ec && (folder == "/proc" || folder.starts_with("/proc/"));
#endif
}

// The file a path names once the symbolic links that the path ends in are followed (a link's target
// read relative to the link's folder), up to a link in /proc, which stays as it is; a file that is not
// there yet is named as it will be made.  The errno when the links cannot be followed.

std::optional<fs::path> final_file(std::string_view path, int& error) {
  fs::path file(path);
  for (int links = 0; links <= most_links; ++links) {
    struct stat st {};
    if (lstat(file.c_str(), &st) != 0) {
      if (errno == ENOENT) return file;
      error = errno;
      return std::nullopt;
    }
    if (!S_ISLNK(st.st_mode) || in_proc(file)) return file;
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
    const ssize_t n = readlink(file.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<std::size_t>(n) >= target.size()) {
      error = n < 0 ? errno : ENAMETOOLONG;
      return std::nullopt;
    }
    target.resize(static_cast<std::size_t>(n));
    file = fs::path(target).is_absolute() ? fs::path(target) : file.parent_path() / target;
  }
  error = ELOOP;
  return std::nullopt;
}

// What tells two names of one file apart from the names of two files.
struct Identity {
  bool standard = false;  // "-"
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  fs::path resolved;  // the path, absolute, with every link resolved (of the folder, where it is new)
};

Identity identity_of(std::string_view path) {
  Identity id;
  if (path == "-") {
    id.standard = true;
    return id;
  }
  struct stat st {};
  const std::string name(path);
  if (stat(name.c_str(), &st) == 0) {
    id.exists = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
  }
  int error = 0;
  const fs::path file = final_file(path, error).value_or(fs::path(path));
#if defined(__wasi__)
  // Every path of a WASI module is one within the folders its host opened for it.
  id.resolved = file.lexically_normal();
#else
  std::error_code ec;
  id.resolved = fs::weakly_canonical(fs::absolute(file, ec), ec);
  if (ec) id.resolved = fs::absolute(file, ec).lexically_normal();
#endif
  return id;
}

bool same(const Identity& a, const Identity& b) {
  if (a.standard || b.standard) return a.standard && b.standard;
  if (a.exists && b.exists) return a.device == b.device && a.inode == b.inode;
  return a.resolved == b.resolved;
}

std::string shown(std::string_view path) { return path == "-" ? "standard output" : printable(path); }

std::string reason(int error) { return std::strerror(error); }

// The whole text to an open file; the errno when it cannot be written.
int write_all(int fd, std::string_view text) {
  fc::FdSink sink(fd);
  return sink.write(text) ? 0 : sink.error();
}

// Room for `size` bytes in the open regular file, its contents unchanged: within the process's limit of
// file size, and its blocks reserved where the file system can.  The errno when there is none.
int reserve([[maybe_unused]] int fd, [[maybe_unused]] std::size_t size) {
#if defined(__wasi__)
  // Neither a limit of file size nor a reservation that keeps the size of the file.
  return 0;
#else
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur) return EFBIG;
  if (size > 0 && fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0 && errno != EOPNOTSUPP &&
      errno != ENOSYS) {
    return errno;
  }
  return 0;
#endif
}

// The file rewritten where it is.  A regular file keeps its name, mode, owner and other names; its room
// is made before a byte of it changes, and what lies beyond the new text is cut off after.
std::optional<std::string> write_in_place(const fs::path& file, std::string_view text) {
  const int fd = open(file.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return reason(errno);
  struct stat st {};
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  int error = regular ? reserve(fd, text.size()) : 0;
  if (error == 0) error = write_all(fd, text);
  if (error == 0 && regular && ftruncate(fd, static_cast<off_t>(text.size())) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error != 0) return reason(error);
  return std::nullopt;
}

#if defined(__wasi__)
// A temporary file of its own, created under `name` with its last six characters replaced by a number
// tried in turn (WASI has no mkostemp): its descriptor, or -1 with errno.
int create_temporary(std::string& name) {
  constexpr int tries = 100;
  const std::size_t digits = name.size() - 6;
  for (int n = 0; n < tries; ++n) {
    const std::string number = std::to_string(n);
    name.replace(digits, 6, std::string(6 - number.size(), '0') + number);
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The file's mode and owner: a WASI file has neither.
int keep_mode_and_owner(int, const struct stat*) { return 0; }

// A new file, created under its own name and written there; a failure removes it again.  The hosts of
// WASI that keep their files in memory need not rename a file, and a file that was not there before
// has nothing to keep.
std::optional<std::string> create(const fs::path& file, std::string_view text) {
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return reason(errno);
  int error = write_all(fd, text);
  if (close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    unlink(file.c_str());
    return reason(error);
  }
  return std::nullopt;
}
#else
int create_temporary(std::string& name) { return mkostemp(name.data(), O_CLOEXEC); }

// The mode of a new file: what the umask leaves of rw-rw-rw-.
mode_t new_file_mode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// The mode (and, where it can, the owner) of the file replaced, `old`, or for a new file (null) the mode
// the umask gives it, to the open temporary file; the errno where the mode cannot be set.
int keep_mode_and_owner(int fd, const struct stat* old) {
  mode_t mode = old != nullptr ? old->st_mode & 07777 : new_file_mode();
  if (old != nullptr && (old->st_uid != geteuid() || old->st_gid != getegid()) &&
      fchown(fd, old->st_uid, old->st_gid) != 0) {
    // A file that cannot keep its owner does not keep a set-user or set-group bit either.
    mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
  }
  return fchmod(fd, mode) != 0 ? errno : 0;
}
#endif

// The file replaced by a new one, written whole under a name of its own beside it, then renamed over it.
// `old` is the file replaced, or null for a new file.
std::optional<std::string> replace(const fs::path& file, const struct stat* old, std::string_view text) {
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  // A name of at most NAME_MAX characters, whatever the file's.
  std::string name = ".";
  name.append(file.filename().string(), 0, 200);
  name.append(".XXXXXX");
  std::string temporary = (folder / name).string();
  const int fd = create_temporary(temporary);
  if (fd < 0) {
    // A folder the tool may not add files to, holding a file it may write: written as the shell would.
    if (errno == EACCES && old != nullptr) return write_in_place(file, text);
    return reason(errno);
  }
  int error = keep_mode_and_owner(fd, old);
  if (error == 0) error = write_all(fd, text);
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(temporary.c_str(), file.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(temporary.c_str());
    return reason(error);
  }
  return std::nullopt;
}

}  // namespace


std::optional<std::string> one_file_twice(std::span<const NamedFile> inputs, std::span<const NamedFile> outputs) {
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const NamedFile& out = outputs[i];
    const Identity id = identity_of(out.path);
    for (std::size_t j = 0; j < i; ++j) {
      const NamedFile& earlier = outputs[j];
      if (!same(identity_of(earlier.path), id)) continue;
      const std::string both = std::string(earlier.what) + " and " + std::string(out.what) + " cannot both go to ";
      if (earlier.path == out.path) return both + shown(out.path);
      return both + "one file: " + printable(earlier.path) + " and " + printable(out.path) + " are the same file";
    }
    if (id.standard) continue;
    for (const NamedFile& in : inputs) {
      if (in.path == "-" || !same(identity_of(in.path), id)) continue;
      std::string text = std::string(out.what) + " cannot overwrite " + std::string(in.what) + " " + printable(in.path);
      if (in.path != out.path) text += " (" + printable(out.path) + " is that file)";
      return text;
    }
  }
  return std::nullopt;
}

std::optional<std::string> write_output(std::string_view path, std::string_view text) {
  fc::platform::ignore_broken_pipe();
  if (path == "-") return write_standard_output(text);
  int error = 0;
  const std::optional<fs::path> file = final_file(path, error);
  if (!file) return reason(error);
  struct stat st {};
  if (lstat(file->c_str(), &st) != 0) {
    if (errno != ENOENT) return reason(errno);
#if defined(__wasi__)
    return create(*file, text);
#else
    return replace(*file, nullptr, text);
#endif
  }
  if (S_ISLNK(st.st_mode) || !S_ISREG(st.st_mode) || st.st_nlink > 1) return write_in_place(*file, text);
  return replace(*file, &st, text);
}

}  // namespace cli
