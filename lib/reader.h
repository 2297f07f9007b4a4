// Free-format reading of numbers from a text stream.
//
// A read statement starts at the beginning of the next line, fills its items from successive values
// (continuing onto further lines when a line runs out) and discards the rest of its last line.  Values are
// separated by blanks, tabs or one comma; ",," gives a null value (the item keeps its contents); a slash
// ends the statement; r*v repeats a value and r* stands for r null values.  A line terminator is LF or
// CR LF; a line that starts with Ctrl-Z, or the physical end, is the end of input.
// Text that cannot be read as the item requires ends the run with fc::Fatal of kind input, naming the
// source, the line number and the offending text; so does a line or a value longer than the limits below.
// A reader that checks input rather than runs on it records that refusal instead (Refusals::recorded).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <optional>
#include <string_view>

#include "fatal.h"

namespace fc {

// The longest line the reader takes, its terminator not counted: far above any real input line, far below
// memory trouble.  A longer line is refused as soon as the reader meets its first character beyond the
// limit, so that an endless line (a stream of NUL bytes, of blanks) ends the reading at once.
inline constexpr std::size_t longest_line = 65536;
// The longest value, its repeat count included: far above any real number (a double needs 17 digits).
inline constexpr std::size_t longest_value = 100;
// The most bytes a tool takes of an input that it reads whole: thousands of times a problem or a report
// of the largest capacity, far below memory trouble.  An endless stream of short lines ends there.
inline constexpr std::size_t longest_text = 64u << 20;

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Fills up to n bytes; returns 0 at the end.  A read failure ends the run with fc::Fatal of kind input (fail).
  virtual std::size_t read(char* buf, std::size_t n) = 0;
};

class FdSource : public ByteSource {
 public:
  explicit FdSource(int fd) : fd_(fd) {}
  std::size_t read(char* buf, std::size_t n) override;

 private:
  int fd_;
};

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string_view text) : text_(text) {}
  std::size_t read(char* buf, std::size_t n) override;

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// The text of an input taken whole, as a tool reads it before it looks at its lines: the taking stops
// within the first line longer than longest_line, which is kept cut to its first longest_line + 1
// characters, so that a reader of the text still finds it too long, and nothing beyond it is asked for.
// It stops too at longest_text bytes, when the input goes on beyond them: the text is then too long.
class BoundedText {
 public:
  // Takes the next bytes of the input; false once the text is complete.
  bool add(std::string_view bytes);
  std::string& text() { return text_; }
  // The input went on beyond longest_text bytes: the text holds its first longest_text only.
  bool too_long() const { return too_long_; }

 private:
  std::string text_;
  std::size_t line_length_ = 0;  // characters of the last line so far, a carriage return included
  bool complete_ = false;
  bool too_long_ = false;
};

enum class ItemResult {
  filled,  // the item received a value
  kept,    // a null value, or the statement was ended by a slash: the item keeps its contents
  ended,   // the input ended: the item and all later items of the statement keep their contents
};

// What a refusal of the input does: end the run (fail), or be recorded for the reader's user, who asks
// refusal() after each item and stops reading there as a program would stop running: what the refused
// item and any later one hold is not to be used.
enum class Refusals { end_the_run, recorded };

class FreeReader {
 public:
  // source_name names the input in diagnostics ("input", "QTRIA1.DAT").
  FreeReader(ByteSource& source, std::string source_name, Refusals refusals = Refusals::end_the_run);

  void begin();  // starts a read statement; the next item comes from the next line
  ItemResult item(std::int32_t& v);
  ItemResult item(float& v);   // the nearest single to the decimal value; beyond the single range is an error
  ItemResult item(double& v);  // the nearest double to the decimal value
  void end();    // ends the statement: the rest of its last line is discarded

  // Whether the line of the statement's last item holds a further value before its end or a slash: the
  // values that end() would discard.  Only blanks, tabs and commas are passed over, which end() discards
  // anyway.
  bool more_on_line();

  // The recorded refusal, once the input has been refused (Refusals::recorded): its diagnostic names the
  // source and the line as the ending of the run would.  Nothing more is read after it.
  const std::optional<Fatal>& refusal() const { return refusal_; }

  int line_number() const;  // the number of the line last read (1 for the first), 0 before any
  // The line last read, quoted for a diagnostic that refuses what it says (cut, as an offending text is, to
  // about 40 characters).  The rest of the line is consumed: the next statement would discard it anyway.
  std::string shown_line();
  const std::string& source_name() const { return name_; }

 private:
  // The next character of the current line, or end_of_line at its terminator or the physical end.
  static constexpr int end_of_line = -1;
  int peek();
  void advance() { ++pos_; }
  // Makes at least need bytes available at pos_; false when the source ends first.
  bool fill(std::size_t need) { return len_ - pos_ >= need || refill(need); }
  bool refill(std::size_t need);
  void keep_line_head();
  // Refuses the current line when the characters before chunk_[at] are more than a line may have, or as
  // many and chunk_[at] is not the line's terminator.
  void check_line_length(std::size_t at, bool terminator) {
    const std::uint64_t length = origin_ + at - line_start_;
    if (length > longest_line || (length == longest_line && !terminator)) refuse_long_line();
  }
  std::size_t read_source(char* buf, std::size_t n);
  bool next_line();
  void finish_line();
  bool start_line();
  ItemResult next_value();
  void value_by_characters(int c);
  ItemResult repeated_value();
  int skip_to_value();
  int value_start_beyond_chunk();
  // Each ends the run, or records the refusal and ends the input (Refusals::recorded).
  void refuse(const std::string& what);
  void refuse_long_line();
  void refuse_long_value(std::string_view value);

  ByteSource& src_;
  std::string name_;
  Refusals refusals_;
  std::optional<Fatal> refusal_;

  // The input is taken from the source a chunk at a time; chunk_[pos_, len_) is not yet consumed.  Lines are
  // never held whole: only their length is counted.
  std::array<char, 8192> chunk_{};
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  std::uint64_t origin_ = 0;      // the offset in the input of chunk_[0]
  std::uint64_t line_start_ = 0;  // the offset in the input of the current line's first character
  std::string head_;              // the start of the current line where it has left the chunk, for a diagnostic
  bool source_done_ = false;  // the source has returned 0: it is never asked again
  bool input_ended_ = false;  // the physical end or a Ctrl-Z line was met
  bool in_line_ = false;      // a line has been started and its terminator not yet consumed
  std::int64_t lines_ = 0;    // 64 bits: an endless input of empty lines must not overflow the count
  std::int64_t lines_to_skip_ = 0;  // lines taken by statements without items, discarded at the next read

  // The current statement.
  bool has_line_ = false;     // it has started its first line
  bool after_value_ = false;  // a value was read and its separator has not yet had its comma
  bool stopped_ = false;      // a slash ended it
  bool ended_ = false;        // the input ended inside it
  std::uint64_t repeats_left_ = 0;  // further copies of the last value, or further null values
  bool repeat_null_ = false;
  std::string value_;            // the text of a value that the chunk does not hold, or a repeated one
  std::string_view value_text_;  // the text of the value being converted: in the chunk, or value_
};

}  // namespace fc
