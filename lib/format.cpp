#include "format.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "decimal.h"
#include "edit.h"
#include "fatal.h"

namespace fc {

// ---------------------------------------------------------------------------------------------------------
// Parsing a format text

namespace {

// Counts, widths, digits and scale factors of a format text; larger values are no format of this suite.
constexpr std::int32_t max_number = 999;

char upper(int c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); }

bool is_digit(int c) { return c >= '0' && c <= '9'; }

}  // namespace

class Format::Parser {
 public:
  Parser(Format& format, std::string_view text) : format_(format), text_(text) {}

  // The whole text: one parenthesised list and nothing after it but blanks.
  void parse() {
    if (peek() != '(') malformed("a format text begins with '('");
    ++pos_;
    list(0);
    if (peek() != end) malformed("nothing may follow the final ')'");
    format_.reversion_ = last_top_group_;
    for (std::size_t i = 0; i < format_.items_.size(); ++i) {
      if (is_data(format_.items_[i].kind)) {
        format_.has_data_ = true;
        if (i >= format_.reversion_) format_.reversion_has_data_ = true;
      }
    }
  }

 private:
  static constexpr int end = -1;

  static bool is_data(Kind k) {
    return k == Kind::integer || k == Kind::fixed || k == Kind::exponent || k == Kind::general ||
           k == Kind::chars;
  }

  [[noreturn]] void malformed(std::string_view what) const {
    fail_internal(std::invalid_argument("format text \"" + std::string(text_) + "\", column " +
                                        std::to_string(pos_ + 1) + ": " + std::string(what)));
  }

  // The next character that is not a blank, or end; pos_ is left on it.
  int peek() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
    return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : end;
  }

  // The items of a list whose '(' has been taken, up to and including its ')'.  Commas separate the
  // items; a slash is an item that needs no comma on either side.
  void list(int depth) {
    if (peek() == ')') {
      if (depth > 0) malformed("a group holds at least one descriptor");
      ++pos_;
      return;
    }
    for (;;) {
      int c = peek();
      if (c == end) malformed("the text ends before its final ')'");
      if (c == '/') {
        ++pos_;
        push(Kind::slash, 1, 0, 0);
        c = peek();
        if (c == ')') {
          ++pos_;
          return;
        }
        if (c == ',') {
          ++pos_;
          if (peek() == ')' || peek() == ',') malformed("a descriptor must follow ','");
        }
        continue;
      }
      if (c == ',' || c == ')') malformed("a descriptor is missing here");
      item(depth);
      c = peek();
      if (c == ',') {
        ++pos_;
        if (peek() == ')' || peek() == ',') malformed("a descriptor must follow ','");
      } else if (c == ')') {
        ++pos_;
        return;
      } else if (c != '/') {
        malformed(c == end ? "the text ends before its final ')'" : "',' expected between descriptors");
      }
    }
  }

  // One item that is not a slash: a quoted string, a group, a data descriptor, nX or kP, each with the
  // counts that may stand before it.
  void item(int depth) {
    int c = peek();
    if (c == '\'') {
      literal();
    } else if (c == '+' || c == '-') {
      ++pos_;
      std::int32_t k = number(0);
      if (upper(peek()) != 'P') malformed("a signed number is a scale factor and needs 'P'");
      ++pos_;
      scale(c == '-' ? -k : k);
    } else if (is_digit(c)) {
      std::int32_t n = number(0);
      switch (upper(peek())) {
        case 'X':
          ++pos_;
          if (n < 1) malformed("nX needs n of at least 1");
          push(Kind::blanks, 1, n, 0);
          break;
        case 'P':
          ++pos_;
          scale(n);
          break;
        case '(':
          ++pos_;
          if (n < 1) malformed("a repeat count is at least 1");
          group(n, depth);
          break;
        default:
          if (n < 1) malformed("a repeat count is at least 1");
          data(n);
      }
    } else if (c == '(') {
      ++pos_;
      group(1, depth);
    } else {
      data(1);
    }
  }

  // kP, and the F, E or G descriptor that may follow it without a comma (1p5e11.2, 0p2f8.3).
  void scale(std::int32_t k) {
    push(Kind::scale, 1, k, 0);
    int c = peek();
    if (is_digit(c)) {
      std::int32_t n = number(1);
      c = upper(peek());
      if (c != 'F' && c != 'E' && c != 'G') malformed("only F, E or G may follow kP without a comma");
      data(n);
    } else if (upper(c) == 'F' || upper(c) == 'E' || upper(c) == 'G') {
      data(1);
    }
  }

  void group(std::int32_t repeat, int depth) {
    if (depth + 1 > max_depth) malformed("groups nested too deeply");
    std::size_t open = format_.items_.size();
    if (depth == 0) last_top_group_ = open;
    push(Kind::open, repeat, 0, 0);
    list(depth + 1);
    push(Kind::close, 1, 0, 0);
  }

  // Iw, Fw.d, Ew.d, Gw.d, Aw or A, repeated.
  void data(std::int32_t repeat) {
    char letter = upper(peek());
    if (letter != 'I' && letter != 'F' && letter != 'E' && letter != 'G' && letter != 'A') {
      malformed("unknown descriptor");
    }
    ++pos_;
    if (letter == 'A') {
      push(Kind::chars, repeat, is_digit(peek()) ? number(1) : -1, 0);
      return;
    }
    std::int32_t w = number(1);
    if (letter == 'I') {
      push(Kind::integer, repeat, w, 0);
      return;
    }
    if (peek() != '.') malformed("Fw.d, Ew.d and Gw.d need '.' and the number of digits");
    ++pos_;
    std::int32_t d = number(0);
    // The fixed part of G is w - 4 positions wide, followed by 4 blanks.
    if (letter == 'G' && w < 5) malformed("Gw.d needs w of at least 5");
    push(letter == 'F' ? Kind::fixed : letter == 'E' ? Kind::exponent : Kind::general, repeat, w, d);
  }

  // 'text', two quotes inside standing for one; blanks inside are kept.
  void literal() {
    std::size_t start = format_.literals_.size();
    ++pos_;
    for (;;) {
      if (pos_ >= text_.size()) malformed("a quoted string is not closed");
      char ch = text_[pos_++];
      if (ch == '\'') {
        if (pos_ < text_.size() && text_[pos_] == '\'') {
          ++pos_;
        } else {
          break;
        }
      }
      format_.literals_ += ch;
    }
    push(Kind::literal, 1, static_cast<std::int32_t>(start),
         static_cast<std::int32_t>(format_.literals_.size() - start));
  }

  // Unsigned decimal digits (blanks between them ignored), from min to max_number.
  std::int32_t number(std::int32_t min) {
    if (!is_digit(peek())) malformed("a number is missing here");
    std::int32_t n = 0;
    while (is_digit(peek())) {
      n = n * 10 + (text_[pos_++] - '0');
      if (n > max_number) malformed("a number in a format text is at most 999");
    }
    if (n < min) malformed("this number must be at least " + std::to_string(min));
    return n;
  }

  void push(Kind kind, std::int32_t repeat, std::int32_t a, std::int32_t b) {
    format_.items_.push_back(Item{kind, repeat, a, b});
  }

  Format& format_;
  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t last_top_group_ = 0;
};

Format::Format(std::string_view text) : text_(text) { Parser(*this, text).parse(); }

// ---------------------------------------------------------------------------------------------------------
// Editing of values

namespace edit {

namespace {

constexpr std::uint32_t unit_before_first = 100'000'000;  // 10^8: one unit of the place before d1
constexpr std::array<std::uint32_t, 9> powers_of_ten = {1, 10, 100, 1'000, 10'000, 100'000, 1'000'000, 10'000'000,
                                                        unit_before_first};

// 10^n for 0 <= n <= 18.
std::uint64_t ten_to(std::int32_t n) {
  static constexpr std::array<std::uint64_t, 19> powers = [] {
    std::array<std::uint64_t, 19> p{};
    p[0] = 1;
    for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
    return p;
  }();
  return powers[static_cast<std::size_t>(n)];
}

// n blanks from out.  Fields and their pads are short: stores of 8 and 4 blanks, the last ones overlapping,
// instead of a call of the library's fill for every one.
void blanks(char* out, std::int32_t n) {
  static constexpr char eight[] = "        ";
  for (; n >= 8; n -= 8, out += 8) std::memcpy(out, eight, 8);
  if (n >= 4) {
    std::memcpy(out, eight, 4);
    std::memcpy(out + n - 4, eight, 4);
  } else if (n > 0) {
    out[0] = ' ';
    out[n / 2] = ' ';
    out[n - 1] = ' ';
  }
}

constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The last n decimal digits of v written to the n positions before end; returns where they begin.
template <class Unsigned>
char* digits_before(char* end, Unsigned& v, std::int32_t n) {
  for (; n >= 2; n -= 2, v /= 100) {
    end -= 2;
    std::memcpy(end, digit_pairs + 2 * (v % 100), 2);
  }
  if (n == 1) {
    *--end = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  return end;
}

// The digits of a form as characters, for the editing.
class DigitText {
 public:
  explicit DigitText(const Decimal& f) {
    std::uint32_t rest = f.digits;
    for (std::size_t i = text_.size(); i > 0; i -= 2, rest /= 100) {
      text_[i - 2] = digit_pairs[2 * (rest % 100)];
      text_[i - 1] = digit_pairs[2 * (rest % 100) + 1];
    }
  }
  // Significant digit i (from 0); positions before the first and beyond the 8th are 0.
  char at(std::int32_t i) const { return i >= 0 && i < 8 ? text_[static_cast<std::size_t>(i)] : '0'; }

 private:
  std::array<char, 8> text_{};
};

// The digits rounded up to the multiple of unit at or above them; a carry out of the first digit makes the
// form 0.1 × 10^(exponent + 1).
void carry_up(Decimal& f, std::uint32_t unit) {
  f.digits = (f.digits / unit + 1) * unit;
  if (f.digits == unit_before_first) {
    f.digits = unit_before_first / 10;
    ++f.exponent;
  }
}

// The form rounded, halves away from zero, to its first n significant digits.  n = 0 rounds to a unit
// of the place before the first digit, n < 0 to a place further left, where the value is below half a unit.
Decimal rounded(Decimal f, std::int32_t n) {
  if (f.zero || n >= 8) return f;
  if (n < 0) return Decimal{};
  const std::uint32_t unit = powers_of_ten[static_cast<std::size_t>(8 - n)];
  if (n == 0 && f.digits < unit / 2) return Decimal{};
  // Digit n and those after it are at least half a unit of digit n - 1 exactly when digit n is 5 or more.
  if (f.digits % unit >= unit / 2) {
    carry_up(f, unit);
  } else {
    f.digits -= f.digits % unit;
  }
  return f;
}

void fill(char* out, std::int32_t n, char c) { std::fill(out, out + n, c); }

}  // namespace

// The exact decimal expansion of the value, rounded to 8 significant digits, halves away from zero.  Only
// the 9th digit decides: the rest is at least half a unit of the 8th exactly when it is 5 or more.
Decimal decimal_form(float v) {
  Decimal f;
  if (v == 0.0f) return f;
  f.zero = false;
  f.negative = std::signbit(v);
  const LeadingDigits leading = leading_digits(std::fabs(v));
  f.digits = leading.digits / 10;
  f.exponent = leading.exponent;
  if (leading.digits % 10 >= 5) carry_up(f, 1);
  return f;
}

void exact_edit_fixed(char* out, std::int32_t w, std::int32_t d, std::int32_t k, Decimal f) {
  f.exponent += f.zero ? 0 : k;
  const Decimal r = rounded(f, f.exponent + d);
  const DigitText text(r);
  bool minus = f.negative && !r.zero;
  std::int32_t int_digits = r.zero ? 0 : std::max(r.exponent, 0);
  std::int32_t needed = (minus ? 1 : 0) + int_digits + 1 + d;
  if (needed > w) return fill(out, w, '*');
  bool lead_zero = int_digits == 0 && needed < w;
  std::int32_t pad = w - needed - (lead_zero ? 1 : 0);
  fill(out, pad, ' ');
  char* p = out + pad;
  if (minus) *p++ = '-';
  if (lead_zero) *p++ = '0';
  for (std::int32_t i = 0; i < int_digits; ++i) *p++ = text.at(i);
  *p++ = '.';
  for (std::int32_t j = 0; j < d; ++j) *p++ = text.at(r.exponent + j);
}

// The form scaled to d places and rounded there, halves away from zero, is one integer: the digits of the
// rounded form followed by zeros.  Its last d digits are the places after the point, the rest the integer
// part.  Where that integer or 10^d would not fit 64 bits the definition edits the value.
void edit_fixed(char* out, std::int32_t w, std::int32_t d, std::int32_t k, Decimal f) {
  constexpr std::int32_t most_digits = 18;  // 10^18 < 2^64
  const std::int32_t kept = f.zero ? 0 : f.exponent + k + d;  // significant digits of the rounded form
  if (d > most_digits || kept > most_digits) return exact_edit_fixed(out, w, d, k, f);
  std::uint64_t scaled = 0;
  if (!f.zero && kept >= 8) {
    scaled = f.digits * ten_to(kept - 8);
  } else if (!f.zero && kept >= 0) {
    const std::uint64_t unit = ten_to(8 - kept);
    scaled = f.digits / unit + (f.digits % unit >= unit / 2 ? 1 : 0);
  }
  const bool minus = f.negative && scaled != 0;
  std::int32_t int_digits = 0;
  while (int_digits + d <= most_digits && scaled >= ten_to(int_digits + d)) ++int_digits;
  const std::int32_t needed = (minus ? 1 : 0) + int_digits + 1 + d;
  if (needed > w) return fill(out, w, '*');
  // From the right: the d places, the point, the integer part's digits, then what stands before them.
  char* p = digits_before(out + w, scaled, d);
  *--p = '.';
  p = digits_before(p, scaled, int_digits);
  if (int_digits == 0 && needed < w) *--p = '0';
  if (minus) *--p = '-';
  blanks(out, static_cast<std::int32_t>(p - out));
}

namespace {

// Ew.d with scale factor k (-d < k < d + 2) into w positions.
void edit_exponent(char* out, std::int32_t w, std::int32_t d, std::int32_t k, const Decimal& f) {
  std::int32_t before = k > 0 ? k : 0;
  std::int32_t after = k > 0 ? d - k + 1 : d;
  const Decimal r = rounded(f, k > 0 ? d + 1 : d + k);
  const DigitText text(r);
  std::int32_t exp10 = r.zero ? 0 : r.exponent - k;
  std::int32_t magnitude = std::abs(exp10);
  bool minus = f.negative && !f.zero;
  std::int32_t needed = (minus ? 1 : 0) + before + 1 + after + 4;
  if (needed > w || magnitude > 999) return fill(out, w, '*');
  bool lead_zero = before == 0 && needed < w;
  std::int32_t pad = w - needed - (lead_zero ? 1 : 0);
  fill(out, pad, ' ');
  char* p = out + pad;
  if (minus) *p++ = '-';
  if (lead_zero) *p++ = '0';
  for (std::int32_t i = 0; i < before; ++i) *p++ = text.at(i);
  *p++ = '.';
  // With k <= 0 the mantissa begins with -k zeros: digit places before the first are 0.
  for (std::int32_t j = 0; j < after; ++j) *p++ = text.at(k + j);
  if (magnitude <= 99) {
    *p++ = 'E';
    *p++ = exp10 < 0 ? '-' : '+';
  } else {
    *p++ = exp10 < 0 ? '-' : '+';
    *p++ = static_cast<char>('0' + magnitude / 100);
  }
  *p++ = static_cast<char>('0' + magnitude / 10 % 10);
  *p = static_cast<char>('0' + magnitude % 10);
}

bool exponent_scale_fits(std::int32_t d, std::int32_t k) { return k > -d && k < d + 2; }

}  // namespace

}  // namespace edit

using edit::Decimal;
using edit::decimal_form;
using edit::edit_fixed;
using edit::edit_exponent;
using edit::exponent_scale_fits;
using edit::blanks;
using edit::digits_before;
using edit::fill;
using edit::ten_to;

// ---------------------------------------------------------------------------------------------------------
// Applying a format

WriteStatement::WriteStatement(const Format& format, RecordSink& sink) : format_(format), sink_(sink) {}

namespace {

// Descriptors and parentheses that format control may pass between two values.  Nested repeat counts
// around descriptors that take no value ((999(999(999(/))))) would otherwise run on for billions of steps,
// writing records without end or, with an empty string, nothing at all.  The formats of the suite pass a
// few dozen.
constexpr long max_steps_between_values = 4096;

}  // namespace

// Runs format control through the non-data descriptors to the next data descriptor, which it returns.
// At the final right parenthesis the record is written and control reverts when values remain; without
// values left it stops there (nullptr).
const Format::Item* WriteStatement::next_data(bool values_remain) {
  const Format::Item* const items = format_.items_.data();
  const std::size_t count = format_.items_.size();
  if (repeats_left_ > 0) return &items[pc_];
  // Control's place is kept here and stored when it stops: the characters written on the way could
  // otherwise be any object's, the statement's own included, for the compiler.
  std::size_t pc = pc_;
  for (long steps = 0;; ++steps) {
    if (steps > max_steps_between_values) runaway();
    if (pc == count) {
      if (!values_remain) {
        pc_ = pc;
        return nullptr;
      }
      if (!format_.has_data_) fault("has no data descriptor for a value");
      if (!format_.reversion_has_data_) fault("has no data descriptor in the part repeated for further values");
      end_record();
      pc = format_.reversion_;
      continue;
    }
    const Format::Item& item = items[pc];
    switch (item.kind) {
      case Format::Kind::blanks:
        blanks(room(static_cast<std::size_t>(item.a)), item.a);
        ++pc;
        // Blanks before a value's descriptor (2x, f10.5) are the common way to a value.
        if (pc != count && items[pc].kind >= Format::Kind::integer && items[pc].kind <= Format::Kind::chars) {
          pc_ = pc;
          repeats_left_ = items[pc].repeat;
          return &items[pc];
        }
        break;
      case Format::Kind::slash:
        end_record();
        ++pc;
        break;
      case Format::Kind::literal:
        append(std::string_view(format_.literals_)
                   .substr(static_cast<std::size_t>(item.a), static_cast<std::size_t>(item.b)));
        ++pc;
        break;
      case Format::Kind::scale:
        scale_ = item.a;
        ++pc;
        break;
      case Format::Kind::open:
        loops_[static_cast<std::size_t>(depth_++)] = Loop{pc, item.repeat};
        ++pc;
        break;
      case Format::Kind::close: {
        Loop& loop = loops_[static_cast<std::size_t>(depth_ - 1)];
        if (--loop.remaining > 0) {
          pc = loop.open + 1;
        } else {
          --depth_;
          ++pc;
        }
        break;
      }
      default:
        pc_ = pc;
        repeats_left_ = item.repeat;
        return &item;
    }
  }
}

void WriteStatement::runaway() const {
  fail_internal(std::length_error("format " + format_.text_ + " runs on through more than " +
                                  std::to_string(max_steps_between_values) +
                                  " descriptors without a value (a runaway repeat count)"));
}

void WriteStatement::late(const char* value_kind) const {
  fault(std::string("got ") + value_kind + " value after the end of its write statement");
}

// A repeated descriptor serves its next value where it stands.
const Format::Item& WriteStatement::data_descriptor(const char* value_kind) {
  if (finished_) late(value_kind);
  if (repeats_left_ > 0) return format_.items_[pc_];
  return *next_data(true);
}

void WriteStatement::consume() {
  if (--repeats_left_ == 0) ++pc_;
}

void WriteStatement::end_record() {
  sink_.record(std::string_view(record_.data(), record_size_));
  record_size_ = 0;
}

// n more positions at the end of the record, for the caller to fill.
char* WriteStatement::room(std::size_t n) {
  if (n > record_capacity - record_size_) overlong();
  char* end = record_.data() + record_size_;
  record_size_ += n;
  return end;
}

void WriteStatement::overlong() const {
  fail_internal(std::length_error("format " + format_.text_ + " builds a record longer than " +
                                  std::to_string(record_capacity) + " characters"));
}

void WriteStatement::append(std::string_view text) { std::copy(text.begin(), text.end(), room(text.size())); }

void WriteStatement::fault(const std::string& what) const {
  fail_internal(std::logic_error("format " + format_.text_ + " " + what));
}

void WriteStatement::mismatch(const Format::Item& item, const char* value_kind) const {
  std::string descriptor;
  switch (item.kind) {
    case Format::Kind::integer: descriptor = "I" + std::to_string(item.a); break;
    case Format::Kind::fixed: descriptor = "F"; break;
    case Format::Kind::exponent: descriptor = "E"; break;
    case Format::Kind::general: descriptor = "G"; break;
    default: descriptor = item.a < 0 ? "A" : "A" + std::to_string(item.a);
  }
  if (item.kind == Format::Kind::fixed || item.kind == Format::Kind::exponent || item.kind == Format::Kind::general) {
    descriptor += std::to_string(item.a) + "." + std::to_string(item.b);
  }
  fault(std::string("got ") + value_kind + " value for its descriptor " + descriptor);
}

WriteStatement& WriteStatement::put(std::int32_t v) {
  const Format::Item& item = data_descriptor("an integer");
  if (item.kind != Format::Kind::integer) mismatch(item, "an integer");
  std::int32_t w = item.a;
  char* out = room(static_cast<std::size_t>(w));
  std::uint32_t magnitude = v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
  std::int32_t n = 1;
  while (n < 10 && magnitude >= ten_to(n)) ++n;
  const std::int32_t shown = n + (v < 0 ? 1 : 0);
  if (shown > w) {
    fill(out, w, '*');
  } else {
    char* p = digits_before(out + w, magnitude, n);
    if (v < 0) *--p = '-';
    blanks(out, w - shown);
  }
  consume();
  return *this;
}

WriteStatement& WriteStatement::put(float v) {
  const Format::Item& item = data_descriptor("a real");
  std::int32_t w = item.a;
  std::int32_t d = item.b;
  Decimal f = decimal_form(v);
  switch (item.kind) {
    case Format::Kind::fixed:
      edit_fixed(room(static_cast<std::size_t>(w)), w, d, scale_, f);
      break;
    case Format::Kind::general:
      // 0.1 <= N < 10^d, N the magnitude of the decimal form: fixed point with the digits that d allows
      // after the integer digits of N, then 4 blanks.  The scale factor has no effect on this form.
      if (!f.zero && f.exponent >= 0 && f.exponent <= d) {
        char* out = room(static_cast<std::size_t>(w));
        edit_fixed(out, w - 4, d - f.exponent, 0, f);
        blanks(out + (w - 4), 4);
        break;
      }
      [[fallthrough]];
    case Format::Kind::exponent:
      if (!exponent_scale_fits(d, scale_)) {
        fault("has scale factor " + std::to_string(scale_) + "P, which does not suit the exponent form with " +
              std::to_string(d) + " digits");
      }
      edit_exponent(room(static_cast<std::size_t>(w)), w, d, scale_, f);
      break;
    default:
      mismatch(item, "a real");
  }
  consume();
  return *this;
}

WriteStatement& WriteStatement::put(std::string_view v) {
  const Format::Item& item = data_descriptor("a string");
  if (item.kind != Format::Kind::chars) mismatch(item, "a string");
  if (item.a < 0) {
    append(v);
  } else {
    std::size_t w = static_cast<std::size_t>(item.a);
    char* out = room(w);
    std::size_t shown = std::min(v.size(), w);
    fill(out, static_cast<std::int32_t>(w - shown), ' ');
    std::copy(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(shown), out + (w - shown));
  }
  consume();
  return *this;
}

void WriteStatement::finish() {
  if (finished_) fault("is finished twice in one write statement");
  finished_ = true;
  next_data(false);
  end_record();
}

}  // namespace fc
