#include "output_file.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

#include "output.h"
#include "platform.h"

namespace cli {

namespace fs = std::filesystem;

namespace {

// The length of the UTF-8 character that starts `text`, 0 for a byte that starts none or for a C1
// control character (U+0080 to U+009F), which some terminals obey as an escape.
std::size_t utf8_length(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  char32_t code = 0, least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1Fu, least = 0xA0;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0Fu, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07u, least = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0u) != 0x80u) return 0;
    code = (code << 6) | (byte(i) & 0x3Fu);
  }
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  return code >= least && code <= 0x10FFFF && !surrogate ? length : 0;
}

void escape(std::string& out, unsigned char c) {
  static constexpr std::string_view named = "a\ab\bt\tn\nv\vf\fr\r";
  for (std::size_t i = 0; i < named.size(); i += 2) {
    if (static_cast<unsigned char>(named[i + 1]) == c) {
      out += '\\';
      out += named[i];
      return;
    }
  }
  out += '\\';
  out += static_cast<char>('0' + (c >> 6));
  out += static_cast<char>('0' + ((c >> 3) & 7u));
  out += static_cast<char>('0' + (c & 7u));
}

constexpr int most_links = 40;

// A name in a folder of /proc: a link there names an open descriptor of the process (/dev/stdout,
// /dev/fd/N lead there), and its target ("pipe:[N]") is no path.
bool in_proc(const fs::path& file) {
  std::error_code ec;
  const std::string folder = fs::canonical(file.has_parent_path() ? file.parent_path() : fs::path("."), ec).string();
  return !ec && (folder == "/proc" || folder.starts_with("/proc/"));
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
  std::error_code ec;
  id.resolved = fs::weakly_canonical(fs::absolute(file, ec), ec);
  if (ec) id.resolved = fs::absolute(file, ec).lexically_normal();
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
int reserve(int fd, std::size_t size) {
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur) return EFBIG;
  if (size > 0 && fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0 && errno != EOPNOTSUPP &&
      errno != ENOSYS) {
    return errno;
  }
  return 0;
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

// The mode of a new file: what the umask leaves of rw-rw-rw-.
mode_t new_file_mode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// The file replaced by a new one, written whole under a name of its own beside it, then renamed over it.
// `old` is the file replaced, or null for a new file.
std::optional<std::string> replace(const fs::path& file, const struct stat* old, std::string_view text) {
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  // A name of at most NAME_MAX characters, whatever the file's.
  std::string name = ".";
  name.append(file.filename().string(), 0, 200);
  name.append(".XXXXXX");
  std::string temporary = (folder / name).string();
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    // A folder the tool may not add files to, holding a file it may write: written as the shell would.
    if (errno == EACCES && old != nullptr) return write_in_place(file, text);
    return reason(errno);
  }
  int error = 0;
  mode_t mode = old != nullptr ? old->st_mode & 07777 : new_file_mode();
  if (old != nullptr && (old->st_uid != geteuid() || old->st_gid != getegid()) &&
      fchown(fd, old->st_uid, old->st_gid) != 0) {
    // A file that cannot keep its owner does not keep a set-user or set-group bit either.
    mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
  }
  if (fchmod(fd, mode) != 0) error = errno;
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

std::string printable(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c == '\\') {
      out += "\\\\";
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      escape(out, c);
      ++i;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else if (const std::size_t n = utf8_length(name.substr(i)); n > 0) {
      out += name.substr(i, n);
      i += n;
    } else {
      escape(out, c);
      ++i;
    }
  }
  return out;
}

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
  if (path == "-") {
    if (const int error = write_all(STDOUT_FILENO, text); error != 0) return reason(error);
    return std::nullopt;
  }
  int error = 0;
  const std::optional<fs::path> file = final_file(path, error);
  if (!file) return reason(error);
  struct stat st {};
  if (lstat(file->c_str(), &st) != 0) {
    if (errno != ENOENT) return reason(errno);
    return replace(*file, nullptr, text);
  }
  if (S_ISLNK(st.st_mode) || !S_ISREG(st.st_mode) || st.st_nlink > 1) return write_in_place(*file, text);
  return replace(*file, &st, text);
}

}  // namespace cli
