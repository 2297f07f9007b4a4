// Faults that fuzzing found, each shown by the input that found it (reduced), and fixed.
#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <future>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "format.h"

namespace {

class Collect : public fc::RecordSink {
 public:
  void record(std::string_view) override { ++count; }
  long count = 0;
};

// One write statement of the given format with the integers as its list, on a thread of its own, so that a
// statement that never ends fails the test instead of hanging it; the number of records it wrote.
// The thread is detached: one that never ends is abandoned when the test program exits.
std::future<long> write_async(std::string text, std::vector<std::int32_t> values) {
  std::promise<long> result;
  std::future<long> future = result.get_future();
  std::thread([result = std::move(result), text = std::move(text), values = std::move(values)]() mutable {
    try {
      const fc::Format format(text);
      Collect sink;
      fc::WriteStatement st(format, sink);
      for (std::int32_t v : values) st.put(v);
      st.finish();
      result.set_value(sink.count);
    } catch (...) {
      result.set_exception(std::current_exception());
    }
  }).detach();
  return future;
}

// Nested repeat counts around descriptors that take no value made format control run on for 999^3 passes or
// more without reaching a data descriptor or the end: a statement that never ended, writing records without
// bound or, with an empty string, nothing at all.  Such a format is now refused as a runaway, like one that
// builds an overlong record.
TEST(FormatWriter, RunawayRepeatsWithoutAValueAreRefused) {
  struct Case {
    const char* what;
    const char* text;
    std::vector<std::int32_t> values;
  };
  const Case cases[] = {
      {"slashes nested three deep, the fuzzer's find", "(999(999(999(/))))", {}},
      {"an empty string nested four deep writes nothing, for ever", "(999(999(999(999('')))))", {}},
      {"scale factors alone", "(999(999(999(2p))))", {}},
      {"after the last value", "(i3, 999(999(999(/))))", {1}},
      {"before the next value, by reversion", "(i3, 999(999(999(/))), i3)", {1, 2, 3}},
  };
  for (const Case& c : cases) {
    std::future<long> run = write_async(c.text, c.values);
    ASSERT_EQ(run.wait_for(std::chrono::seconds(10)), std::future_status::ready) << c.what << ": " << c.text;
    EXPECT_THROW(run.get(), std::length_error) << c.what;
  }
}

// The bound lies far beyond what a format of the suite does between two values.
TEST(FormatWriter, LongStretchesWithoutAValueStillWrite) {
  struct Case {
    const char* what;
    const char* text;
    long records;
  };
  const Case cases[] = {
      // 999 records ended by the slashes, and the last one by the end of the statement.
      {"a thousand records", "(999(/))", 1000},
      {"two thousand records by nesting", "(2(999(/)))", 1999},
      // " ", three empty records, the title, an empty one, the column heading, an empty one, and the " " that
      // stands before the first data descriptor.
      {"the headings of a solution table", "(1x //// 12x, 'Final solution' // 3x, 'i', 8x, 'x' // (1x, i3, 2x, f10.5))", 9},
  };
  for (const Case& c : cases) {
    std::future<long> run = write_async(c.text, {});
    ASSERT_EQ(run.wait_for(std::chrono::seconds(10)), std::future_status::ready) << c.what;
    EXPECT_EQ(run.get(), c.records) << c.what;
  }
}

}  // namespace
