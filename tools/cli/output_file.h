// The files a tool writes, written one way by every tool: standard output for "-"; a device, a FIFO or
// a terminal written in place, as the shell's `>` would; a regular file replaced whole or left as it was.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "printable.h"

namespace cli {

// A file the command line names, and what it is to the tool ("the picture", "the report").  "-" is
// standard output for an output, standard input for an input.
struct NamedFile {
  std::string_view what;
  std::string_view path;
};

// Why the outputs cannot be written as named: two of them, or an output and an input, are one file (one
// name twice, or one file under two names: by device and inode where it exists, by the path with its
// links resolved where it does not).  nullopt when every output is a file of its own.
std::optional<std::string> one_file_twice(std::span<const NamedFile> inputs, std::span<const NamedFile> outputs);

// Writes `text` to `path` ("-": standard output).  A symbolic link is followed to the file it names.
//  - A file that is not a regular file (device, FIFO, terminal) is written in place, and so is the file
//    of an open descriptor named through /proc (/dev/stdout, /dev/fd/1).
//  - A regular file of one name, or a new file, is written whole to a temporary file created exclusively
//    in its folder, given the mode (and, where it can, the owner) of the file it replaces, or the mode the
//    umask gives a new file, and renamed over it; a failure leaves the file untouched and no temporary
//    file behind.
//  - A regular file of more than one name (a hard link) is rewritten in place, so that all its names
//    still show one file; its space is reserved first, so that only a failing device leaves it part
//    written.
//  - Under WASI a new file is created exclusively under its own name and written there, and removed
//    again where the writing fails: a host that keeps its files in memory need not rename them, and no
//    file was there to keep.  WASI files have no owner or mode to keep.
// SIGPIPE is ignored from the first write on: a reader that has gone is a failure like any other.
// nullopt when written; otherwise why not, in the words of the system ("Broken pipe").
std::optional<std::string> write_output(std::string_view path, std::string_view text);

}  // namespace cli
