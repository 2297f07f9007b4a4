// Free-format reading of numbers from a text stream.
//
// A read statement starts at the beginning of the next line, fills its items from successive values
// (continuing onto further lines when a line runs out) and discards the rest of its last line.  Values are
// separated by blanks, tabs or one comma; ",," gives a null value (the item keeps its contents); a slash
// ends the statement; r*v repeats a value and r* stands for r null values.  A line terminator is LF or
// CR LF; a line that starts with Ctrl-Z, or the physical end, is the end of input.
// Text that cannot be read as the item requires throws fc::Fatal of kind input, naming the source,
// the line number and the offending text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fc {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Fills up to n bytes; returns 0 at the end.  A read failure throws fc::Fatal of kind input.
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

enum class ItemResult {
  filled,  // the item received a value
  kept,    // a null value, or the statement was ended by a slash: the item keeps its contents
  ended,   // the input ended: the item and all later items of the statement keep their contents
};

class FreeReader {
 public:
  // source_name names the input in diagnostics ("input", "QTRIA1.DAT").
  FreeReader(ByteSource& source, std::string source_name);

  void begin();  // starts a read statement; the next item comes from the next line
  ItemResult item(std::int32_t& v);
  ItemResult item(float& v);   // the nearest single to the decimal value; beyond the single range is an error
  ItemResult item(double& v);  // the nearest double to the decimal value
  void end();    // ends the statement: the rest of its last line is discarded

  int line_number() const;  // the number of the line last read (1 for the first), 0 before any
  const std::string& source_name() const { return name_; }

 private:
  ByteSource& src_;
  std::string name_;
  // line buffer, position and the state of the current statement follow
};

}  // namespace fc
