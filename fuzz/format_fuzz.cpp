// The format writer on a fuzzed format text and a fuzzed list of values.
//
// The input is the format text, a line feed, and the values: each a selector byte s and its bytes; s mod 3
// chooses an integer (4 bytes), a single (4 bytes, its bit pattern; a pattern of infinity or NaN is moved to
// the largest binade, since only finite reals are ever written) or a string (s / 3 mod 32 bytes).
//
// The writer refuses what is a fault of the program that supplies the format, as format.h says: a malformed
// text (std::invalid_argument), a value whose type does not fit its descriptor or a format that cannot take
// the values (std::logic_error), a record beyond the writer's capacity (std::length_error).  Anything else
// that goes wrong is a finding, as is a record beyond the capacity, or output of the records that breaks
// the carriage-control rules of the file or the terminal mode.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "format.h"
#include "output.h"

namespace {

// The writer's record capacity (format.h).
constexpr std::size_t longest_record = 4096;

[[noreturn]] void finding(const std::string& what) {
  std::fprintf(stderr, "FINDING in the format writer: %s\n", what.c_str());
  std::abort();
}

// Takes the next n bytes of the value list, as many as there are.
std::string_view take(std::string_view& rest, std::size_t n) {
  std::string_view bytes = rest.substr(0, n);
  rest.remove_prefix(bytes.size());
  return bytes;
}

std::uint32_t word(std::string_view bytes) {
  std::uint32_t w = 0;
  std::memcpy(&w, bytes.data(), bytes.size());
  return w;
}

// Collects the records of a statement.
class Records : public fc::RecordSink {
 public:
  void record(std::string_view rec) override {
    if (rec.size() > longest_record) finding("a record beyond the writer's capacity");
    records.emplace_back(rec);
    bytes += rec.size();
  }
  std::vector<std::string> records;
  std::size_t bytes = 0;
};

// Output beyond this is not checked: a format may lay out thousands of positions per value, and the values
// are many.
constexpr std::size_t checked_output = 1 << 20;

// Puts the values of the list into the statement, as long as the output stays within what is checked, and
// finishes it.
void write_values(fc::WriteStatement& st, std::string_view rest, const Records& sink) {
  while (!rest.empty() && sink.bytes < checked_output) {
    const auto selector = static_cast<unsigned char>(rest.front());
    rest.remove_prefix(1);
    switch (selector % 3) {
      case 0:
        st.put(static_cast<std::int32_t>(word(take(rest, 4))));
        break;
      case 1: {
        std::uint32_t bits = word(take(rest, 4));
        if ((bits & 0x7F800000u) == 0x7F800000u) bits &= ~0x00800000u;
        st.put(std::bit_cast<float>(bits));
        break;
      }
      default:
        st.put(take(rest, selector / 3 % 32));
    }
  }
  st.finish();
}

// The bytes that each output mode must write for the records, by the carriage-control rules.
std::string expected_output(const std::vector<std::string>& records, fc::OutputMode mode) {
  std::string bytes;
  for (const std::string& rec : records) {
    if (mode == fc::OutputMode::file) {
      bytes += rec.empty() ? std::string(" ") : rec;
      bytes += "\r\n";
      continue;
    }
    switch (rec.empty() ? ' ' : rec.front()) {
      case '0': bytes += "\r\n\n"; break;
      case '1': bytes += "\r\n\f"; break;
      case '+': bytes += "\r"; break;
      case '&': break;
      default: bytes += "\r\n";
    }
    if (!rec.empty()) bytes += rec.substr(1);
  }
  return bytes;
}

// The records through both output modes.
void check_output(const std::vector<std::string>& records) {
  for (fc::OutputMode mode : {fc::OutputMode::file, fc::OutputMode::terminal}) {
    fc::StringSink sink;
    fc::Output output(sink, mode);
    for (const std::string& rec : records) output.record(rec);
    if (!output.flush()) finding("a string sink that failed");
    if (sink.data != expected_output(records, mode)) finding("output that breaks the carriage-control rules");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t lf = input.find('\n');
  const std::string_view text = input.substr(0, lf);
  const std::string_view values = lf == std::string_view::npos ? std::string_view() : input.substr(lf + 1);

  try {
    const fc::Format format(text);
    Records sink;
    try {
      fc::WriteStatement st(format, sink);
      write_values(st, values, sink);
    } catch (const std::length_error&) {
    } catch (const std::logic_error& refusal) {
      if (typeid(refusal) != typeid(std::logic_error)) finding(std::string("an unexpected exception: ") + refusal.what());
    }
    check_output(sink.records);
  } catch (const std::invalid_argument&) {
  } catch (const std::exception& e) {
    finding(std::string("an unexpected exception: ") + e.what());
  }
  return 0;
}
