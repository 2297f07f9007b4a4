// Format texts and formatted write statements.
//
// A format text is a parenthesised list of edit descriptors (nX, /, 'text', Iw, Fw.d, Ew.d, Gw.d, kP, Aw,
// repeat counts, nested groups), as the programs quote them.  A write statement applies one format to a
// list of values and hands every record it builds to a RecordSink.  Real values are edited from their
// decimal form of at most 8 significant digits (rounded halves away from zero from the exact binary value),
// rounded again halves away from zero to the digits the descriptor shows.
#pragma once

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

// A parsed format text.  A malformed text throws std::invalid_argument: format texts are constants of the
// programs, so that is a fault of the program, not of its input.
class Format {
 public:
  explicit Format(std::string_view text);
  // the parsed descriptors follow; their representation is private to format.cpp
 private:
  friend class WriteStatement;
};

// One write statement.  Values are taken in order by the data descriptors; when the list is exhausted
// (finish), format control runs on to the next data descriptor or the final right parenthesis and the
// record built so far is written.  Reversion, scale factors and repeat counts behave as usual for formats.
// A value whose type does not fit its descriptor throws std::logic_error.
class WriteStatement {
 public:
  WriteStatement(const Format& format, RecordSink& sink);
  WriteStatement& put(std::int32_t v);
  WriteStatement& put(float v);  // finite
  WriteStatement& put(std::string_view v);
  void finish();  // must be called once, after the last value
};

}  // namespace fc
