/*
 * Records are framed as lines for the output mode and gathered in a buffer, which goes to the sink
 * when it reaches the threshold or on a flush. Nothing here flushes on destruction, so the owner
 * must call flush last or lose the tail.
 */
#include "output.h"

#include "platform.h"

namespace fc {

namespace {

// The buffer goes to the sink once it holds this many bytes.
constexpr std::size_t flush_threshold = 4096;

// What terminal mode writes before the rest of a record whose first character is c.
std::string_view line_control(char c) {
  switch (c) {
    case '0': return "\r\n\n";
    case '1': return "\r\n\f";
    case '+': return "\r";
    case '&': return "";
    default: return "\r\n";
  }
}

}  // namespace

bool FdSink::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const platform::Transfer put = platform::write_some(fd_, bytes.data(), bytes.size());
    if (put.error != 0) {
      errno_ = put.error;
      return false;
    }
    // write_some moves at least one byte when it reports no error, so the loop ends.
    bytes.remove_prefix(put.bytes);
  }
  return true;
}

OutputMode mode_of(int fd) { return platform::is_terminal(fd) ? OutputMode::terminal : OutputMode::file; }

Output::Output(ByteSink& sink, OutputMode mode) : sink_(sink), mode_(mode) {
  buffer_.reserve(2 * flush_threshold);
}

void Output::record(std::string_view rec) {
  if (failed_) return;
  if (mode_ == OutputMode::file) {
    buffer_ += rec.empty() ? std::string_view(" ") : rec;
    buffer_ += "\r\n";
  } else if (rec.empty()) {
    buffer_ += line_control(' ');
  } else {
    buffer_ += line_control(rec.front());
    // The control character itself is dropped: "1AB" becomes CR LF FF AB.
    buffer_ += rec.substr(1);
  }
  if (buffer_.size() >= flush_threshold) write_buffer();
}

void Output::write_buffer() {
  if (!buffer_.empty() && !sink_.write(buffer_)) failed_ = true;
  // Cleared after a failed write too; those bytes are not tried again.
  buffer_.clear();
}

bool Output::flush() {
  if (!failed_) write_buffer();
  return !failed_;
}

bool Output::ok() const { return !failed_; }

OutputMode Output::mode() const { return mode_; }

}  // namespace fc
