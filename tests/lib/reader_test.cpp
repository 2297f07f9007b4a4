/*
 * Puts the free-format reader through whole read statements, each a begin, some items and an end,
 * and checks the values, the result of each item, the line number and the text of refusals. Tables
 * describe the input and the statements; check_reads runs those that must succeed, and
 * check_refused runs a refused input through one reader that throws and one that records. The
 * parameterised tests repeat each table with input handed over whole and byte by byte, so a result
 * may not depend on where a read happens to stop. Small sources of their own imitate an endless
 * line, a terminal and a failing device, and the last descriptor tests use real pipes and a
 * directory.
 */
#include "reader.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <type_traits>
#include <variant>
#include <vector>

#include "fatal.h"

namespace {

using namespace std::string_literals;
using fc::ItemResult;

// An item of a read statement: an integer, a single or a double.
using Value = std::variant<std::int32_t, float, double>;

// One overload for each width, since bit_cast needs source and target of equal size; the type of
// the argument picks it.
std::uint32_t bits(float x) { return std::bit_cast<std::uint32_t>(x); }
std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// Same kind and same value, bit for bit (so -0.0 differs from 0.0).
bool same(const Value& a, const Value& b) {
  // Kinds are compared first because std::get on a variant holding another alternative throws.
  if (a.index() != b.index()) return false;
  return std::visit(
      [&](auto x) {
        auto y = std::get<decltype(x)>(b);
        if constexpr (std::is_integral_v<decltype(x)>) {
          return x == y;
        } else {
          return bits(x) == bits(y);
        }
      },
      a);
}

// Shows a value in a failure message with enough decimal digits to tell neighbouring
// floating-point values apart, and in hexadecimal for the exact bits.
std::string describe(const Value& v) {
  std::ostringstream text;
  std::visit(
      [&](auto x) {
        using T = decltype(x);
        if constexpr (std::is_integral_v<T>) {
          text << "integer " << x;
        } else {
          text << (std::is_same_v<T, float> ? "single " : "double ")
               << std::setprecision(std::numeric_limits<T>::max_digits10) << x << " (" << std::hexfloat << x << ")";
        }
      },
      v);
  return text.str();
}

// The switch has no default, so a compiler can warn when an enumerator is added; the question mark
// covers a value outside the enumeration.
const char* describe(ItemResult r) {
  switch (r) {
    case ItemResult::filled:
      return "filled";
    case ItemResult::kept:
      return "kept";
    case ItemResult::ended:
      return "ended";
  }
  return "?";
}

// The alternative that v already holds selects the overload of item, and with it the conversion:
// the text "5" fills 5 or 5.0f depending on what v held before. The value is written in place, so
// the kind does not change.
ItemResult read_item(fc::FreeReader& reader, Value& v) {
  return std::visit([&](auto& x) { return reader.item(x); }, v);
}

// A source that hands out one byte per read, the least a pipe may deliver.
class OneByteSource : public fc::ByteSource {
 public:
  explicit OneByteSource(std::string_view text) : text_(text) {}
  // The minimum keeps a request for 0 bytes at 0 and cuts any larger one to 1.
  std::size_t read(char* buf, std::size_t n) override { return text_.read(buf, std::min<std::size_t>(n, 1)); }

 private:
  fc::MemorySource text_;
};

// The two ways of delivery: whole gives long stretches in one read, while byte_by_byte splits
// every number, CR LF pair and repeat count across reads.
enum class Feed { whole, byte_by_byte };

// Every reading test runs twice: on the input handed over whole, and one byte at a time.
class Reading : public ::testing::TestWithParam<Feed> {
 protected:
  // Sets up text, source and reader in that order, as each is built on the one before. The
  // reference returned is good until the next call with the same refusal mode, which replaces the
  // reader.
  fc::FreeReader& open(const std::string& text, std::string name = "input",
                       fc::Refusals refusals = fc::Refusals::end_the_run) {
    // Each refusal mode has its own slot, so opening a recording reader leaves the throwing one as
    // it is.
    Opened& o = refusals == fc::Refusals::end_the_run ? ending_ : recording_;
    o.text = text;
    if (GetParam() == Feed::whole) {
      o.source = std::make_unique<fc::MemorySource>(o.text);
    } else {
      o.source = std::make_unique<OneByteSource>(o.text);
    }
    o.reader = std::make_unique<fc::FreeReader>(*o.source, std::move(name), refusals);
    return *o.reader;
  }
  // The same input read by a reader that records its refusal.
  fc::FreeReader& open_recording(const std::string& text, std::string name = "input") {
    return open(text, std::move(name), fc::Refusals::recorded);
  }

 private:
  struct Opened {
    // Declared before source and reader, so it is destroyed after them.
    std::string text;
    std::unique_ptr<fc::ByteSource> source;
    std::unique_ptr<fc::FreeReader> reader;
  };
  // Two slots let one call take both readers as arguments: check_refused(open(...),
  // open_recording(...)) works in whichever order the compiler evaluates them.
  Opened ending_, recording_;
};

// The generator replaces the index in the test name with a word, as in
// Feeds/Reading.Separators/Whole.
INSTANTIATE_TEST_SUITE_P(Feeds, Reading, ::testing::Values(Feed::whole, Feed::byte_by_byte),
                         [](const auto& info) { return info.param == Feed::whole ? "Whole" : "ByteByByte"; });

// One item: what it held, what it holds after the read, and what the read returned.
struct Item {
  // Gives the kind of the item as well as its starting value. A distinct start such as 8 makes a
  // write to an item that should be kept visible.
  Value before;
  Value after;
  ItemResult result;
};

Item filled(Value before, Value after) { return {before, after, ItemResult::filled}; }
// An item that is kept or ended must come back unchanged, so before and after are the same value.
Item kept(Value v) { return {v, v, ItemResult::kept}; }
Item ended(Value v) { return {v, v, ItemResult::ended}; }

// One read statement and the line last read once it has ended.
struct Statement {
  std::vector<Item> items;
  int line;
};

struct ReadCase {
  const char* what;
  std::string input;
  std::vector<Statement> statements;
};

// One reader serves all statements of a case, so each statement also checks where the one before
// it left the input.
void check_reads(fc::FreeReader& reader, const ReadCase& c) {
  SCOPED_TRACE(c.what);
  int number = 0;
  for (const Statement& st : c.statements) {
    ++number;
    reader.begin();
    int position = 0;
    for (const Item& item : st.items) {
      ++position;
      // Works on a copy, because the table entry is still needed for the comparison and the
      // message.
      Value v = item.before;
      ItemResult r = read_item(reader, v);
      EXPECT_EQ(r, item.result) << "statement " << number << " item " << position << ": " << describe(r);
      EXPECT_TRUE(same(v, item.after)) << "statement " << number << " item " << position << ": got " << describe(v)
                                       << ", expected " << describe(item.after);
    }
    // Called before the line number is looked at; it drops what the statement left unread on its
    // line, so "1.0 2.0 3.0" with two items loses the 3.0.
    reader.end();
    EXPECT_EQ(reader.line_number(), st.line) << "after statement " << number;
  }
}

TEST_P(Reading, EdgeCasesOfTheReadingRules) {
  // Trace of "1,,3" into 7, 8, 9: the first item becomes 1, nothing stands between the commas so 8
  // is kept, and the third becomes 3. In "4 /" the slash ends the values, so the second item is
  // kept without a look at the next line.
  const ReadCase cases[] = {
      {"an empty value between commas keeps the item", "1,,3\n", {{{filled(7, 1), kept(8), filled(9, 3)}, 1}}},
      {"a repeated value", "2*0.5\n", {{{filled(0.0f, 0.5f), filled(0.0f, 0.5f)}, 1}}},
      {"a repeat of null values", "3*\n", {{{kept(1.0f), kept(2.0f), kept(3.0f)}, 1}}},
      {"a slash keeps the rest, the next read starts on the next line",
       "4 /\n5\n",
       {{{filled(0, 4), kept(6)}, 1}, {{filled(0, 5)}, 2}}},
      {"two reals over two lines", "1.0\n2.0\n", {{{filled(0.0f, 1.0f), filled(0.0f, 2.0f)}, 2}}},
      {"a value left over on the last line is ignored",
       "1.0 2.0 3.0\n4.0\n",
       {{{filled(0.0f, 1.0f), filled(0.0f, 2.0f)}, 1}, {{filled(0.0f, 4.0f)}, 2}}},
  };
  for (const ReadCase& c : cases) check_reads(open(c.input), c);
}

TEST_P(Reading, Separators) {
  // A line end acts like a blank. In "1,\n2" and "1\n,2" the single comma merely closes the 1, so
  // 2 is the next value. In "1,\n,3" the first comma closes the 1 and the second closes an empty
  // value, which keeps the item.
  const ReadCase cases[] = {
      {"blanks and tabs", "1 \t 2\t\t3\n", {{{filled(0, 1), filled(0, 2), filled(0, 3)}, 1}}},
      {"commas with and without blanks", "1 , 2 ,3,4\n",
       {{{filled(0, 1), filled(0, 2), filled(0, 3), filled(0, 4)}, 1}}},
      {"a comma that opens the statement is a null value", ",5\n", {{{kept(7), filled(0, 5)}, 1}}},
      {"blanks between two commas", "1, ,3\n", {{{filled(0, 1), kept(8), filled(0, 3)}, 1}}},
      {"three commas give two null values", "1,,,4\n",
       {{{filled(0, 1), kept(8), kept(9), filled(0, 4)}, 1}}},
      {"a comma at the end of a line separates from the next line", "1,\n2\n",
       {{{filled(0, 1), filled(0, 2)}, 2}}},
      {"a comma at the start of a continuation line separates too", "1\n,2\n",
       {{{filled(0, 1), filled(0, 2)}, 2}}},
      {"a comma on each side of a line end gives a null value", "1,\n,3\n",
       {{{filled(0, 1), kept(8), filled(0, 3)}, 2}}},
      {"blank and empty lines are skipped", "\n   \n\t\n7\n", {{{filled(0, 7)}, 4}}},
      {"empty lines inside a statement are skipped", "1\n\n\n2\n", {{{filled(0, 1), filled(0, 2)}, 4}}},
      {"a slash right after a value", "4/\n", {{{filled(0, 4), kept(5)}, 1}}},
      {"a slash that opens the statement keeps every item", "/ 5\n6\n",
       {{{kept(1), kept(2)}, 1}, {{filled(0, 6)}, 2}}},
      {"a slash after a comma", "1,/\n", {{{filled(0, 1), kept(2)}, 1}}},
      {"a slash on a continuation line", "1\n/\n2\n", {{{filled(0, 1), kept(3)}, 2}, {{filled(0, 2)}, 3}}},
      {"values after a slash are not read", "1 / 2\n3\n",
       {{{filled(0, 1), kept(5), kept(6)}, 1}, {{filled(0, 3)}, 2}}},
  };
  for (const ReadCase& c : cases) check_reads(open(c.input), c);
}

TEST_P(Reading, Repeats) {
  // A repeat keeps its text and converts it for each item: "2*5 7" gives integer 5, then single 5.
  // In "2*-0.25 x" the x is beyond the last item, so it is dropped without being converted. The
  // counts go beyond what integers hold: 4294967296 is 2 to the 32, which would become 0 in 32
  // bits and be mistaken for a count of zero.
  const ReadCase cases[] = {
      {"a repeat fills items of different kinds", "2*5 7\n",
       {{{filled(0, 5), filled(0.0f, 5.0f), filled(0.0, 7.0)}, 1}}},
      {"a repeat beyond the last item is dropped with the line", "3*7\n8\n",
       {{{filled(0, 7), filled(0, 7)}, 1}, {{filled(0, 8)}, 2}}},
      {"null values followed by a comma", "2*,5\n", {{{kept(1), kept(2), filled(0, 5)}, 1}}},
      {"null values followed by a blank", "2* 5\n", {{{kept(1), kept(2), filled(0, 5)}, 1}}},
      {"null values followed by a slash", "2*/ 5\n", {{{kept(1), kept(2), kept(3)}, 1}}},
      {"null values between values", "1,2*,4\n", {{{filled(0, 1), kept(2), kept(3), filled(0, 4)}, 1}}},
      {"a count of one", "1*5 6\n", {{{filled(0, 5), filled(0, 6)}, 1}}},
      {"a repeat of a negative value", "2*-0.25 x\n", {{{filled(0.0f, -0.25f), filled(0.0f, -0.25f)}, 1}}},
      {"a repeat ends on its line, the statement goes on", "2*1\n3\n",
       {{{filled(0, 1), filled(0, 1), filled(0, 3)}, 2}}},
      {"a huge count fills the statement and is dropped", "99999999999999999999*1\n2\n",
       {{{filled(0, 1), filled(0, 1), filled(0, 1)}, 1}, {{filled(0, 2)}, 2}}},
      {"a count that is zero modulo 2 to the 32 is not zero", "4294967296*1\n",
       {{{filled(0, 1), filled(0, 1)}, 1}}},
  };
  for (const ReadCase& c : cases) check_reads(open(c.input), c);
}

TEST_P(Reading, LineEndsAndTheEndOfInput) {
  const ReadCase cases[] = {
      {"CR LF ends a line", "1\r\n2\r\n", {{{filled(0, 1)}, 1}, {{filled(0, 2)}, 2}}},
      {"the CR of CR LF is not part of the last value", "1 2\r\n3\r\n",
       {{{filled(0, 1), filled(0.0f, 2.0f)}, 1}, {{filled(0, 3)}, 2}}},
      {"empty CR LF lines are skipped", "\r\n\r\n5\r\n", {{{filled(0, 5)}, 3}}},
      {"a last line without a terminator", "1\n2", {{{filled(0, 1)}, 1}, {{filled(0, 2)}, 2}}},
      {"NUL bytes are characters of the discarded rest of a line", "1 \0\0\0\n2\n"s,
       {{{filled(0, 1)}, 1}, {{filled(0, 2)}, 2}}},
      {"a Ctrl-Z line ends the input", "1\n\x1A\n2\n",
       {{{filled(0, 1)}, 1}, {{ended(5)}, 1}, {{ended(6)}, 1}}},
      {"a Ctrl-Z line ends the input whatever follows on it", "\x1A" "5\n", {{{ended(5)}, 0}}},
      {"an empty input", "", {{{ended(3), ended(4.0f)}, 0}}},
      {"only empty lines", "\n\n\n", {{{ended(3)}, 3}}},
      {"items filled before the end keep their values", "1 2\n",
       {{{filled(0, 1), filled(0.0f, 2.0f), ended(9)}, 1}, {{ended(4)}, 1}}},
      {"every item after the end returns ended", "1\n", {{{filled(0, 1), ended(2), ended(3.0f), ended(4.0)}, 1}}},
      {"a statement without items takes its line", "1\n2\n", {{{}, 0}, {{filled(0, 2)}, 2}}},
  };
  for (const ReadCase& c : cases) check_reads(open(c.input), c);
}

// One value read into one item of the kind of the expected value.
struct OneValue {
  const char* text;
  Value after;
};

TEST_P(Reading, AcceptedValues) {
  constexpr float single_max = std::numeric_limits<float>::max();
  constexpr float single_smallest = std::numeric_limits<float>::denorm_min();
  // A sign after the digits starts an exponent without a letter: "1.5-3" is 1.5e-3 and "2-1" is
  // 0.2. Leading zeros do not count towards the range of an integer. An underflow gives zero with
  // the sign of the text, so "-1e-50" must be -0.0, which same() tells from 0.0. An exponent too
  // long for an integer still gives 0 when it is negative or when the digits are all zero.
  const OneValue cases[] = {
      {"+5", 5},
      {"-5", -5},
      {"007", 7},
      {"-0", 0},
      {"2147483647", 2147483647},
      {"+2147483647", 2147483647},
      {"-2147483648", std::numeric_limits<std::int32_t>::min()},
      {"-0002147483648", std::numeric_limits<std::int32_t>::min()},

      {"7", 7.0f},
      {"+7", 7.0f},
      {"-7.", -7.0f},
      {".5", 0.5f},
      {"5.", 5.0f},
      {"007.5", 7.5f},
      {"-.5e-1", -0.05f},
      {"1.5e3", 1500.0f},
      {"1.5E+3", 1500.0f},
      {"1.5d3", 1500.0f},
      {"1.5D-3", 1.5e-3f},
      {"1.5-3", 1.5e-3f},
      {"1.5+3", 1500.0f},
      {"2-1", 0.2f},
      {"1e0", 1.0f},
      {"0.1", 0.1f},
      // 2^24 + 1 and 2^24 + 3 lie halfway between two singles: the even one is the nearest.
      {"16777217", 16777216.0f},
      {"16777219", 16777220.0f},
      // Just above the midpoint between 1 and the next single: through a double it would land on the midpoint
      // and round down to 1.
      {"1.00000005960464477539062500000000000000000001", 0x1.000002p0f},
      {"3.4028235e38", single_max},
      {"-3.4028235e38", -single_max},
      // Below the midpoint between the largest single and 2^128 the value still rounds to the largest single.
      {"3.4028235677e38", single_max},
      {"1e-40", 1e-40f},
      {"1e-45", single_smallest},
      // Half the smallest subnormal is 7.00649232e-46: above it the value rounds up, below it to zero.
      {"7.1e-46", single_smallest},
      {"7e-46", 0.0f},
      {"1e-50", 0.0f},
      {"-1e-50", -0.0f},
      {"1e-99999999999999999999", 0.0f},
      {"0e99999999999999999999", 0.0f},

      {"7", 7.0},
      {"0.1", 0.1},
      {"1.5D-3", 1.5e-3},
      {"-2.5-1", -0.25},
      {"3.5e38", 3.5e38},
      {"1.7976931348623157e308", std::numeric_limits<double>::max()},
      {"4.9406564584124654e-324", std::numeric_limits<double>::denorm_min()},
      {"1e-400", 0.0},
  };
  for (const OneValue& c : cases) {
    fc::FreeReader& reader = open(std::string(c.text) + "\n");
    // Starts from a zero of the same kind as the expected value, which makes read_item convert to
    // that kind.
    Value v = std::visit([](auto x) -> Value { return decltype(x){}; }, c.after);
    reader.begin();
    EXPECT_EQ(read_item(reader, v), ItemResult::filled) << c.text;
    EXPECT_TRUE(same(v, c.after)) << c.text << ": got " << describe(v) << ", expected " << describe(c.after);
  }
}

// Input that the reader refuses, and the diagnostic it gives.
struct Refused {
  const char* what;
  std::string input;
  // Only the kinds and the number of the values matter here; they tell which item of which
  // statement meets the refused text.
  std::vector<std::vector<Value>> statements;
  std::string message;
};

// A reader that records its refusal says the same of the same item and stays on the line of the
// refusal; reading on after it neither fails nor leaves that line.
void check_recorded(fc::FreeReader& reader, const Refused& c, int line) {
  bool refused = false;
  // A recording reader does not throw, so the refusal has to be asked for after each item, and
  // both loops stop at the first one. A refusal noted while a line is being discarded is seen
  // after the next item.
  for (std::size_t k = 0; k < c.statements.size() && !refused; ++k) {
    reader.begin();
    for (Value v : c.statements[k]) {
      read_item(reader, v);
      refused = reader.refusal().has_value();
      if (refused) break;
    }
    if (!refused) reader.end();
  }
  // Has to stop here when nothing was recorded, since the lines below dereference the refusal.
  ASSERT_TRUE(refused) << "recorded";
  EXPECT_EQ(reader.refusal()->kind(), fc::FatalKind::input);
  EXPECT_EQ(std::string(reader.refusal()->what()), c.message);
  EXPECT_EQ(reader.line_number(), line);
  // After a refusal nothing more is offered from the line, even where text follows the refused
  // value.
  EXPECT_FALSE(reader.more_on_line());
  for (int k = 0; k < 3; ++k) {
    // The end comes first because the loop above leaves the refused statement open; each turn then
    // opens a statement for the next turn to close.
    reader.end();
    reader.begin();
    Value next = std::int32_t{7};
    read_item(reader, next);
  }
  EXPECT_EQ(reader.line_number(), line);
  EXPECT_EQ(std::string(reader.refusal()->what()), c.message) << "the first refusal is kept";
}

// The throwing reader runs first and supplies the line number that the recording one must agree
// with. Both need to be opened on the same input, and each must be fresh.
void check_refused(fc::FreeReader& reader, fc::FreeReader& recording, const Refused& c) {
  SCOPED_TRACE(c.what);
  try {
    for (const auto& st : c.statements) {
      reader.begin();
      // Items are copied and their results ignored; the refusal must come as an exception from
      // begin, item or end.
      for (Value v : st) read_item(reader, v);
      reader.end();
    }
  } catch (const fc::Fatal& fatal) {
    EXPECT_EQ(fatal.kind(), fc::FatalKind::input);
    EXPECT_EQ(std::string(fatal.what()), c.message);
    // The line number can still be asked for after the exception and gives the line of the
    // refusal.
    check_recorded(recording, c, reader.line_number());
    return;
  }
  // Reached only when all statements went through, because the catch block returns.
  ADD_FAILURE() << "the input was accepted";
}

TEST_P(Reading, RejectedValues) {
  struct Case {
    const char* text;
    // The value serves as the kind to convert to: 0 is an integer, 0.0f a single and 0.0 a double.
    Value item;
    const char* complaint;
  };
  // Text of the wrong form is told apart from a number that is well formed but too large. The same
  // text can be good for one kind and not for another: "1e3" is refused as an integer, and
  // "3.5e38" as a single, though it is accepted as a double. Leading zeros are weighed together
  // with the exponent: 1e-28 times 1e68 is 1e40, beyond the largest single of about 3.4e38.
  const Case cases[] = {
      {"2.", 0, "is not an integer"},
      {"1.0", 0, "is not an integer"},
      {"1e3", 0, "is not an integer"},
      {"1d0", 0, "is not an integer"},
      {"+-5", 0, "is not an integer"},
      {"--5", 0, "is not an integer"},
      {"-", 0, "is not an integer"},
      {"+", 0, "is not an integer"},
      {"12a", 0, "is not an integer"},
      {"0x1F", 0, "is not an integer"},
      {"5-", 0, "is not an integer"},
      {"2147483648", 0, "is beyond the 32-bit integer range"},
      {"-2147483649", 0, "is beyond the 32-bit integer range"},
      {"99999999999999999999", 0, "is beyond the 32-bit integer range"},

      {"1.0x", 0.0f, "is not a real number"},
      {".", 0.0f, "is not a real number"},
      {"-", 0.0f, "is not a real number"},
      {"+", 0.0f, "is not a real number"},
      {"-.", 0.0f, "is not a real number"},
      {"e5", 0.0f, "is not a real number"},
      {"1.5e", 0.0f, "is not a real number"},
      {"1.5e+", 0.0f, "is not a real number"},
      {"1.5D-", 0.0f, "is not a real number"},
      {"1.5-", 0.0f, "is not a real number"},
      {"1..5", 0.0f, "is not a real number"},
      {"1.5.3", 0.0f, "is not a real number"},
      {"--1", 0.0f, "is not a real number"},
      {"+-1", 0.0f, "is not a real number"},
      {"1.5ee3", 0.0f, "is not a real number"},
      {"1.5e-+3", 0.0f, "is not a real number"},
      {"1.5-+3", 0.0f, "is not a real number"},
      {"1e3.0", 0.0f, "is not a real number"},
      {"1.5-3-4", 0.0f, "is not a real number"},
      {"1e5e5", 0.0f, "is not a real number"},
      {"1.5f", 0.0f, "is not a real number"},
      {"inf", 0.0f, "is not a real number"},
      {"nan", 0.0f, "is not a real number"},
      {"0x1p3", 0.0f, "is not a real number"},
      {"3.5e38", 0.0f, "is beyond the single-precision range"},
      {"-3.5e38", 0.0f, "is beyond the single-precision range"},
      // Just above the midpoint between the largest single and 2^128.
      {"3.40282357e38", 0.0f, "is beyond the single-precision range"},
      {"1e99", 0.0f, "is beyond the single-precision range"},
      {"1e99999999999999999999", 0.0f, "is beyond the single-precision range"},
      // 1e-28 times 1e68: leading zeros do not make a value small.
      {"0.0000000000000000000000000001e68", 0.0f, "is beyond the single-precision range"},

      {"1.0x", 0.0, "is not a real number"},
      {"1e309", 0.0, "is beyond the double-precision range"},
      {"-1e309", 0.0, "is beyond the double-precision range"},
  };
  for (const Case& c : cases) {
    Refused refused{c.text, std::string(c.text) + "\n", {{c.item}},
                    "input line 1: \"" + std::string(c.text) + "\" " + c.complaint};
    check_refused(open(refused.input), open_recording(refused.input), refused);
  }
}

TEST_P(Reading, RejectedRepeats) {
  // A count consists of digits only, so "+2*5" is taken whole as a value and shown whole. Once a
  // count is accepted, the message shows just the repeated part: "2*2." complains about "2.". In
  // "2*1.5" the first copy fills the single, and the second is refused when it is converted for
  // the integer.
  const Refused cases[] = {
      {"a count of zero", "0*5\n", {{0}}, R"(input line 1: a repeat count of zero in "0*5")"},
      {"a count of zero for null values", "1 00*\n", {{0, 0}}, R"(input line 1: a repeat count of zero in "00*")"},
      {"a signed count is no count", "+2*5\n", {{0}}, R"(input line 1: "+2*5" is not an integer)"},
      {"a value that starts with a star", "2**5\n", {{0}}, R"(input line 1: "*5" is not an integer)"},
      {"a star without a count", "*5\n", {{0}}, R"(input line 1: "*5" is not an integer)"},
      {"the repeated value is converted for each item", "2*2.\n", {{0}}, R"(input line 1: "2." is not an integer)"},
      {"a repeated value converts for one kind and not another", "2*1.5\n", {{0.0f, 0}},
       R"(input line 1: "1.5" is not an integer)"},
  };
  for (const Refused& c : cases) check_refused(open(c.input), open_recording(c.input), c);
}

TEST_P(Reading, DiagnosticsNameTheLineAndShowTheTextSafely) {
  // Exactly as long as the text shown in a diagnostic, so it must appear without the three dots.
  const std::string forty(40, 'a');
  // The limit of 40 applies to the characters shown, with escapes counted at full width: 36
  // letters and \x01 make 40 and fit, 37 letters and \x01 would make 41, so the escape is left out
  // whole and the dots follow. "1\0" "2\n" is split because \02 would be one octal escape, and the
  // s suffix keeps the text beyond the NUL.
  const Refused cases[] = {
      {"the second line", "5\n2.\n", {{0}, {0}}, R"(input line 2: "2." is not an integer)"},
      {"a statement over blank lines", "1\n\n  \n 2. \n", {{0, 0}}, R"(input line 4: "2." is not an integer)"},
      {"the line of the offending value, not of the statement's start", "1 2\n3 4 5\n6 1.0x\n",
       {{0, 0}, {0}, {0.0f, 0.0f}}, R"(input line 3: "1.0x" is not a real number)"},
      {"a real beyond the single range", "\n1e99\n", {{0.0f}},
       R"(input line 2: "1e99" is beyond the single-precision range)"},
      {"a CR-only file is one line", "1\r2\r", {{0}}, R"(input line 1: "1\r2\r" is not an integer)"},
      {"a CR before CR LF is part of the line", "5\r\r\n", {{0}}, R"(input line 1: "5\r" is not an integer)"},
      {"a CR at the physical end is part of the line", "5\r", {{0}}, R"(input line 1: "5\r" is not an integer)"},
      {"Ctrl-Z inside a line is an ordinary character", "5\x1A\n", {{0}},
       R"(input line 1: "5\x1a" is not an integer)"},
      {"a NUL byte", "1\0" "2\n"s, {{0}}, R"(input line 1: "1\x002" is not an integer)"},
      {"DEL, a high byte and a control character", "\x7F\xFF\x01\n", {{0.0f}},
       R"(input line 1: "\x7f\xff\x01" is not a real number)"},
      {"a quote and a backslash", "1\"2\\3\n", {{0}}, R"(input line 1: "1\"2\\3" is not an integer)"},
      {"a long text is cut", "12345678901234567890123456789012345678901234567890x\n", {{0}},
       R"(input line 1: "1234567890123456789012345678901234567890..." is not an integer)"},
      {"forty characters are shown whole", forty + "\n", {{0}}, "input line 1: \"" + forty + "\" is not an integer"},
      {"an escape that fits within forty", std::string(36, 'a') + "\x01\n", {{0}},
       "input line 1: \"" + std::string(36, 'a') + "\\x01\" is not an integer"},
      {"an escape is not split by the cut", std::string(37, 'a') + "\x01\n", {{0}},
       "input line 1: \"" + std::string(37, 'a') + "...\" is not an integer"},
      {"a megabyte value", std::string(1 << 20, 'x') + "\n", {{0}},
       "input line 1: \"" + std::string(40, 'x') + "...\" is longer than the 100 characters a number may have"},
  };
  for (const Refused& c : cases) check_refused(open(c.input), open_recording(c.input), c);
}

TEST_P(Reading, DiagnosticsNameTheSource) {
  const Refused c{"a data file", "2 1\n1 1 0 x\n", {{0, 0}, {0, 0, 0, 0.0}},
                  R"(QTRIA1.DAT line 2: "x" is not a real number)"};
  check_refused(open(c.input, "QTRIA1.DAT"), open_recording(c.input, "QTRIA1.DAT"), c);
}

// Lines and values up to the longest the reader takes, each across several of its chunks.
TEST_P(Reading, LinesAndValuesUpToTheLimits) {
  constexpr std::size_t longest = fc::longest_line;
  // One short of the limit, so that a single digit before or after the blanks makes a line of
  // exactly the longest length.
  const std::string blanks(longest - 1, ' ');
  const ReadCase cases[] = {
      {"a value after blanks that fill the longest line", blanks + "5\n7\n",
       {{{filled(0, 5)}, 1}, {{filled(0, 7)}, 2}}},
      {"ignored text that fills the longest line", "5 6 " + std::string(longest - 4, 'x') + "\n7\n",
       {{{filled(0, 5), filled(0, 6)}, 1}, {{filled(0, 7)}, 2}}},
      {"the longest line ended by CR LF", blanks + "5\r\n7\n", {{{filled(0, 5)}, 1}, {{filled(0, 7)}, 2}}},
      {"the longest line ended by CR LF, its end discarded", "5" + blanks + "\r\n7\n",
       {{{filled(0, 5)}, 1}, {{filled(0, 7)}, 2}}},
      {"the longest line at the physical end", "5" + blanks, {{{filled(0, 5)}, 1}, {{ended(3)}, 1}}},
      {"a CR at the physical end of a discarded line is no further line", "5 6\r",
       {{{filled(0, 5)}, 1}, {{ended(3)}, 1}}},
      {"the longest value", std::string(98, '0') + "42 " + std::string(97, '0') + "2.5\n",
       {{{filled(0, 42), filled(0.0f, 2.5f)}, 1}}},
      {"the longest value with a repeat count", std::string(96, '0') + "2*16\n",
       {{{filled(0, 16), filled(0, 16)}, 1}}},
      {"a megabyte of empty lines", std::string(1 << 20, '\n') + "3\n", {{{filled(0, 3)}, (1 << 20) + 1}}},
  };
  for (const ReadCase& c : cases) check_reads(open(c.input), c);
}

// One character beyond a limit is refused, on the line it belongs to, wherever the reader meets it.
TEST_P(Reading, LinesAndValuesBeyondTheLimits) {
  constexpr std::size_t longest = fc::longest_line;
  const std::string too_long_line = " is longer than the 65536 characters a line may have";
  const std::string too_long_value = " is longer than the 100 characters a number may have";
  std::string nul_bytes_shown;
  // Each NUL byte is shown as four characters, so ten of them fill the 40 that a diagnostic shows.
  for (int k = 0; k < 10; ++k) nul_bytes_shown += "\\x00";
  const std::string forty_blanks(40, ' ');
  // The length of a line is enforced even where its text is merely skipped or discarded. With "5"
  // and longest - 1 blanks the line is full, and of the two CRs that follow, the first belongs to
  // the line and puts it one over. For a line of NUL bytes the limit for a value comes first, as
  // the bytes form a value that passes 100 characters long before the line is too long. "2*" and
  // 99 digits make 101.
  const Refused cases[] = {
      {"blanks one beyond the longest line before a value", std::string(longest, ' ') + "5\n", {{0}},
       "input line 1: the line \"" + forty_blanks + "...\"" + too_long_line},
      {"a value across the end of the longest line", "1\n" + std::string(longest - 3, ' ') + "12345\n", {{0}, {0}},
       "input line 2: the line \"" + forty_blanks + "...\"" + too_long_line},
      {"ignored text one beyond the longest line", "5 " + std::string(longest - 1, 'x') + "\n7\n", {{0}, {0}},
       "input line 1: the line \"5 " + std::string(38, 'x') + "...\"" + too_long_line},
      {"a CR that is not the terminator counts", "5" + std::string(longest - 1, ' ') + "\r\r\n7\n", {{0}, {0}},
       "input line 1: the line \"5" + std::string(39, ' ') + "...\"" + too_long_line},
      {"one beyond the longest line at the physical end", "5" + std::string(longest, ' '), {{0}, {0}},
       "input line 1: the line \"5" + std::string(39, ' ') + "...\"" + too_long_line},
      {"a line of blanks one beyond, skipped inside a statement", "1\n" + std::string(longest + 1, ' ') + "\n2\n",
       {{0, 0}}, "input line 2: the line \"" + forty_blanks + "...\"" + too_long_line},
      {"a line taken by a statement without items", std::string(longest + 1, ' ') + "\n2\n", {{}, {0}},
       "input line 1: the line \"" + forty_blanks + "...\"" + too_long_line},
      {"a line of NUL bytes", std::string(longest + 1, '\0') + "\n", {{0}},
       "input line 1: \"" + nul_bytes_shown + "...\"" + too_long_value},
      {"a value of 101 characters", "0 " + std::string(101, '1') + "\n", {{0, 0.0f}},
       "input line 1: \"" + std::string(40, '1') + "...\"" + too_long_value},
      {"a value of 101 characters with a repeat count", "2*" + std::string(99, '5') + "\n", {{0, 0}},
       "input line 1: \"2*" + std::string(38, '5') + "...\"" + too_long_value},
      {"a number of 10000 digits", std::string(10000, '7') + "\n", {{0.0}},
       "input line 1: \"" + std::string(40, '7') + "...\"" + too_long_value},
  };
  for (const Refused& c : cases) check_refused(open(c.input), open_recording(c.input), c);
}

// An input that never ends, byte after byte, counting what it has handed out.
class EndlessSource : public fc::ByteSource {
 public:
  EndlessSource(std::string start, char fill) : start_(std::move(start)), fill_(fill) {}
  std::size_t read(char* buf, std::size_t n) override {
    // served runs on across reads, so the start text is handed out once and the fill character
    // follows for good. The buffer is filled completely each time, and the end of input is never
    // signalled.
    for (std::size_t k = 0; k < n; ++k, ++served) buf[k] = served < start_.size() ? start_[served] : fill_;
    return n;
  }
  std::size_t served = 0;

 private:
  std::string start_;
  char fill_;
};

// An endless line is refused after little more than the longest line has been read.
TEST(ReadingAnEndlessLine, EndsAtTheLimit) {
  struct Case {
    const char* what;
    std::string start;
    char fill;
    // The third case needs three because the refusal comes while the blanks after the 4 are being
    // discarded, which happens at the latest when the third statement asks for its line.
    int statements;  // of one integer each
    std::string message;
  };
  const std::string too_long_line = " is longer than the 65536 characters a line may have";
  // The fill character decides which limit is met: NUL bytes and digits form a value and stop
  // beyond 100 characters, while blanks form none and run on to the limit of the line.
  const Case cases[] = {
      {"NUL bytes", "", '\0', 1, "is longer than the 100 characters a number may have"},
      {"blanks", "", ' ', 1, "input line 1: the line \"" + std::string(40, ' ') + "...\"" + too_long_line},
      {"digits", "", '7', 1, "is longer than the 100 characters a number may have"},
      {"blanks after a value, discarded", "3\n4", ' ', 3,
       "input line 2: the line \"4" + std::string(39, ' ') + "...\"" + too_long_line},
  };
  for (const Case& c : cases) {
    EndlessSource source(c.start, c.fill);
    fc::FreeReader reader(source, "input");
    try {
      for (int k = 0; k < c.statements; ++k) {
        std::int32_t v = 0;
        reader.begin();
        reader.item(v);
        reader.end();
      }
      ADD_FAILURE() << c.what << ": the endless line was accepted";
    } catch (const fc::Fatal& fatal) {
      EXPECT_EQ(fatal.kind(), fc::FatalKind::input) << c.what;
      // Only the end of the message is compared, because two of the cases leave out the line
      // number and the text shown.
      EXPECT_TRUE(std::string(fatal.what()).ends_with(c.message)) << c.what << ": " << fatal.what();
    }
    // The reader asks for a chunk at a time: no more than the longest line and two chunks.
    EXPECT_LE(source.served, fc::longest_line + 2 * 8192 + c.start.size()) << c.what;
  }
}

// Lines arrive one per read, as from a terminal; the reader must not ask for a line before it needs it.
class TerminalSource : public fc::ByteSource {
 public:
  explicit TerminalSource(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  std::size_t read(char* buf, std::size_t n) override {
    // Returning 0 means the end of input, as for any byte source.
    if (served == lines_.size()) return 0;
    const std::string& line = lines_[served++];
    // The line is copied whole, so it has to fit in the buffer the reader offers.
    EXPECT_LE(line.size(), n);
    std::memcpy(buf, line.data(), line.size());
    return line.size();
  }
  // Counts the lines asked for, which lets the test see when the reader went back for more.
  std::size_t served = 0;

 private:
  std::vector<std::string> lines_;
};

TEST(ReadingAtATerminal, EachLineIsAskedForOnlyWhenAStatementNeedsIt) {
  // The second line is empty and the third ends with a slash: the one forces the reader to ask
  // again, the other must stop it from asking.
  TerminalSource terminal({"1 2\r\n", "\n", "3 /\n", "4\n"});
  fc::FreeReader reader(terminal, "input");
  std::int32_t a = 0, b = 0;

  reader.begin();
  EXPECT_EQ(terminal.served, 0u) << "begin() waits for nothing";
  EXPECT_EQ(reader.item(a), ItemResult::filled);
  EXPECT_EQ(reader.item(b), ItemResult::filled);
  reader.end();
  // Both values came from one line, and end() had no reason to ask for the next.
  EXPECT_EQ(terminal.served, 1u);

  reader.begin();
  EXPECT_EQ(reader.item(a), ItemResult::filled);
  EXPECT_EQ(a, 3);
  EXPECT_EQ(terminal.served, 3u) << "the empty line and the line of 3";
  // The slash settles this item; asking for another line here would leave a user at the keyboard
  // waiting.
  EXPECT_EQ(reader.item(b), ItemResult::kept);
  reader.end();
  EXPECT_EQ(terminal.served, 3u);

  reader.begin();
  EXPECT_EQ(reader.item(a), ItemResult::filled);
  EXPECT_EQ(a, 4);
  reader.end();
  // Each of the four lines was asked for once, and the reader did not try to find out whether a
  // fifth exists.
  EXPECT_EQ(terminal.served, 4u);
}

// A source whose device fails after the first line.
class FailingSource : public fc::ByteSource {
 public:
  std::size_t read(char* buf, std::size_t n) override {
    // From the second read on the source raises the error itself; the reader then has to add where
    // in the input it happened.
    if (done_) fc::fail(fc::Fatal(fc::FatalKind::input, "read error: device gone"));
    done_ = true;
    constexpr std::string_view line = "1\n";
    std::size_t count = std::min(n, line.size());
    std::memcpy(buf, line.data(), count);
    return count;
  }

 private:
  bool done_ = false;
};

TEST(ReadFailures, ANamedSourceAndTheLastLineRead) {
  FailingSource failing;
  fc::FreeReader reader(failing, "input");
  std::int32_t n = 0;
  reader.begin();
  EXPECT_EQ(reader.item(n), ItemResult::filled);
  reader.end();
  reader.begin();
  try {
    reader.item(n);
    ADD_FAILURE() << "the failure was not reported";
  } catch (const fc::Fatal& fatal) {
    EXPECT_EQ(fatal.kind(), fc::FatalKind::input);
    // The source supplies the part from "read error" on. The reader puts its name and the last
    // line read in front, and says "after" because no second line had arrived.
    EXPECT_EQ(std::string(fatal.what()), "input after line 1: read error: device gone");
  }
}

TEST(FdSources, ReadAPipeToItsEnd) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  constexpr std::string_view text = "1 2.5\n-3\n";
  // Writing before any reading does not block, since a few bytes fit in the buffer of the pipe; no
  // second thread is needed.
  ASSERT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  // With the writing end open, the last item would wait for more input instead of returning ended.
  close(fds[1]);
  fc::FdSource source(fds[0]);
  fc::FreeReader reader(source, "input");
  std::int32_t a = 0, c = 0;
  float b = 0.0f;
  reader.begin();
  EXPECT_EQ(reader.item(a), ItemResult::filled);
  EXPECT_EQ(reader.item(b), ItemResult::filled);
  reader.end();
  reader.begin();
  EXPECT_EQ(reader.item(c), ItemResult::filled);
  // Reuses a on purpose: the check that a is still 1 shows that an ended item leaves its variable
  // alone.
  EXPECT_EQ(reader.item(a), ItemResult::ended);
  reader.end();
  close(fds[0]);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2.5f);
  EXPECT_EQ(c, -3);
}

TEST(FdSources, AReadErrorSaysWhatTheSystemSaid) {
  // Opening a directory for reading succeeds, but read(2) on it fails with EISDIR, which gives a
  // dependable read error without special hardware.
  int fd = open("/", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  fc::FdSource source(fd);
  fc::FreeReader reader(source, "QTRIA2.DAT");
  std::int32_t n = 0;
  reader.begin();
  try {
    reader.item(n);
    ADD_FAILURE() << "reading a directory succeeded";
  } catch (const fc::Fatal& fatal) {
    EXPECT_EQ(fatal.kind(), fc::FatalKind::input);
    // No line had been read, so the message carries the name alone, without a line number.
    EXPECT_EQ(std::string(fatal.what()), std::string("QTRIA2.DAT: read error: ") + std::strerror(EISDIR));
  }
  close(fd);
}

// Has to exist although it does nothing: the default action of SIGUSR1 ends the process, and an
// ignored signal would not interrupt the read.
void on_signal(int) {}

TEST(FdSources, AnInterruptedReadIsRetried) {
  struct sigaction action {};
  struct sigaction previous {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked read(2) returns EINTR
  // Keeps the earlier handling of the signal in previous, which is put back at the end of the
  // test.
  ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);

  // The writer interrupts the blocked reader several times before it writes.
  pthread_t reader_thread = pthread_self();
  // Sends five signals 20 milliseconds apart while the pipe is still empty, then writes the line
  // the reader is waiting for.
  std::thread writer([&] {
    for (int i = 0; i < 5; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      // Aimed at the reading thread; a signal to the whole process could be delivered to the
      // writer and leave the read undisturbed.
      pthread_kill(reader_thread, SIGUSR1);
    }
    constexpr std::string_view text = "42\n";
    EXPECT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fds[1]);
  });
  fc::FdSource source(fds[0]);
  fc::FreeReader reader(source, "input");
  std::int32_t n = 0;
  reader.begin();
  // Starts at a value other than the expected one, so the check below cannot pass without a result
  // from item.
  ItemResult result = ItemResult::ended;
  // Catches an exception here so that the join is still reached; destroying a thread that can
  // still be joined would terminate the program.
  EXPECT_NO_THROW(result = reader.item(n));
  // Joined before the reading end is closed and the handler is put back: the thread may until then
  // write to the pipe and send signals.
  writer.join();
  close(fds[0]);
  sigaction(SIGUSR1, &previous, nullptr);
  EXPECT_EQ(result, ItemResult::filled);
  EXPECT_EQ(n, 42);
}

}  // namespace

namespace {

// What the rest of a statement's last line holds after its last item, without discarding it first.
TEST(MoreOnLine, TheValuesThatEndWouldDiscard) {
  struct Case {
    const char* what;
    std::string text;
    int items;  // integers read by the statement
    bool more;
  };
  // Only a real value counts as more. "3*5" after two items has one copy left, so the answer is
  // true, while "1 2*" has only null values left and gives false. For "1\n2 3" the line in
  // question is the second, where 3 remains. The last case puts 9000 blanks before the 3, more
  // than a chunk of 8192 bytes, so the answer requires reading further.
  const Case cases[] = {
      {"a third value", "1 2 3\n", 2, true},
      {"nothing left", "1 2\n", 2, false},
      {"blanks, tabs and commas only", "1 2 \t, ,\n4\n", 2, false},
      {"a value after a comma", "1 2,3\n", 2, true},
      {"a slash and what follows it", "1 2 / 3 4\n", 2, false},
      {"a slash that ended the statement", "1 / 3\n", 2, false},
      {"copies of a repeated value left", "3*5\n", 2, true},
      {"null values of a repeat count left", "1 2*\n", 2, false},
      {"the read went on into the next line", "1\n2 3\n", 2, true},
      {"the end of input inside the statement", "1\n", 2, false},
      {"CR LF ends the line", "1 2\r\n3\r\n", 2, false},
      {"a value beyond the reader's chunk", "1 2" + std::string(9000, ' ') + "3\n", 2, true},
  };
  for (const Case& c : cases) {
    fc::MemorySource source(c.text);
    fc::FreeReader reader(source, "input");
    reader.begin();
    std::int32_t v = 0;
    for (int k = 0; k < c.items; ++k) reader.item(v);
    // Asked before end(), which discards the very text the question is about.
    EXPECT_EQ(reader.more_on_line(), c.more) << c.what;
    reader.end();
  }
}

// Looking does not change what is read: the next statement starts on the next line all the same.
TEST(MoreOnLine, LeavesTheNextStatementAlone) {
  fc::MemorySource source("1 2 3\n4 5\n");
  fc::FreeReader reader(source, "input");
  std::int32_t a = 0, b = 0;
  reader.begin();
  reader.item(a);
  // Asked in the middle of a statement: the 2 it finds must still be there for the next item.
  EXPECT_TRUE(reader.more_on_line());
  reader.item(b);
  EXPECT_EQ(b, 2);
  reader.end();
  reader.begin();
  reader.item(a);
  EXPECT_EQ(a, 4);
  EXPECT_EQ(reader.line_number(), 2);
}

}  // namespace
