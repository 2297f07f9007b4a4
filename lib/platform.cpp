#include "platform.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// FC_PORTABLE_PLATFORM builds the portable forms alone, as on a system without any of the calls below:
// the tests build the library so too.
#if !defined(FC_PORTABLE_PLATFORM) && __has_include(<unistd.h>)
#define FC_POSIX_FILES 1
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <filesystem>
#include <system_error>
#endif

// WASI has neither signals nor a true mmap: its headers refuse to be included.
#if !defined(FC_PORTABLE_PLATFORM) && !defined(__wasi__) && __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif
#if !defined(FC_PORTABLE_PLATFORM) && !defined(__wasi__)
#include <csignal>
#endif

namespace fc::platform {

std::string error_text(int error) { return std::strerror(error); }

void* aligned_storage(std::size_t alignment, std::size_t size) {
  // aligned_alloc wants a size that is a whole number of alignments.
  const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
  return std::aligned_alloc(alignment, rounded == 0 ? alignment : rounded);
}

void free_aligned_storage(void* p) noexcept { std::free(p); }

void advise_large_pages([[maybe_unused]] void* p, [[maybe_unused]] std::size_t size) noexcept {
#ifdef MADV_HUGEPAGE
  // Only a hint: where the system has no large pages, or refuses them, the storage stays in small ones.
  madvise(p, size, MADV_HUGEPAGE);
#endif
}

Discarded discard_pages([[maybe_unused]] void* p, [[maybe_unused]] std::size_t size) noexcept {
#if defined(__linux__) && defined(MADV_DONTNEED) && defined(FC_POSIX_FILES)
  static const long page_size = sysconf(_SC_PAGESIZE);
  if (page_size <= 0) return {};
  const auto page = static_cast<std::uintptr_t>(page_size);
  const auto begin = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t first = (begin + page - 1) / page * page;
  const std::uintptr_t end = (begin + size) / page * page;
  // On Linux a private anonymous page that is handed back reads as zeros at its next touch.
  if (first < end && madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED) == 0) {
    return {first - begin, end - first};
  }
#endif
  return {};
}

void ignore_broken_pipe() noexcept {
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);
#endif
}

#ifdef FC_POSIX_FILES

Transfer read_some(int fd, char* buf, std::size_t n) {
  for (;;) {
    const ssize_t got = ::read(fd, buf, n);
    if (got >= 0) return {static_cast<std::size_t>(got), 0};
    if (errno != EINTR) return {0, errno};
  }
}

Transfer write_some(int fd, const char* bytes, std::size_t n) {
  for (;;) {
    const ssize_t put = ::write(fd, bytes, n);
    if (put > 0 || (put == 0 && n == 0)) return {static_cast<std::size_t>(put), 0};
    // Nothing written and no error: retrying would spin.
    if (put == 0) return {0, EIO};
    if (errno != EINTR) return {0, errno};
  }
}

bool is_terminal(int fd) { return ::isatty(fd) == 1; }

namespace {

FileStatus status_from(const struct stat& st) {
  FileStatus status;
  const mode_t mode = st.st_mode;
  status.kind = S_ISREG(mode)    ? FileKind::regular
                : S_ISDIR(mode)  ? FileKind::directory
                : S_ISFIFO(mode) ? FileKind::fifo
                : S_ISCHR(mode)  ? FileKind::character_device
                : S_ISBLK(mode)  ? FileKind::block_device
                : S_ISSOCK(mode) ? FileKind::socket
                                 : FileKind::other;
  if (status.kind == FileKind::regular) status.size = static_cast<std::uint64_t>(st.st_size);
  return status;
}

}  // namespace

FileStatus status_of(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return status_from(st);
  const int error = errno;
  FileStatus status;
  struct stat link {};
  if (error == ENOENT && ::lstat(path.c_str(), &link) == 0) {
    status.kind = FileKind::dangling_link;
  } else if (error != ENOENT) {
    status.error = error;
  }
  return status;
}

OpenedFile open_regular_file(const std::string& path) {
  OpenedFile file;
  // Not blocking, should the path have been replaced by a FIFO since it was looked at.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    file.error = errno;
    return file;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    file.error = errno;
    ::close(fd);
    return file;
  }
  file.status = status_from(st);
  if (file.status.kind == FileKind::regular) {
    file.fd = fd;
  } else {
    ::close(fd);
  }
  return file;
}

void close_file(int fd) { ::close(fd); }

std::string program_file() {
  std::string path(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= path.size()) return {};
  path.resize(static_cast<std::size_t>(n));
  return path;
}

#else

// The files open at once: the standard streams and the few data files that a program reads one at a time.
namespace {

std::array<std::FILE*, 8> open_streams{};

std::FILE* stream_of(int fd) {
  switch (fd) {
    case standard_input: return stdin;
    case standard_output: return stdout;
    case standard_error: return stderr;
    default:
      return fd > standard_error && static_cast<std::size_t>(fd) < open_streams.size() ? open_streams[fd] : nullptr;
  }
}

FileKind kind_of(std::filesystem::file_type type) {
  using std::filesystem::file_type;
  switch (type) {
    case file_type::regular: return FileKind::regular;
    case file_type::directory: return FileKind::directory;
    case file_type::fifo: return FileKind::fifo;
    case file_type::character: return FileKind::character_device;
    case file_type::block: return FileKind::block_device;
    case file_type::socket: return FileKind::socket;
    case file_type::not_found: return FileKind::missing;
    default: return FileKind::other;
  }
}

}  // namespace

Transfer read_some(int fd, char* buf, std::size_t n) {
  std::FILE* stream = stream_of(fd);
  if (stream == nullptr) return {0, EBADF};
  const std::size_t got = std::fread(buf, 1, n, stream);
  if (got == 0 && std::ferror(stream)) return {0, EIO};
  return {got, 0};
}

// Each write goes out at once, as the system's write would, so that standard error follows standard output.
Transfer write_some(int fd, const char* bytes, std::size_t n) {
  std::FILE* stream = stream_of(fd);
  if (stream == nullptr) return {0, EBADF};
  const std::size_t put = std::fwrite(bytes, 1, n, stream);
  if (std::fflush(stream) != 0 || (put == 0 && n > 0)) return {0, EIO};
  return {put, 0};
}

bool is_terminal(int) { return false; }

std::string program_file() { return {}; }

FileStatus status_of(const std::string& path) {
  FileStatus status;
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(path, ec);
  if (ec && st.type() != std::filesystem::file_type::not_found) {
    status.error = ec.value();
    return status;
  }
  status.kind = kind_of(st.type());
  if (status.kind == FileKind::missing && std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) {
    status.kind = FileKind::dangling_link;
  }
  if (status.kind == FileKind::regular) {
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec) status.size = size;
  }
  return status;
}

OpenedFile open_regular_file(const std::string& path) {
  OpenedFile file;
  file.status = status_of(path);
  if (file.status.kind != FileKind::regular) {
    file.error = file.status.error != 0 ? file.status.error : file.status.kind == FileKind::missing ? ENOENT : 0;
    return file;
  }
  for (std::size_t fd = standard_error + 1; fd < open_streams.size(); ++fd) {
    if (open_streams[fd] != nullptr) continue;
    open_streams[fd] = std::fopen(path.c_str(), "rb");
    if (open_streams[fd] == nullptr) {
      file.error = errno != 0 ? errno : EIO;
    } else {
      file.fd = static_cast<int>(fd);
    }
    return file;
  }
  file.error = EMFILE;
  return file;
}

void close_file(int fd) {
  if (std::FILE* stream = stream_of(fd); stream != nullptr && fd > standard_error) {
    std::fclose(stream);
    open_streams[static_cast<std::size_t>(fd)] = nullptr;
  }
}

#endif

}  // namespace fc::platform
