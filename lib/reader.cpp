#include "reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <system_error>
#include <type_traits>
#include <utility>

#include <fast_float/fast_float.h>

#include "fault.h"
#include "platform.h"

namespace fc {

std::size_t FdSource::read(char* buf, std::size_t n) {
  const platform::Transfer got = platform::read_some(fd_, buf, n);
  if (got.error != 0) fail(Fatal(FatalKind::input, "read error: " + platform::error_text(got.error)));
  return got.bytes;
}

std::size_t MemorySource::read(char* buf, std::size_t n) {
  std::size_t count = std::min(n, text_.size() - pos_);
  std::copy_n(text_.data() + pos_, count, buf);
  pos_ += count;
  return count;
}

bool BoundedText::add(std::string_view bytes) {
  // A line of longest_line + 1 characters may still be one of longest_line and a CR LF terminator; one of
  // more is too long whatever follows.
  constexpr std::size_t kept = longest_line + 1;
  const bool beyond = bytes.size() > longest_text - text_.size();
  if (beyond) bytes = bytes.substr(0, longest_text - text_.size());
  while (!complete_ && !bytes.empty()) {
    const std::size_t lf = bytes.find('\n');
    const std::size_t length = std::min(lf, bytes.size());
    const std::size_t room = kept - line_length_;
    if (length > room) {
      text_.append(bytes.substr(0, room));
      complete_ = true;
    } else if (lf == std::string_view::npos) {
      text_.append(bytes);
      line_length_ += length;
      bytes = {};
    } else {
      text_.append(bytes.substr(0, lf + 1));
      line_length_ = 0;
      bytes.remove_prefix(lf + 1);
    }
  }
  // A line too long within the text is the reader's to refuse; the text itself too long is the tool's.
  if (beyond && !complete_) complete_ = too_long_ = true;
  return !complete_;
}

namespace {

constexpr char ctrl_z = '\x1A';

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_sign(char c) { return c == '+' || c == '-'; }

// Where the digits that start at text[from] end.
std::size_t digits_end(std::string_view text, std::size_t from) {
  while (from < text.size() && is_digit(text[from])) ++from;
  return from;
}

// One character of an offending text as a diagnostic shows it, safe to print on a terminal.
std::string escaped(char c) {
  switch (c) {
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    case '\n':
      return "\\n";
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    default:
      break;
  }
  auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x20 && byte < 0x7F) return std::string(1, c);
  constexpr char hex[] = "0123456789abcdef";
  return {'\\', 'x', hex[byte >> 4], hex[byte & 0xF]};
}

// The most characters of an offending text that a diagnostic shows.
constexpr std::size_t shown_length = 40;

// The offending text in quotes; a long one is cut, at a whole escape, to about 40 characters.
std::string quoted(std::string_view text) {
  std::string shown = "\"";
  for (char c : text) {
    std::string unit = escaped(c);
    if (shown.size() - 1 + unit.size() > shown_length) return shown + "...\"";
    shown += unit;
  }
  return shown + "\"";
}

// The converters store the value and return nullptr, or return what is wrong with the text.

// An integer value: an optional sign and decimal digits, nothing else.
const char* to_integer(std::string_view text, std::int32_t& v) {
  // A sign and up to 9 digits, or up to 9 digits, cannot leave the range: their value at once.
  const std::size_t lead = !text.empty() && is_sign(text.front()) ? 1 : 0;
  if (text.size() > lead && text.size() - lead <= 9) {
    std::int32_t x = 0;
    std::size_t i = lead;
    for (; i < text.size() && is_digit(text[i]); ++i) x = x * 10 + (text[i] - '0');
    if (i == text.size()) {
      v = text.front() == '-' ? -x : x;
      return nullptr;
    }
  }
  std::string_view digits = text;
  if (!digits.empty() && is_sign(digits.front())) digits.remove_prefix(1);
  if (digits.empty() || digits_end(digits, 0) != digits.size()) return "is not an integer";
  // from_chars takes a minus sign but not a plus sign.
  std::string_view number = text.front() == '+' ? digits : text;
  std::int32_t x = 0;
  if (std::from_chars(number.data(), number.data() + number.size(), x).ec != std::errc{}) {
    return "is beyond the 32-bit integer range";
  }
  v = x;
  return nullptr;
}

// A real value in the form that from_chars reads: the text itself where it already has that form, else
// rewritten.
struct RealText {
  std::string_view text;  // the text, where it has the form [-]digits[.digits][e[-]digits] already
  std::string rewritten;  // else the text rewritten in that form
  bool negative = false;

  std::string_view number() const { return rewritten.empty() ? text : std::string_view(rewritten); }
};

// The syntax of a real value: sign, mantissa with an optional point, and an exponent that is a letter E, e, D
// or d with an optional sign and digits, or a sign with digits (1.5-3 is 1.5e-3).
std::optional<RealText> real_text(std::string_view text) {
  RealText real;
  std::size_t i = 0;
  if (i < text.size() && is_sign(text[i])) real.negative = text[i++] == '-';
  std::size_t whole_end = digits_end(text, i);
  std::string_view whole = text.substr(i, whole_end - i);
  i = whole_end;
  std::string_view fraction;
  const bool point = i < text.size() && text[i] == '.';
  if (point) {
    std::size_t fraction_end = digits_end(text, i + 1);
    fraction = text.substr(i + 1, fraction_end - i - 1);
    i = fraction_end;
  }
  if (whole.empty() && fraction.empty()) return std::nullopt;

  // The text has the rewritten form already: no plus sign before the number, digits before the point,
  // digits after a point, and an exponent, if any, after the letter e or E (its sign either or none).
  bool plain = text[0] != '+' && !whole.empty() && point == !fraction.empty() &&
               (i == text.size() || text[i] == 'e' || text[i] == 'E');
  bool exponent_negative = false;
  std::string_view exponent;
  if (i < text.size()) {
    char mark = text[i];
    bool letter = mark == 'E' || mark == 'e' || mark == 'D' || mark == 'd';
    if (!letter && !is_sign(mark)) return std::nullopt;
    if (letter) ++i;
    if (i < text.size() && is_sign(text[i])) {
      exponent_negative = text[i] == '-';
      ++i;
    }
    std::size_t exponent_end = digits_end(text, i);
    exponent = text.substr(i, exponent_end - i);
    if (exponent.empty() || exponent_end != text.size()) return std::nullopt;
  }

  if (plain) {
    real.text = text;
  } else {
    std::string& number = real.rewritten;
    if (real.negative) number += '-';
    number += whole.empty() ? std::string_view("0") : whole;
    if (!fraction.empty()) {
      number += '.';
      number += fraction;
    }
    if (!exponent.empty()) {
      number += exponent_negative ? "e-" : "e";
      number += exponent;
    }
  }

  return real;
}

// The nearest value of type T, correctly rounded (fast_float, where the standard library may have no
// from_chars for reals).  The text holds digits only, so an infinity is a value beyond the largest finite
// one; a value below the smallest one underflows to zero.
// The value of a short decimal, [-]digits[.digits] with at most 7 digits for a single or 15 for a double,
// the point left out: those digits are an integer m exact in T (below 2^24, 2^53), as is 10^k for the k
// digits after the point, and one division rounds their exact quotient as the conversion rounds the
// decimal.  False for any other text, which the conversion takes.
template <class T>
bool short_decimal(std::string_view text, T& v) {
  constexpr std::size_t most_digits = std::is_same_v<T, float> ? 7 : 15;
  static constexpr std::array<T, most_digits + 1> powers = [] {
    std::array<T, most_digits + 1> p{};
    p[0] = 1;
    for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
    return p;
  }();
  const bool negative = !text.empty() && text.front() == '-';
  std::size_t i = negative ? 1 : 0;
  std::uint64_t m = 0;
  std::size_t digits = 0;  // the point left out
  for (; i < text.size() && is_digit(text[i]); ++i) {
    if (++digits > most_digits) return false;
    m = m * 10 + static_cast<std::uint64_t>(text[i] - '0');
  }
  if (digits == 0) return false;
  std::size_t places = 0;
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && is_digit(text[i]); ++i, ++places) {
      if (++digits > most_digits) return false;
      m = m * 10 + static_cast<std::uint64_t>(text[i] - '0');
    }
    if (places == 0) return false;
  }
  if (i != text.size()) return false;
  const T x = static_cast<T>(m) / powers[places];
  v = negative ? -x : x;
  return true;
}

template <class T>
const char* to_real(std::string_view text, T& v) {
  constexpr const char* not_a_number = "is not a real number";
  constexpr const char* beyond_range = std::is_same_v<T, float> ? "is beyond the single-precision range"
                                                                : "is beyond the double-precision range";
  // Most values have the conversion's own form already.  A text that it reads whole from a digit, or from a
  // minus sign and a digit, is a real of the reader's syntax with that value, so the syntax need not be
  // looked at first; any other text is.
  if (short_decimal(text, v)) return nullptr;
  const std::size_t lead = !text.empty() && text[0] == '-' ? 1 : 0;
  if (text.size() > lead && is_digit(text[lead])) {
    T x{};
    auto [end, ec] = fast_float::from_chars(text.data(), text.data() + text.size(), x);
    if (ec == std::errc{} && end == text.data() + text.size()) {
      if (std::isinf(x)) return beyond_range;
      v = x;
      return nullptr;
    }
  }
  std::optional<RealText> real = real_text(text);
  if (!real) return not_a_number;
  const std::string_view number = real->number();
  T x{};
  auto [end, ec] = fast_float::from_chars(number.data(), number.data() + number.size(), x);
  if (ec != std::errc{} || end != number.data() + number.size()) return not_a_number;
  if (std::isinf(x)) return beyond_range;
  v = x;
  return nullptr;
}

}  // namespace

FreeReader::FreeReader(ByteSource& source, std::string source_name, Refusals refusals)
    : src_(source), name_(std::move(source_name)), refusals_(refusals) {}

int FreeReader::line_number() const {
  return static_cast<int>(std::min<std::int64_t>(lines_, std::numeric_limits<int>::max()));
}

std::string FreeReader::shown_line() {
  if (!in_line_) return quoted("");
  // What has left the chunk, then what the chunk holds of the line up to the current place, then the rest.
  std::string text = head_;
  const std::uint64_t from = std::max(line_start_ + head_.size(), origin_);
  if (from < origin_ + pos_) text.append(chunk_.data() + (from - origin_), static_cast<std::size_t>(origin_ + pos_ - from));
  for (int c = peek(); c != end_of_line && text.size() <= shown_length; c = peek()) {
    text += static_cast<char>(c);
    advance();
  }
  return quoted(text);
}

void FreeReader::begin() {
  has_line_ = false;
  after_value_ = false;
  stopped_ = false;
  ended_ = false;
  repeats_left_ = 0;
}

// The rest of the line is left in the input and discarded when the next line is needed, so that ending a
// statement never waits for input nor fails.  A statement without items still takes its line.
void FreeReader::end() {
  if (!has_line_ && !ended_ && lines_to_skip_ < std::numeric_limits<std::int64_t>::max()) ++lines_to_skip_;
  begin();
}

bool FreeReader::more_on_line() {
  if (!has_line_ || ended_ || stopped_ || refusal_) return false;
  if (repeats_left_ > 0) return !repeat_null_;
  for (int c = peek(); c == ' ' || c == '\t' || c == ','; c = peek()) advance();
  const int c = peek();
  return c != end_of_line && c != '/' && !refusal_;
}

ItemResult FreeReader::item(std::int32_t& v) {
  ItemResult result = next_value();
  if (result == ItemResult::filled) {
    if (const char* complaint = to_integer(value_text_, v)) refuse(quoted(value_text_) + " " + complaint);
  }
  return result;
}

ItemResult FreeReader::item(float& v) {
  ItemResult result = next_value();
  if (result == ItemResult::filled) {
    if (const char* complaint = to_real(value_text_, v)) refuse(quoted(value_text_) + " " + complaint);
  }
  return result;
}

ItemResult FreeReader::item(double& v) {
  ItemResult result = next_value();
  if (result == ItemResult::filled) {
    if (const char* complaint = to_real(value_text_, v)) refuse(quoted(value_text_) + " " + complaint);
  }
  return result;
}

// The next value of the statement into value_ (filled), a null value or the slash (kept), or the end of input.
ItemResult FreeReader::next_value() {
  if (ended_) return ItemResult::ended;
  if (stopped_) return ItemResult::kept;
  if (repeats_left_ > 0) {
    --repeats_left_;
    return repeat_null_ ? ItemResult::kept : ItemResult::filled;
  }
  const int c = skip_to_value();
  if (c == end_of_line) {
    ended_ = true;
    return ItemResult::ended;
  }
  if (c == ',') {
    advance();
    return ItemResult::kept;
  }
  if (c == '/') {
    stopped_ = true;
    return ItemResult::kept;
  }

  // The value's characters at once where the chunk holds the character that ends it (a carriage return
  // may or may not end the line, so it is left to the character-wise way).
  const char* const first = chunk_.data() + pos_;
  const char* const available = chunk_.data() + len_;
  const char* end = first;
  bool starred = false;  // the chunk's characters of the value hold a '*': it may be a repeated value
  for (;;) {
    while (end != available && *end != ' ' && *end != '\t' && *end != ',' && *end != '/' && *end != '\n' &&
           *end != '\r' && *end != '*') {
      ++end;
    }
    if (end == available || *end != '*') break;
    starred = true;
    ++end;
  }
  if (end != available && *end != '\r') {
    // Refused as the character-wise way would refuse it: at the first character beyond a limit.
    const auto at = static_cast<std::size_t>(first - chunk_.data());
    if (static_cast<std::size_t>(end - first) > longest_value) {
      check_line_length(at + longest_value, false);
      refuse_long_value(std::string_view(first, longest_value + 1));
    }
    check_line_length(static_cast<std::size_t>(end - chunk_.data()), *end == '\n');
    // Converted before the chunk moves on, so it is not copied.
    value_text_ = std::string_view(first, static_cast<std::size_t>(end - first));
    pos_ += static_cast<std::size_t>(end - first);
    after_value_ = true;
    if (!starred) return ItemResult::filled;
  } else {
    value_by_characters(c);
  }
  after_value_ = true;
  return repeated_value();
}

// The value's characters one by one from c, the first, into value_.
void FreeReader::value_by_characters(int c) {
  value_.clear();
  for (; c != end_of_line && c != ' ' && c != '\t' && c != ',' && c != '/'; c = peek()) {
    if (value_.size() == longest_value) refuse_long_value(value_);
    value_ += static_cast<char>(c);
    advance();
  }
  value_text_ = value_;
}

// value_text_, a value that may be r*v or r*: filled with v held for the next r - 1 items, kept for r
// null values, or filled with the value as it stands.
ItemResult FreeReader::repeated_value() {
  std::size_t star = digits_end(value_text_, 0);
  if (star == 0 || star == value_text_.size() || value_text_[star] != '*') return ItemResult::filled;
  // A repeated value is held for the later items.
  value_.assign(value_text_);
  value_text_ = value_;
  // A repeat count is only ever counted down to the statement's last item, so a huge one is held to a bound.
  constexpr std::uint64_t bound = 1'000'000'000'000'000'000;
  std::uint64_t count = 0;
  for (std::size_t k = 0; k < star; ++k) {
    count = std::min<std::uint64_t>(count * 10 + static_cast<std::uint64_t>(value_[k] - '0'), bound);
  }
  if (count == 0) refuse("a repeat count of zero in " + quoted(value_));
  value_.erase(0, star + 1);
  value_text_ = value_;
  repeat_null_ = value_.empty();
  repeats_left_ = count - 1;
  return repeat_null_ ? ItemResult::kept : ItemResult::filled;
}

// Moves past blanks, line ends and the comma of the last value's separator to the next value, null value or
// slash, and returns its first character; end_of_line when the input ends first.
int FreeReader::skip_to_value() {
  if (has_line_) {
    // Within the chunk, blanks and then a character that begins a value, a null value or a slash: that
    // character, as peek gives it, without the search below.
    while (pos_ < len_ && (chunk_[pos_] == ' ' || chunk_[pos_] == '\t')) ++pos_;
    if (pos_ < len_) {
      const char c = chunk_[pos_];
      if (c != '\n' && c != '\r' && !(c == ',' && after_value_)) {
        check_line_length(pos_, false);
        return static_cast<unsigned char>(c);
      }
    }
  }
  return value_start_beyond_chunk();
}

// skip_to_value where the statement's first line is still to be found, or the chunk ends or holds a line
// end, a carriage return or the comma of a separator before the value.
int FreeReader::value_start_beyond_chunk() {
  if (!has_line_) {
    if (!next_line()) return end_of_line;
    has_line_ = true;
  }
  for (;;) {
    while (pos_ < len_ && (chunk_[pos_] == ' ' || chunk_[pos_] == '\t')) ++pos_;
    int c = peek();
    if (c == end_of_line) {
      if (!next_line()) return end_of_line;
    } else if (c == ' ' || c == '\t') {
      advance();
    } else if (c == ',' && after_value_) {
      advance();
      after_value_ = false;
    } else {
      return c;
    }
  }
}

int FreeReader::peek() {
  int c = end_of_line;
  if (fill(1) && chunk_[pos_] != '\n' && !(chunk_[pos_] == '\r' && fill(2) && chunk_[pos_ + 1] == '\n')) {
    c = static_cast<unsigned char>(chunk_[pos_]);
  }
  check_line_length(pos_, c == end_of_line);
  return c;
}

// The chunk's unread bytes moved to its start and the source asked for more, until need bytes are there.
bool FreeReader::refill(std::size_t need) {
  while (len_ - pos_ < need) {
    if (source_done_) return false;
    if (pos_ > 0) {
      keep_line_head();
      origin_ += pos_;
      std::copy(chunk_.data() + pos_, chunk_.data() + len_, chunk_.data());
      len_ -= pos_;
      pos_ = 0;
    }
    std::size_t got = read_source(chunk_.data() + len_, chunk_.size() - len_);
    if (got == 0) source_done_ = true;
    len_ += got;
  }
  return true;
}

// Keeps what a diagnostic shows of the current line's start before chunk_[0, pos_) is dropped.
void FreeReader::keep_line_head() {
  if (!in_line_ || head_.size() > shown_length) return;
  const std::uint64_t from = std::max(line_start_ + head_.size(), origin_);
  const std::uint64_t to = std::min<std::uint64_t>(origin_ + pos_, line_start_ + shown_length + 1);
  if (from < to) head_.append(chunk_.data() + (from - origin_), static_cast<std::size_t>(to - from));
}

// A failure of the source is named by the source and the line it follows.
std::size_t FreeReader::read_source(char* buf, std::size_t n) {
  const RenamingPlace place([this](const Fatal& failure) {
    const std::string where = lines_ > 0 ? " after line " + std::to_string(lines_) : std::string();
    return Fatal(FatalKind::input, name_ + where, failure.what());
  });
  return src_.read(buf, n);
}

// Moves to the start of the next line that a statement reads; false at the end of input.
bool FreeReader::next_line() {
  for (;;) {
    finish_line();
    if (!start_line()) return false;
    if (lines_to_skip_ == 0) return true;
    --lines_to_skip_;
  }
}

// Discards the rest of the current line and its terminator; a line longer than a line may have is refused
// all the same, before its end is sought further.
void FreeReader::finish_line() {
  std::size_t need = 1;
  while (in_line_ && fill(need)) {
    const std::string_view rest(chunk_.data() + pos_, len_ - pos_);
    const std::size_t lf = rest.find('\n');
    if (lf == std::string_view::npos) {
      // A carriage return at the end of the chunk is kept: it may begin the terminator.
      need = rest.back() == '\r' ? 2 : 1;
      pos_ = len_ - (need - 1);
      check_line_length(pos_, true);
    } else {
      const bool cr = lf > 0 && rest[lf - 1] == '\r';
      check_line_length(pos_ + lf - (cr ? 1 : 0), true);
      pos_ += lf + 1;
      in_line_ = false;
    }
  }
  if (in_line_) {
    // The line ends at the physical end, a carriage return kept above included.
    check_line_length(len_, true);
    pos_ = len_;
  }
  in_line_ = false;
}

bool FreeReader::start_line() {
  if (input_ended_) return false;
  if (!fill(1) || chunk_[pos_] == ctrl_z) {
    input_ended_ = true;
    return false;
  }
  ++lines_;
  in_line_ = true;
  line_start_ = origin_ + pos_;
  head_.clear();
  return true;
}

// A recorded refusal ends the input where it stands: the reader takes nothing more from the source and
// starts no further line, so that what is left of the chunk is all it may still pass over, and the line
// number stays that of the refusal.
void FreeReader::refuse(const std::string& what) {
  if (refusal_) return;
  Fatal refusal(FatalKind::input, name_ + " line " + std::to_string(lines_), what);
  if (refusals_ == Refusals::end_the_run) fail(std::move(refusal));
  refusal_ = std::move(refusal);
  source_done_ = true;
  input_ended_ = true;
}

void FreeReader::refuse_long_line() {
  if (refusal_) return;
  // The start of the line: what has left the chunk, then what the chunk still holds of it.
  std::string start = head_;
  const std::uint64_t from = std::max(line_start_ + head_.size(), origin_);
  if (start.size() <= shown_length && from < origin_ + len_) {
    const auto at = static_cast<std::size_t>(from - origin_);
    start.append(chunk_.data() + at, std::min(len_ - at, shown_length + 1 - start.size()));
  }
  refuse("the line " + quoted(start) + " is longer than the " + std::to_string(longest_line) +
         " characters a line may have");
}

void FreeReader::refuse_long_value(std::string_view value) {
  if (refusal_) return;
  refuse(quoted(value) + " is longer than the " + std::to_string(longest_value) + " characters a number may have");
}

}  // namespace fc
