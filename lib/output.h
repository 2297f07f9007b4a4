// Standard output: records become lines according to the output mode.
//
// File mode writes every record whole, its first character included, followed by CR LF; an empty record
// is written as a single blank.  Terminal mode takes the first character of a record as carriage control
// and writes the line control before the rest of the record: blank (and any unlisted character) CR LF,
// '0' CR LF LF, '1' CR LF FF, '+' CR, '&' nothing; an empty record counts as a blank.
#pragma once

#include <string>
#include <string_view>

#include "format.h"

namespace fc {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes all bytes; false when they could not be written.
  virtual bool write(std::string_view bytes) = 0;
};

class FdSink : public ByteSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  bool write(std::string_view bytes) override;  // retries partial writes and EINTR
  int error() const { return errno_; }          // errno of the last failed write, 0 if none

 private:
  int fd_;
  int errno_ = 0;
};

class StringSink : public ByteSink {
 public:
  bool write(std::string_view bytes) override {
    data += bytes;
    return true;
  }
  std::string data;
};

enum class OutputMode { file, terminal };

// Terminal mode when fd is an interactive terminal, file mode otherwise (a file or a pipe).
OutputMode mode_of(int fd);

// Buffers the bytes of the records and hands them to the sink in large pieces.  Once a write to the sink
// has failed, the output stays failed and later records are dropped.
class Output : public RecordSink {
 public:
  Output(ByteSink& sink, OutputMode mode);
  void record(std::string_view rec) override;
  bool flush();     // writes what is buffered; false when any write so far has failed
  bool ok() const;  // no write has failed so far
  OutputMode mode() const;

 private:
  void write_buffer();

  ByteSink& sink_;
  OutputMode mode_;
  std::string buffer_;
  bool failed_ = false;
};

}  // namespace fc
