// Format texts and formatted write statements.
//
// A format text is a parenthesised list of edit descriptors (nX, /, 'text', Iw, Fw.d, Ew.d, Gw.d, kP, Aw,
// repeat counts, nested groups), as the programs quote them.  A write statement applies one format to a
// list of values and hands every record it builds to a RecordSink.  Real values are edited from their
// decimal form of at most 8 significant digits (rounded halves away from zero from the exact binary value),
// rounded again halves away from zero to the digits the descriptor shows.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fc {

class RecordSink {
 public:
  virtual ~RecordSink() = default;
  virtual void record(std::string_view rec) = 0;
};

// A parsed format text.  A malformed text is an internal fault, std::invalid_argument: format texts are
// constants of the programs, so that is a fault of the program, not of its input.
class Format {
 public:
  explicit Format(std::string_view text);
  // The parsed descriptors, private but declared here for WriteStatement (a friend), which walks them; the
  // Parser that builds them is defined in format.cpp.
 private:
  friend class WriteStatement;
  class Parser;

  // Groups nested deeper than this make a malformed text.
  static constexpr int max_depth = 16;

  // The data descriptors, integer to chars, stand together.
  enum class Kind : std::uint8_t { blanks, slash, literal, scale, integer, fixed, exponent, general, chars,
                                   open, close };
  // One edit descriptor or parenthesis, in the order of the text.  What a and b hold depends on the kind:
  // blanks (a = n), literal (a = offset, b = length in literals_), scale (a = k), integer (a = w),
  // fixed, exponent and general (a = w, b = d), chars (a = w, or -1 for the string's own length).
  // repeat is the repeat count of a data descriptor or of the group an open parenthesis begins.
  struct Item {
    Kind kind;
    std::int32_t repeat;
    std::int32_t a;
    std::int32_t b;
  };

  std::string text_;          // as written, for diagnostics
  std::vector<Item> items_;   // the list inside the outermost parentheses
  std::string literals_;      // the characters of every quoted string, doubled quotes made single
  std::size_t reversion_ = 0;        // where format control goes on after the final right parenthesis
  bool has_data_ = false;            // some data descriptor in the whole format
  bool reversion_has_data_ = false;  // some data descriptor from reversion_ on
};

// One write statement.  Values are taken in order by the data descriptors; when the list is exhausted
// (finish), format control runs on to the next data descriptor or the final right parenthesis and the
// record built so far is written.  Reversion, scale factors and repeat counts behave as usual for formats.
// A value whose type does not fit its descriptor is an internal fault, std::logic_error (fatal.h).
class WriteStatement {
 public:
  WriteStatement(const Format& format, RecordSink& sink);
  WriteStatement& put(std::int32_t v);
  WriteStatement& put(float v);  // finite
  WriteStatement& put(std::string_view v);
  void finish();  // must be called once, after the last value

 private:
  // A record longer than this is a fault of the format (a runaway repeat count), std::length_error.
  static constexpr std::size_t record_capacity = 4096;

  struct Loop {
    std::size_t open;        // index of the group's open parenthesis
    std::int32_t remaining;  // passes of the group still to make, the current one included
  };

  const Format::Item* next_data(bool values_remain);
  const Format::Item& data_descriptor(const char* value_kind);
  [[noreturn]] void runaway() const;
  [[noreturn]] void late(const char* value_kind) const;
  void consume();
  void end_record();
  char* room(std::size_t n);
  [[noreturn]] void overlong() const;
  void append(std::string_view text);
  [[noreturn]] void fault(const std::string& what) const;
  [[noreturn]] void mismatch(const Format::Item& item, const char* value_kind) const;

  const Format& format_;
  RecordSink& sink_;
  std::size_t pc_ = 0;             // the item that format control has reached
  std::int32_t repeats_left_ = 0;  // uses left of the data descriptor at pc_, 0 until it is reached
  std::array<Loop, Format::max_depth> loops_;  // loops_[0, depth_) are the groups control is in
  int depth_ = 0;
  std::int32_t scale_ = 0;
  bool finished_ = false;
  // The record being built, in storage of its own, so that a statement allocates nothing.
  std::array<char, record_capacity> record_;
  std::size_t record_size_ = 0;
};

}  // namespace fc
