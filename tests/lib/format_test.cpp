/*
 * Pushes values through format texts and compares the complete records that come out. write()
 * feeds the values to a WriteStatement, finishes it and returns what the Collect sink gathered.
 * The first tests take single descriptors through check_edits, the middle ones cover parsing,
 * repeat counts, the end of the list and reversion, and the last ones check whole report and table
 * formats. A malformed text must throw std::invalid_argument, a value or scale factor that does
 * not suit its descriptor std::logic_error, and an overlong record std::length_error.
 */
#include "format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace {

using namespace std::string_view_literals;

using Value = std::variant<std::int32_t, float, std::string_view>;
using Records = std::vector<std::string>;

class Collect : public fc::RecordSink {
 public:
  // The copy into a string keeps the record independent of the storage behind the view.
  void record(std::string_view rec) override { records.emplace_back(rec); }
  Records records;
};

// std::visit hands put the alternative that the variant holds, so the type of the value, not its
// number, selects the overload. The records are taken after finish has ended the statement. The
// format is passed in by reference, which lets a test run several statements from one parsed text.
Records write(const fc::Format& format, const std::vector<Value>& values) {
  Collect sink;
  fc::WriteStatement st(format, sink);
  for (const Value& v : values) std::visit([&st](auto x) { st.put(x); }, v);
  st.finish();
  return sink.records;
}

Records write(std::string_view text, const std::vector<Value>& values) { return write(fc::Format(text), values); }

// The count must not be negative: the cast would turn it into a huge size.
std::string sp(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

std::string repeated(int n, char c) { return std::string(static_cast<std::size_t>(n), c); }

// One value through a one-descriptor format: the field exactly as it must stand in the record.
struct EditCase {
  const char* what;
  std::string_view format;
  // The literal picks the alternative: 1 is an integer, 1.0f a real and "ab"sv a string, and
  // mixing them up changes what a case tests.
  Value value;
  std::string field;
};

void check_edits(const std::vector<EditCase>& cases) {
  for (const EditCase& c : cases) {
    Records r = write(c.format, {c.value});
    // The ASSERT protects r[0] below. It returns from this helper, so the remaining cases are
    // skipped when a format yields more or less than one record.
    ASSERT_EQ(r.size(), 1u) << c.what;
    EXPECT_EQ(r[0], c.field) << c.what << " (" << c.format << ")";
  }
}

// A number that does not fit is replaced by asterisks over the full width and is never cut. -100
// needs four positions, so I3 prints ***, while -2147483648 needs exactly eleven.
TEST(IntegerEditing, RightJustifiedOrAsterisks) {
  check_edits({
      {"fits with leading blanks", "(i5)", 42, "   42"},
      {"minus sign counts in the width", "(i5)", -42, "  -42"},
      {"zero prints as 0", "(i3)", 0, "  0"},
      {"fills the field exactly", "(i5)", 12345, "12345"},
      {"one digit too many", "(i3)", 1000, "***"},
      {"the sign makes it too wide", "(i3)", -100, "***"},
      {"the most negative integer", "(i11)", std::numeric_limits<std::int32_t>::min(), "-2147483648"},
      {"the most negative integer, too narrow", "(i10)", std::numeric_limits<std::int32_t>::min(),
       repeated(10, '*')},
  });
}

// The 0 before the point is optional and is the first thing to go when space is short: 0.5 with
// five decimals takes seven positions with it, six without it, and in five it becomes asterisks.
// The sign is decided after rounding, so -0.000001 prints as plain 0.00000. A scale factor k
// multiplies the printed value by 10 to the power k, which turns 1.5 into 150.00 for k = 2.
TEST(FixedEditing, LayoutSignAndOverflow) {
  check_edits({
      {"a 0 before the point when there is room", "(f10.5)", 0.5f, "   0.50000"},
      {"negative", "(f10.5)", -0.5f, "  -0.50000"},
      {"a negative value that rounds to zero has no sign", "(f10.5)", -0.000001f, "   0.00000"},
      {"zero", "(f10.5)", 0.0f, "   0.00000"},
      {"negative zero", "(f10.5)", -0.0f, "   0.00000"},
      {"integer part too long", "(f10.5)", 12345.6f, repeated(10, '*')},
      {"four integer digits fill the field", "(f10.5)", 1000.5f, "1000.50000"},
      {"too long for the field only with the sign", "(f10.5)", -1234.5f, repeated(10, '*')},
      {"no room for the 0", "(f6.5)", 0.5f, ".50000"},
      {"no room for the 0 after the sign", "(f7.5)", -0.5f, "-.50000"},
      {"room for the 0 after the sign", "(f8.5)", -0.5f, "-0.50000"},
      {"even without the 0 too wide", "(f5.5)", 0.5f, "*****"},
      {"no decimals: the point stays", "(f4.0)", 7.0f, "  7."},
      {"no decimals, below one half", "(f4.0)", 0.4f, "  0."},
      {"scale factor 2 multiplies by 100", "(2p f8.2)", 1.5f, "  150.00"},
      {"scale factor -1 divides by 10", "(-1p f8.4)", 1.5f, "  0.1500"},
  });
}

// The decimal form of a real has at most 8 significant digits, rounded halves away from zero from the
// exact value of the float; the descriptor then rounds that form again, halves away from zero.  The exact
// values quoted are those of the nearest float to the literal.
TEST(FixedEditing, RoundingOfTheEightDigitForm) {
  // Two roundings can lift a value over a tie that it lies below. 1.005f is slightly less than
  // 1.005; the first rounding makes it 1.0050000 and the second 1.01, where a single rounding of
  // the exact value would give 1.00. Replacing this by one correctly rounded conversion would
  // break these cases.
  check_edits({
      {"0.125 is exact: a tie, away from zero", "(f5.2)", 0.125f, " 0.13"},
      {"-0.125: a tie, away from zero", "(f5.2)", -0.125f, "-0.13"},
      {"2.5 in F4.0", "(f4.0)", 2.5f, "  3."},
      {"-2.5 in F4.0", "(f4.0)", -2.5f, " -3."},
      {"0.5 in F4.0 rounds up to 1", "(f4.0)", 0.5f, "  1."},
      // 1.00499999523...: 8 digits 1.0049999|9 -> 1.0050000, a tie at the second decimal
      {"just below a tie, 8-digit form on it", "(f4.2)", 1.005f, "1.01"},
      // 2.67499995231...: the 9th digit is 5 -> 2.6750000 -> 2.68
      {"the 9th digit 5 makes the tie", "(f5.2)", 2.675f, " 2.68"},
      // 1.18499994277...: the 9th digit is 4 -> 1.1849999 -> 1.18
      {"the 9th digit 4 keeps it below the tie", "(f5.2)", 1.185f, " 1.18"},
      // 1.49999996e-5: 8 digits 1.4999999|6 -> 1.5000000e-5, a tie at the fifth decimal
      {"a small value rounded up by the 8-digit form", "(f10.5)", 1.5e-5f, "   0.00002"},
      {"the same, negative", "(f10.5)", -1.5e-5f, "  -0.00002"},
      // 4.99999987e-6: 8 digits 4.9999998|7 -> 4.9999999e-6, below the tie
      {"a small value whose 8-digit form stays below the tie", "(f10.5)", 5.0e-6f, "   0.00000"},
      // 3.5599999427...: 8 digits 3.5599999|4, then the 7th digit rounds up
      {"carry through the decimals", "(f12.6)", -3.56f, "   -3.560000"},
  });
}

TEST(FixedEditing, DigitsBeyondTheEighthPrintAsZero) {
  // Zeros stand in for the digits after the eighth, even before the decimal point. 1.0e30f
  // therefore prints as 1 and thirty zeros although its exact value has other digits further on;
  // with .0 that is 33 characters, which leaves seven blanks in F40.1.
  check_edits({
      // 0.3333333432674...: 8 digits 0.33333334
      {"1/3", "(f20.10)", 1.0f / 3.0f, "        0.3333333400"},
      // 0.6666666865348...: 8 digits 0.66666669 (the 9th digit 6 rounds up)
      {"2/3", "(f20.10)", 2.0f / 3.0f, "        0.6666666900"},
      // 9999.9990234375: 8 digits 9999.9990
      {"the ninth digit of a four-digit value", "(f10.5)", 9999.999f, "9999.99900"},
      // 1.0000000150474662e30: 8 digits 1.0000000e30, then 23 zeros before the point
      {"a large value", "(f40.1)", 1.0e30f, sp(7) + "1" + repeated(30, '0') + ".0"},
  });
}

TEST(ExponentEditing, EveryScaleFactor) {
  // The scale factor k moves the point and the exponent makes up for it: 123.456 is 0.123456E+03,
  // so the printed exponent is 3 - k. It also sets how many digits are kept, d + 1 for positive k
  // and d + k otherwise. For k = 2 and d = 3 four digits remain, 1234|56 rounds to 1235, and the
  // field reads 12.35E+01. For k = -1 and d = 3 two digits remain after one zero, 0.012E+04.
  check_edits({
      {"k = 0: 0.dd, the 0 when there is room", "(e11.2)", 123.456f, "   0.12E+03"},
      {"k = 0 without room for the 0", "(e10.5)", 0.05f, ".50000E-01"},
      {"k = 0 with room for the 0", "(e11.5)", 0.05f, "0.50000E-01"},
      {"k = 1: one digit before the point", "(1p e11.2)", 123.456f, "   1.23E+02"},
      {"k = 1, zero", "(1p e11.2)", 0.0f, "   0.00E+00"},
      {"k = 1, negative", "(1p e11.2)", -123.456f, "  -1.23E+02"},
      {"k = 1, exact fit", "(1pe8.2)", 123.456f, "1.23E+02"},
      {"k = 1, one position short", "(1pe7.2)", 123.456f, repeated(7, '*')},
      {"k = 1, the sign makes it too wide", "(1p e8.2)", -123.456f, repeated(8, '*')},
      {"k = 1, negative exponent", "(1p e11.2)", 1.0e-35f, "   1.00E-35"},
      // 9.99600029: 999|6 rounds up with a carry into a new digit
      {"k = 1, carry into the exponent", "(1p e11.2)", 9.996f, "   1.00E+01"},
      // 0.0122999996: 8 digits 1.2300000e-2
      {"k = 1, the 8-digit form decides", "(1p e11.2)", 0.0123f, "   1.23E-02"},
      // 123.456 to 4 digits: 1234|5 rounds up
      {"k = 2: two digits before the point, d - 1 after", "(2p e11.3)", 123.456f, "  12.35E+01"},
      {"k = d + 1: no digit after the point", "(3p e11.2)", 123.456f, "   123.E+00"},
      {"k = -1: a zero after the point, d - 1 digits", "(-1p e11.3)", 123.456f, "  0.012E+04"},
      {"k = -1, negative", "(-1p e11.3)", -123.456f, " -0.012E+04"},
  });
}

TEST(ExponentEditing, ExponentOfTwoAndThreeDigits) {
  // 3.0000000055e38: 8 digits 3.0000000e38, exponent 39 in the 0.d form.
  check_edits({
      {"exponent 99 keeps the E", "(-60p e70.62)", 3.0e38f, "  0." + repeated(60, '0') + "30E+99"},
      {"exponent 100 drops the E", "(-61p e70.62)", 3.0e38f, "  0." + repeated(61, '0') + "3+100"},
      // 9.99994610e-41: 8 digits 9.9999461e-41, exponent -40 in the 0.d form
      {"exponent -101", "(61p e66.60)", 1.0e-40f, "99999461" + repeated(53, '0') + ".-101"},
      {"exponent 1000 does not fit", "(-961p e999.962)", 3.0e38f, repeated(999, '*')},
  });
}

TEST(ExponentEditing, AScaleFactorOutsideTheDigitsIsAFault) {
  struct Case {
    const char* what;
    std::string_view format;
  };
  // The accepted range is -d < k < d + 2. With d = 2 and k = -2 no significant digit would be
  // left, and with d = 0 and k = 2 the number of digits after the point, d - k + 1, would be -1.
  const Case cases[] = {
      {"k = d + 2", "(2p e11.0)"},
      {"k = -d", "(-2p e11.2)"},
      {"k = 0 with no digits", "(e11.0)"},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(write(c.format, {1.0f}), std::logic_error) << c.what;
  }
}

TEST(GeneralEditing, FixedByMagnitudeOtherwiseExponent) {
  check_edits({
      {"1.0", "(g10.5)", 1.0f, "1.0000    "},
      {"12.5: two integer digits", "(g10.5)", 12.5f, "12.500    "},
      {"0.05 is below 0.1", "(g10.5)", 0.05f, ".50000E-01"},
      {"zero takes the exponent form", "(g10.5)", 0.0f, ".00000E+00"},
      {"-2.0 overflows the F6.4 part", "(g10.5)", -2.0f, "******    "},
      {"-2.0 in a wider field", "(g12.5)", -2.0f, " -2.0000    "},
      {"0.1 is the lower bound", "(g10.5)", 0.1f, ".10000    "},
      {"0.5 below one: e = 0", "(g10.5)", 0.5f, ".50000    "},
      {"room for the 0 in the F part", "(g11.5)", 0.5f, "0.50000    "},
      // 0.0999999940: 8 digits 0.099999994, below 0.1, then rounded to 5 digits in the E form
      {"just below 0.1", "(g10.5)", 0.099999994f, ".10000E+00"},
      {"10^d is the upper bound", "(g10.5)", 100000.0f, ".10000E+06"},
      // 99999.9921875: 8 digits 99999.992, below 10^5, so F6.0 of it, which rounds to 100000.
      {"below 10^d, rounding past it", "(g10.5)", 99999.99f, "******    "},
      {"the scale factor applies to the exponent form", "(1p g11.3)", 0.05f, "  5.000E-02"},
      {"the scale factor leaves the fixed form alone", "(1p g11.3)", 5.0f, "   5.00    "},
  });
}

// A field wider than the string is padded on the left, and a narrower one keeps the start of the
// string. Without a width the field is as long as the string, so an empty one adds nothing and the
// blank in the last case comes from 1X.
TEST(CharacterEditing, LeftmostCharactersOrRightJustified) {
  check_edits({
      {"six characters in A6", "(a6)", "MESHIN"sv, "MESHIN"},
      {"four characters in A6", "(a6)", "VAPX"sv, "  VAPX"},
      {"longer than the field: the leftmost", "(a3)", "MESHIN"sv, "MES"},
      {"A without width: the string's length", "(a)", "VAPX"sv, "VAPX"},
      {"A without width, empty string", "(1x, a)", ""sv, " "},
  });
}

// Values are not converted to suit a descriptor: the integer 1 given to F10.5 throws and does not
// print as 1.00000.
TEST(ValueTypes, AValueThatDoesNotFitItsDescriptorIsAFault) {
  struct Case {
    const char* what;
    std::string_view format;
    Value value;
  };
  const Case cases[] = {
      {"real for I", "(i3)", 1.0f},      {"string for I", "(i3)", "ab"sv},   {"integer for F", "(f10.5)", 1},
      {"integer for E", "(e11.2)", 1},   {"string for G", "(g10.5)", "x"sv}, {"integer for A", "(a6)", 3},
      {"real for A", "(a6)", 1.0f},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(write(c.format, {c.value}), std::logic_error) << c.what;
  }
}

// The Format constructor does the refusing, before there is a statement or a record. Counts stop
// short of 1000, while 999 is accepted in other tests here as a count and as a width. G4.1 is
// refused because the four trailing blanks would use up the whole field.
TEST(Parsing, MalformedTextsAreRefused) {
  struct Case {
    const char* what;
    std::string_view text;
  };
  const Case cases[] = {
      {"empty text", ""},
      {"no parentheses", "1x, i3"},
      {"no final parenthesis", "(1x, i3"},
      {"text after the final parenthesis", "(1x, i3) i3"},
      {"an extra parenthesis", "(1x, i3))"},
      {"two commas", "(1x,, i3)"},
      {"a leading comma", "(, 1x)"},
      {"a trailing comma", "(1x,)"},
      {"a comma after a slash before the end", "(1x/,)"},
      {"no comma between descriptors", "(1x i3)"},
      {"no comma after a string", "(1x, 'a' i3)"},
      {"X without a count", "(x)"},
      {"0X", "(0x)"},
      {"repeat count 0", "(0i3)"},
      {"group repeat count 0", "(0(1x))"},
      {"width 0", "(i0)"},
      {"F without digits", "(f10)"},
      {"F without digits after the point", "(f10.)"},
      {"E without width", "(e.2)"},
      {"G narrower than its 4 blanks", "(g4.1)"},
      {"an unknown letter", "(q5)"},
      {"a double-quoted string", "(\"ab\")"},
      {"an open string", "(1x, 'abc)"},
      {"an open group", "(2(1x)"},
      {"an empty group", "(1x, ())"},
      {"a number too large", "(1000x)"},
      {"P without a scale factor", "(p, f5.2)"},
      {"a signed number that is no scale factor", "(-3x)"},
      {"only F, E or G directly after P", "(1p2x)"},
      {"a repeat count before a slash", "(1x, 2/)"},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(fc::Format{c.text}, std::invalid_argument) << c.what << ": " << c.text;
  }
}

TEST(Parsing, GroupsNestSixteenDeep) {
  // The parentheses of the format itself do not count towards the depth: depth 16 gives seventeen
  // opening ones in all, and one more group is refused.
  auto nested = [](int depth) { return "(" + std::string(depth, '(') + "i3" + std::string(depth + 1, ')'); };
  EXPECT_EQ(write(nested(16), {5}), (Records{"  5"}));
  EXPECT_THROW(fc::Format{nested(17)}, std::invalid_argument);
}

TEST(Parsing, SpellingsThatMeanTheSame) {
  struct Case {
    const char* what;
    std::string_view text;
    std::vector<Value> values;
    Records records;
  };
  // Blanks outside strings vanish even within a number, so 1 0 . 2 is read as 10.2. A slash ends a
  // record whether or not commas surround it, hence three slashes give four records. 1P acts on
  // the descriptors after it: F6.2 before it prints 0.50 unscaled, and E10.2 after it prints
  // 5.00E-01.
  const Case cases[] = {
      {"upper case letters", "(1X, I3, F6.2, 1P, E10.2, A2)", {7, 0.5f, 0.5f, "ab"sv},
       {"   7  0.50  5.00E-01ab"}},
      {"lower case letters", "(1x, i3, f6.2, 1p, e10.2, a2)", {7, 0.5f, 0.5f, "ab"sv},
       {"   7  0.50  5.00E-01ab"}},
      {"blanks anywhere outside strings", " ( 1 x , i 3 , 1 p e 1 0 . 2 ) ", {7, 0.5f}, {"   7  5.00E-01"}},
      {"slash with and without commas", "(1x,/,1x/1x, /2x)", {}, {" ", " ", " ", "  "}},
      {"a slash right after the open parenthesis", "(/1x)", {}, {"", " "}},
      {"a slash right before the final parenthesis", "(1x/)", {}, {" ", ""}},
      {"two quotes inside a string stand for one", "(1x, 'it''s', '''')", {}, {" it's'"}},
      {"blanks inside a string are kept", "('  a  b  ')", {}, {"  a  b  "}},
      {"an empty string", "(1x, '', 'a')", {}, {" a"}},
      {"a negative scale factor directly before a descriptor", "(-1pe11.3)", {123.456f}, {"  0.012E+04"}},
      {"a plus sign on a scale factor", "(+1p, e11.2)", {123.456f}, {"   1.23E+02"}},
      {"an empty list writes one empty record", "()", {}, {""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(write(c.text, c.values), c.records) << c.what << ": " << c.text;
  }
}

TEST(Processing, RepeatCountsGroupsAndListExhaustion) {
  struct Case {
    const char* what;
    std::string_view text;
    std::vector<Value> values;
    Records records;
  };
  // When the values run out, control goes on through blanks, strings and slashes and stops at the
  // next data descriptor. In "(1x, i1, ' a', 2x, i1, ' b')" with one value the string a and the
  // two blanks are still written, but b is not. Unused repeats leave no padding.
  const Case cases[] = {
      {"a repeat count before a data descriptor", "(3i2)", {1, 2, 3}, {" 1 2 3"}},
      {"a repeat count before a group", "(2(1x, i1, 'a'))", {1, 2}, {" 1a 2a"}},
      {"nested groups", "(2(i1, 2(i1)), 'e')", {1, 2, 3, 4, 5, 6}, {"123456e"}},
      {"the list ends: control stops at the next data descriptor", "(1x, i3, 2f12.6)", {1, 3.40262f},
       {"   1    3.402620"}},
      {"the list ends: literals and blanks before the next data descriptor are written",
       "(1x, i1, ' a', 2x, i1, ' b')", {1}, {" 1 a  "}},
      {"the list ends inside a repeated descriptor", "(1x, 15i3)", {1, 2}, {"   1  2"}},
      {"the list ends: a slash before the next data descriptor ends a record", "(1x, i1 / 1x, i1)", {1},
       {" 1", " "}},
      {"the list ends at the final parenthesis", "(1x, i1, ' end')", {1}, {" 1 end"}},
      {"an empty list stops at the first data descriptor", "(1x, 'a' / 1x, 'b', i3, 'c')", {}, {" a", " b"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(write(c.text, c.values), c.records) << c.what << ": " << c.text;
  }
}

TEST(Processing, Reversion) {
  struct Case {
    const char* what;
    std::string_view text;
    std::vector<Value> values;
    Records records;
  };
  // If values remain at the final parenthesis, the record ends and control goes back to the last
  // group at the top level, or to the start if there is none. In "(1x, 'h' / 2(1x, i2))" the
  // values 1 and 2 fill the second record, 3 and 4 the third, and 5 the fourth, which ends with
  // the blank of the second 1X before control stops at I2. The heading is not repeated. Reversion
  // does not reset the scale factor, so a P at the end of the format affects descriptors at its
  // start.
  const Case cases[] = {
      {"without an inner group the whole format is used again", "(1x, i2)", {1, 2, 3}, {"  1", "  2", "  3"}},
      {"the group at the last top-level parenthesis, with its repeat count", "(1x, 'h' / 2(1x, i2))",
       {1, 2, 3, 4, 5}, {" h", "  1  2", "  3  4", "  5 "}},
      {"the last top-level group, not the innermost one, and what follows it", "(1x, i1, (1x, 2(i1)), 'z')",
       {1, 2, 3, 4, 5, 6}, {" 1 23z", " 45z", " 6"}},
      {"the last top-level group even when an earlier one is nested deeper",
       "(1x, (i1, (i1)), (1x, i1))", {1, 2, 3, 4, 5}, {" 12 3", " 4", " 5"}},
      {"the scale factor stays in force, also before the P that set it", "(f8.2, 1p)", {1.0f, 1.0f, 2.0f},
       {"    1.00", "   10.00", "   20.00"}},
      {"the scale factor stays in force through a reverted group", "(1x, 2p, (f8.2))", {1.5f, 2.25f},
       {"   150.00", "  225.00"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(write(c.text, c.values), c.records) << c.what << ": " << c.text;
  }
}

TEST(Processing, EveryStatementStartsWithScaleFactorZero) {
  // The scale factor belongs to the statement and not to the parsed format. The first statement
  // ends with 1P in force, yet the second one, on the same object, prints 1.00 again.
  fc::Format format("(f8.2, 1p)");
  EXPECT_EQ(write(format, {1.0f, 1.0f}), (Records{"    1.00", "   10.00"}));
  EXPECT_EQ(write(format, {1.0f}), (Records{"    1.00"}));
}

TEST(Processing, FormatsThatCannotTakeTheValuesAreFaults) {
  struct Case {
    const char* what;
    std::string_view text;
    std::vector<Value> values;
  };
  // Reversion must meet a data descriptor, or it would go round forever without using up the
  // value. In the second case I3 takes 1, and the group that control returns to for 2 holds
  // nothing but a blank.
  const Case cases[] = {
      {"no data descriptor at all", "(1x, 'a')", {1}},
      {"no data descriptor in the part that reversion repeats", "(i3, (1x))", {1, 2}},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(write(c.text, c.values), std::logic_error) << c.what;
  }
}

TEST(Processing, AStatementEndsOnce) {
  fc::Format format("(1x, i3)");
  Collect sink;
  fc::WriteStatement st(format, sink);
  st.put(1);
  st.finish();
  // A call after finish must throw and must also leave the records as they are, which the last
  // check confirms.
  EXPECT_THROW(st.put(2), std::logic_error);
  EXPECT_THROW(st.finish(), std::logic_error);
  EXPECT_EQ(sink.records, (Records{"   1"}));
}

TEST(Processing, ARunawayRecordIsAFault) {
  // The string has its own variable because the Value holds a view of it. The first format asks
  // for 999 times 999 blanks without any value, so the limit has to hold for repeated groups as
  // well as for long strings; a record of 999 characters passes in the exponent tests.
  const std::string long_string(5000, 'a');
  EXPECT_THROW(write("(999(999x))", {}), std::length_error);
  EXPECT_THROW(write("(a)", {std::string_view(long_string)}), std::length_error);
}

TEST(Processing, AFiftyRowTableInOneStatement) {
  fc::Format format("(1x, 'table' / (1x, i3, f10.5))");
  std::vector<Value> values;
  Records expected{" table"};
  // The expected rows come from integer arithmetic, independent of the float editing under test.
  // For i = 7 the quotient 1 and the remainder 3 give 1.75000, and padding to widths 3 and 10
  // gives "   7   1.75000". Reversion to the inner group supplies the fifty rows, so the heading
  // appears once.
  for (std::int32_t i = 1; i <= 50; ++i) {
    values.emplace_back(i);
    values.emplace_back(static_cast<float>(i) / 4.0f);
    // i/4 has the decimals .00, .25, .50 or .75 exactly.
    const char* decimals[] = {"00000", "25000", "50000", "75000"};
    std::string n = std::to_string(i);
    std::string field = std::to_string(i / 4);
    field += '.';
    field += decimals[i % 4];
    std::string row(1, ' ');
    row += sp(3 - static_cast<int>(n.size()));
    row += n;
    row += sp(10 - static_cast<int>(field.size()));
    row += field;
    expected.push_back(row);
  }
  EXPECT_EQ(write(format, values), expected);
}

// The error report: a record holding one blank, then the routine name in A6 and the number in I5.
TEST(SuiteFormats, ErrorReport) {
  constexpr std::string_view errmsg =
      "(1x/' Error  in  routine ', a6, ', error ',                        'number ', i5)";
  struct Case {
    std::string_view name;
    std::int32_t number;
    std::string report;
  };
  const Case cases[] = {
      {"MESHIN", 3, " Error  in  routine MESHIN, error number     3"},
      {"VAPX", 0, " Error  in  routine   VAPX, error number     0"},
      {"MESHIN", 12345, " Error  in  routine MESHIN, error number 12345"},
      {"VAPX", 123456, " Error  in  routine   VAPX, error number *****"},
  };
  // One parsed format serves all the cases, so a report must leave nothing behind in it that could
  // alter the next.
  fc::Format format(errmsg);
  for (const Case& c : cases) {
    EXPECT_EQ(write(format, {c.name, c.number}), (Records{" ", c.report})) << c.name << " " << c.number;
  }
}

struct SuiteCase {
  const char* what;
  std::string_view text;
  std::vector<Value> values;
  Records records;
};

void check_suite(const std::vector<SuiteCase>& cases) {
  for (const SuiteCase& c : cases) {
    // EXPECT and not ASSERT, so a mismatch does not stop the cases after it.
    EXPECT_EQ(write(c.text, c.values), c.records) << c.what;
  }
}

// These rows follow the group that closes the three solution formats below: number, two
// coordinates, three blanks and the potential. A change to that group in one solver's format needs
// rows of its own.
const std::string node_row_1 = "   1     0.00000   0.00000      0.50000";
const std::string node_row_2 = "   2     1.00000  -1.25000      0.25000";

TEST(SuiteFormats, FirstOrderSolver) {
  constexpr std::string_view solout =
      "(1x // 12x, 'Final solution' / 3x, 'i', 8x,                        'x', 9x, 'y', 7x, 'potential' // "
      "(1x, i3, 2x,                     f10.5, F10.5, 3X, f10.5))";
  // Two slashes in a row leave an empty record between them, while the 1X before the first slash
  // gives a record with one blank. The same pair after the column titles accounts for the empty
  // string at the end.
  const Records solution_heading{" ", "", sp(12) + "Final solution",
                                 sp(3) + "i" + sp(8) + "x" + sp(9) + "y" + sp(7) + "potential", ""};
  Records solution = solution_heading;
  solution.push_back(node_row_1);
  solution.push_back(node_row_2);
  // Without values control still enters the group, writes its 1X and stops at I3, so the table
  // ends with a record of one blank.
  Records no_nodes = solution_heading;
  no_nodes.push_back(" ");
  check_suite({
      {"node-list heading",
       "(1x // 8x, 'Input node list' / 3x, 'n', 8x, 'x',                   11x, 'y' / 1x)",
       {},
       {" ", "", sp(8) + "Input node list", sp(3) + "n" + sp(8) + "x" + sp(11) + "y", " "}},
      {"node echo", "(1x, i3, 2(2x, f10.5))", {1, 0.0f, 0.0f}, {"   1     0.00000     0.00000"}},
      {"node echo, negative and four-digit", "(1x, i3, 2(2x, f10.5))", {12, -1.25f, 1000.5f},
       {"  12    -1.25000  1000.50000"}},
      {"element-list heading",
       "(1x // 6x, 'Input element list' / 3x, 'i', 5x,                     'j', 5x, 'k', 6x, 'Source' / 1x)",
       {},
       {" ", "", sp(6) + "Input element list", sp(3) + "i" + sp(5) + "j" + sp(5) + "k" + sp(6) + "Source", " "}},
      {"element echo", "(1x, i3, 2i6, 2x, g10.5)", {1, 2, 3, 1.0f}, {"   1     2     3  1.0000    "}},
      {"element echo, source 0", "(1x, i3, 2i6, 2x, g10.5)", {1, 2, 3, 0.0f}, {"   1     2     3  .00000E+00"}},
      {"element echo, negative source", "(1x, i3, 2i6, 2x, g10.5)", {4, 5, 6, -1.0f},
       {"   4     5     6  ******    "}},
      {"fixed-potential heading",
       "(1x // 5x, 'Input fixed potentials' / 6x,                          'node', 12x, 'value' / 1x)",
       {},
       {" ", "", sp(5) + "Input fixed potentials", sp(6) + "node" + sp(12) + "value", " "}},
      {"fixed-potential echo", "(6x, i3, 9x, f10.5)", {2, 0.0f}, {sp(6) + "  2" + sp(9) + "   0.00000"}},
      {"solution table, two nodes by reversion", solout, {1, 0.0f, 0.0f, 0.5f, 2, 1.0f, -1.25f, 0.25f}, solution},
      {"solution table without nodes: the heading and the group's 1x", solout, {}, no_nodes},
  });
}

TEST(SuiteFormats, HighOrderSolver) {
  constexpr std::string_view solout =
      "(1x /// 12x, 'Final solution' // '   i', 8x, 'x',                  9x, 'y', 7x, 'Potential' // "
      "(1x, i3, 2x, f10.5,                   F10.5, 3x, f10.5))";
  // Three slashes leave two empty records, one more than in the first-order heading. The tables
  // are built from the same two node rows, so the formats may differ in their headings but not in
  // their rows.
  const Records solution_heading{" ", "", "", sp(12) + "Final solution", "",
                                 "   i" + sp(8) + "x" + sp(9) + "y" + sp(7) + "Potential", ""};
  Records solution = solution_heading;
  solution.push_back(node_row_1);
  solution.push_back(node_row_2);
  Records no_nodes = solution_heading;
  no_nodes.push_back(" ");
  check_suite({
      {"node-list heading",
       "(1x // 8x, 'Input node list' // 2x, 'Node', 6x, 'x',               11x, 'y' / 1x)",
       {},
       {" ", "", sp(8) + "Input node list", "", sp(2) + "Node" + sp(6) + "x" + sp(11) + "y", " "}},
      {"element-list heading",
       "(1x // 9x, 'Input element list' //                          '  No   Nodes  Source', "
       "'  Element node numbers' / 1x)",
       {},
       {" ", "", sp(9) + "Input element list", "", "  No   Nodes  Source  Element node numbers", " "}},
      {"element echo, three nodes", "(1x, i3, 2x, i4, f10.5, 1x, 15i3)", {1, 3, 1.0f, 1, 2, 3},
       {"   1     3   1.00000   1  2  3"}},
      {"element echo, fifteen nodes", "(1x, i3, 2x, i4, f10.5, 1x, 15i3)",
       {2, 15, -0.5f, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
       {"   2    15  -0.50000   1  2  3  4  5  6  7  8  9 10 11 12 13 14 15"}},
      {"fixed-potential heading",
       "(1x // 4x, 'Input fixed potentials' // 6x,                         'Node', 12x, 'Value' / 1x)",
       {},
       {" ", "", sp(4) + "Input fixed potentials", "", sp(6) + "Node" + sp(12) + "Value", " "}},
      {"solution table, two nodes by reversion", solout, {1, 0.0f, 0.0f, 0.5f, 2, 1.0f, -1.25f, 0.25f}, solution},
      {"solution table without nodes", solout, {}, no_nodes},
  });
}

TEST(SuiteFormats, NonlinearSolver) {
  // 0P is there for reversion: this format has no inner group, so a second row in the same
  // statement would start with 1P still in force and print the F fields ten times too large. A
  // single row has six values, one for I3, two for F8.3 and three for E11.2, and the last two E
  // fields stay unwritten.
  constexpr std::string_view row = "(1x, i3, 2x, 0p2f8.3, 1p5e11.2)";
  constexpr std::string_view solout =
      "(1x //// 12x, 'Final solution' // 3x, 'i', 8x,                     'x', 9x, 'y', 7x, 'potential' // "
      "(1x, i3, 2x,                     f10.5, F10.5, 3X, f10.5))";
  // Four slashes after the 1X give three empty records before the title.
  const Records solution_heading{" ", "", "", "", sp(12) + "Final solution", "",
                                 sp(3) + "i" + sp(8) + "x" + sp(9) + "y" + sp(7) + "potential", ""};
  Records solution = solution_heading;
  solution.push_back(node_row_1);
  solution.push_back(node_row_2);
  check_suite({
      {"node-list heading",
       "(1x // 8x, 'Input node list' // 3x, 'n', 8x, 'x',                  11x, 'y' / 1x)",
       {},
       {" ", "", sp(8) + "Input node list", "", sp(3) + "n" + sp(8) + "x" + sp(11) + "y", " "}},
      {"element-list heading",
       "(1x // 6x, 'Input element list' // 3x, 'i', 5x,                    'j', 5x, 'k', 6x, 'Source', 3x, "
       "'Material' / 1x)",
       {},
       {" ", "", sp(6) + "Input element list", "",
        sp(3) + "i" + sp(5) + "j" + sp(5) + "k" + sp(6) + "Source" + sp(3) + "Material", " "}},
      {"element echo", "(1x, i3, 2i6, 2x, f10.5, i7)", {1, 2, 3, 1.0f, 1}, {"   1     2     3     1.00000      1"}},
      {"fixed-potential heading",
       "(1x // 4x, 'Input fixed potentials' // 6x,                         'node', 12x, 'value' / 1x)",
       {},
       {" ", "", sp(4) + "Input fixed potentials", "", sp(6) + "node" + sp(12) + "value", " "}},
      {"iteration heading",
       "(1x/ 16x, 'Newton iteration' // 1x, 'newt', 4x,              'B max', 3x, 'dampg', 3x, 'stepnorm', 4x, "
       "'potnorm',              4x,' convgc')",
       {},
       {" ", sp(16) + "Newton iteration", "",
        " newt" + sp(4) + "B max" + sp(3) + "dampg" + sp(3) + "stepnorm" + sp(4) + "potnorm" + sp(4) + " convgc"}},
      {"iteration row: six items stop at the fourth E field", row, {1, 0.0f, 0.5f, 1.0e-35f, 1.0e-35f, 1.0f},
       {"   1     0.000   0.500   1.00E-35   1.00E-35   1.00E+00"}},
      // 1.2345000505: 8 digits 1.2345001, F8.3 rounds 1234|5 up
      {"iteration row with rounding in every field", row, {3, 1.2345f, 0.944f, 0.0123f, 2.5f, 1.0f / 3.0f},
       {"   3     1.235   0.944   1.23E-02   2.50E+00   3.33E-01"}},
      {"solution table", solout, {1, 0.0f, 0.0f, 0.5f, 2, 1.0f, -1.25f, 0.25f}, solution},
  });
}

TEST(SuiteFormats, OneDimensionalAndStripPrograms) {
  // The density and total lines share one format. With two values the second F12.6 writes nothing,
  // not even blanks, so the total line is twelve characters shorter. The count 101 fills I3
  // completely, and the blank before it comes from 1X.
  check_suite({
      // 0.648054004: 8 digits 0.64805400
      {"comparison line", "(1x, i3, 4f12.6)", {1, 0.0f, 0.625f, 0.648054f, -3.56f},
       {"   1    0.000000    0.625000    0.648054   -3.560000"}},
      {"comparison line, three-digit count", "(1x, i3, 4f12.6)", {101, 1.0f, 1.0f, 1.0f, 0.0f},
       {" 101    1.000000    1.000000    1.000000    0.000000"}},
      // 3.40262008: 8 digits 3.4026201
      {"density line", "(1x, i3, 2f12.6)", {2, 1.0f, 3.40262f}, {"   2    1.000000    3.402620"}},
      {"total line: two items write only the count and one real", "(1x, i3, 2f12.6)", {1, 3.40262f},
       {"   1    3.402620"}},
      {"total line without segments", "(1x, i3, 2f12.6)", {0, 0.0f}, {"   0    0.000000"}},
  });
}

}  // namespace
