// What the suite asks of the system it runs on, all in one place: reading and writing open files (the
// standard streams and the universal matrix files), telling a terminal, opening a data file only when it
// is a regular file, the program's own file (where the installation's folders are), the storage of the
// large records, and a reader that goes away.
//
// On a POSIX system these are the system's calls.  Where a call is missing a portable form of the
// standard library stands in: a system without <unistd.h> reads and writes the standard streams through
// the C streams (a read then fills the buffer or ends at the end of the input), has no terminal, and
// finds a file's kind through std::filesystem; records go in aligned storage without the large-page hint;
// and where there are no signals (WASI), a reader that goes away is a failed write already.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fc::platform {

inline constexpr int standard_input = 0;
inline constexpr int standard_output = 1;
inline constexpr int standard_error = 2;

// The bytes one read or write moved, or the system's error number (an errno value) when it failed.
struct Transfer {
  std::size_t bytes = 0;
  int error = 0;
};

// Up to n bytes from the open file fd, an interrupted read retried; 0 bytes at the end of the file.
Transfer read_some(int fd, char* buf, std::size_t n);
// Up to n bytes (at least one when n > 0 and no error) to the open file fd, an interrupted write retried.
Transfer write_some(int fd, const char* bytes, std::size_t n);
// Whether fd is an interactive terminal.
bool is_terminal(int fd);

// The system's words for an error number.
std::string error_text(int error);

// What a path names, its symbolic links followed.
enum class FileKind { missing, dangling_link, regular, directory, fifo, character_device, block_device, socket, other };
struct FileStatus {
  FileKind kind = FileKind::missing;
  std::uint64_t size = 0;  // of a regular file
  int error = 0;           // why the path could not be looked at; kind is then missing
};
FileStatus status_of(const std::string& path);

// A regular file opened for reading: fd, or the error number.  A path that names anything else (it may
// have been replaced since it was looked at) is not left open, and neither blocks nor becomes the
// controlling terminal while it is looked at.  `status` is the file's, once opened.
struct OpenedFile {
  int fd = -1;
  int error = 0;
  FileStatus status;
};
OpenedFile open_regular_file(const std::string& path);
void close_file(int fd);

// The absolute path of the running program's file, its links resolved; empty where the system does not
// tell (it tells through /proc on Linux).
std::string program_file();

// Storage of at least `size` bytes aligned to `alignment` (a power of two), or null when there is none;
// freed by free_aligned_storage.
void* aligned_storage(std::size_t alignment, std::size_t size);
void free_aligned_storage(void* p) noexcept;
// The size of a large page, where the system has them.
inline constexpr std::size_t large_page = std::size_t{2} << 20;
// A hint that the system may back [p, p + size) with large pages; no effect where it has none.
void advise_large_pages(void* p, std::size_t size) noexcept;
// The small pages wholly inside [p, p + size) handed back to the system, which gives zero pages at their
// next touch: where it promises that (Linux, for the private storage that aligned_storage gives), the
// part they take, from the first page boundary at or after p; elsewhere nothing is done, and the part
// is empty.
struct Discarded {
  std::size_t offset = 0;  // from p
  std::size_t size = 0;
};
Discarded discard_pages(void* p, std::size_t size) noexcept;

// A reader of standard output or of a pipe that has gone away makes a write fail (EPIPE) instead of
// ending the process.
void ignore_broken_pipe() noexcept;

}  // namespace fc::platform
