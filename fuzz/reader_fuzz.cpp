// The free-format reader on fuzzed bytes, read by a fixed cycle of read statements of integer, single and
// double items.  Text that cannot be read as the items require must end the reading with a fatal input
// error naming the line; anything else that goes wrong is a finding, as is a value that no decimal text
// should give (a single beyond its range) or a line count beyond the lines there are.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fatal.h"
#include "reader.h"

namespace {

[[noreturn]] void finding(const std::string& what) {
  std::fprintf(stderr, "FINDING in the free-format reader: %s\n", what.c_str());
  std::abort();
}

// The items of one statement of the cycle, in order: i an integer, f a single, d a double.
constexpr std::string_view statements[] = {"ff", "iiif", "i", "if", "iiid", "ffffffff", "", "ii"};

// Fills the items of one statement; false once the input has ended.
bool read_statement(fc::FreeReader& reader, std::string_view items) {
  bool ended = false;
  reader.begin();
  for (char kind : items) {
    fc::ItemResult result = fc::ItemResult::kept;
    if (kind == 'i') {
      std::int32_t v = 7;
      result = reader.item(v);
    } else if (kind == 'f') {
      float v = 7.0f;
      result = reader.item(v);
      if (!std::isfinite(v)) finding("a single item that is not finite");
    } else {
      double v = 7.0;
      result = reader.item(v);
      if (!std::isfinite(v)) finding("a double item that is not finite");
    }
    if (result == fc::ItemResult::ended) {
      ended = true;
      break;
    }
  }
  reader.end();
  return !ended;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // A line ends at each line feed; the text after the last one is a line too.
  const auto lines = static_cast<long>(std::count(input.begin(), input.end(), '\n')) + 1;
  fc::MemorySource source(input);
  fc::FreeReader reader(source, "input");
  long count = 0;
  try {
    for (bool more = true; more; ++count) {
      const int before = reader.line_number();
      more = read_statement(reader, statements[count % std::size(statements)]);
      if (reader.line_number() < before) finding("the line number went back");
      if (reader.line_number() > lines) finding("a line number beyond the lines of the input");
      // Every statement but the last takes at least one line of its own.
      if (count > lines + 1) finding("more statements than lines");
    }
  } catch (const fc::Fatal& fatal) {
    if (fatal.kind() != fc::FatalKind::input) finding(std::string("a fatal error not of input: ") + fatal.what());
    const std::string expected = "input line " + std::to_string(reader.line_number()) + ": ";
    if (std::string_view(fatal.what()).substr(0, expected.size()) != expected) {
      finding(std::string("a diagnostic that does not name its line: ") + fatal.what());
    }
  }
  return 0;
}
