/*
 * Works out which character columns a table line fills by parsing the format text that writes it.
 * record_columns has a Parser expand the text into a flat list of Items, with repeat counts and
 * nested groups written out. It then finds the first item that holds data, widens from there to
 * the slashes on either side, and drops the record's first character. The Parser goes through the
 * text once with one shared position, which its reading methods leave just past what they read.
 * Malformed text ends in fc::fail_internal, not in a partial result.
 */
#include "format_columns.h"

#include <cctype>
#include <cstddef>
#include <stdexcept>
#include <string>

#include "fatal.h"

namespace fieldplot {

namespace {

// One position-taking item of the format with the groups expanded; a slash ends a record.
struct Item {
  enum class What { column, literal, slash } what;
  Column column;
};

class Parser {
 public:
  explicit Parser(std::string_view text) : s_(text) {}

  // Good for one call per Parser, since pos_ is never set back.
  std::vector<Item> items() {
    skip();
    if (pos_ >= s_.size() || s_[pos_] != '(') fail("a format text starts with '('");
    std::vector<Item> out = group();
    skip();
    if (pos_ != s_.size()) fail("text after the closing parenthesis");
    return out;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    fc::fail_internal(std::invalid_argument("format text '" + std::string(s_) + "': " + what));
  }

  void skip() {
    while (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
  }

  // The cast matters where char is signed: std::isdigit is undefined for negative values other
  // than EOF.
  bool digit() const { return pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_])); }

  int number() {
    if (!digit()) fail("a number is missing");
    int n = 0;
    while (digit()) n = n * 10 + (s_[pos_++] - '0');
    return n;
  }

  // The items of a parenthesised group, from its '(' to its ')'.
  std::vector<Item> group() {
    ++pos_;
    std::vector<Item> out;
    for (;;) {
      skip();
      if (pos_ >= s_.size()) fail("the parentheses are not closed");
      const char c = s_[pos_];
      if (c == ')') {
        ++pos_;
        return out;
      }
      // Commas are skipped wherever they stand between items, so descriptors may also follow one
      // another directly.
      if (c == ',') {
        ++pos_;
      } else if (c == '/') {
        ++pos_;
        out.push_back({Item::What::slash, {}});
      } else if (c == '\'') {
        out.push_back({Item::What::literal, {Kind::blank, literal()}});
      } else {
        descriptor(out);
      }
    }
  }

  // A quoted string's width; two quotes inside stand for one.
  int literal() {
    // Starts on the opening quote. A doubled quote falls through to the count as one character, so
    // 'it''s' has width 4.
    int width = 0;
    for (++pos_; pos_ < s_.size(); ++pos_) {
      if (s_[pos_] == '\'') {
        if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '\'') {
          ++pos_;
        } else {
          ++pos_;
          return width;
        }
      }
      ++width;
    }
    fail("a quoted string is not closed");
  }

  // [sign] count, then a scale factor (kP), a group, or an edit descriptor.
  void descriptor(std::vector<Item>& out) {
    const bool negative = pos_ < s_.size() && s_[pos_] == '-';
    if (negative) ++pos_;
    const bool counted = digit();
    const int count = counted ? number() : 1;
    skip();
    if (pos_ >= s_.size()) fail("the text ends inside a descriptor");
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s_[pos_])));
    if (c == 'p') {  // the scale factor moves no position
      // What follows is left to the next round of group(): in 1p5e11.2 the 1p is dropped, then
      // 5e11.2 gives five reals of width 11.
      ++pos_;
      return;
    }
    if (negative) fail("a sign stands only before a scale factor");
    if (c == '(') {
      // Parsed once, then copied: 2(2x, f10.5) gives blank 2, real 10, blank 2, real 10.
      const std::vector<Item> inner = group();
      for (int k = 0; k < count; ++k) out.insert(out.end(), inner.begin(), inner.end());
      return;
    }
    // Past the letter, so number() reads the width next and the message for an unknown descriptor
    // looks one back.
    ++pos_;
    Column column{};
    if (c == 'x') {
      if (!counted) fail("X takes a count");
      out.push_back({Item::What::column, {Kind::blank, count}});
      return;
    }
    if (c == 'i' || c == 'a') {
      // An A field takes up its width but counts as blank, so it cannot be what marks the data
      // record.
      column = {c == 'i' ? Kind::integer : Kind::blank, number()};
    } else if (c == 'f' || c == 'e' || c == 'g') {
      column = {Kind::real, number()};
      if (pos_ >= s_.size() || s_[pos_] != '.') fail("a real descriptor takes w.d");
      ++pos_;
      // The decimals must be present but move no column, so their value is dropped.
      number();
    } else {
      fail(std::string("unknown descriptor '") + s_[pos_ - 1] + "'");
    }
    for (int k = 0; k < count; ++k) out.push_back({Item::What::column, column});
  }

  std::string_view s_;
  std::size_t pos_ = 0;
};

bool is_data(const Item& i) { return i.what == Item::What::column && i.column.kind != Kind::blank; }

}  // namespace

std::vector<Column> record_columns(std::string_view format) {
  const std::vector<Item> items = Parser(format).items();
  std::size_t first = 0;
  while (first < items.size() && !is_data(items[first])) ++first;
  if (first == items.size()) {
    fc::fail_internal(std::invalid_argument("format text '" + std::string(format) + "' holds no data"));
  }
  // In a solution table's text the headings lie before the last slash, so only the inner group
  // with the node values is kept.
  std::size_t begin = first, end = first;
  while (begin > 0 && items[begin - 1].what != Item::What::slash) --begin;
  while (end < items.size() && items[end].what != Item::What::slash) ++end;
  std::vector<Column> columns;
  int control = 1;  // the carriage-control position, the first of the record
  for (std::size_t k = begin; k < end; ++k) {
    if (items[k].what == Item::What::literal) {
      fc::fail_internal(std::invalid_argument("format text '" + std::string(format) + "' quotes a string in its table line"));
    }
    Column c = items[k].column;
    if (control > 0) {
      if (c.kind != Kind::blank) {
        fc::fail_internal(std::invalid_argument("format text '" + std::string(format) + "' starts its record with a value"));
      }
      const int taken = c.width < control ? c.width : control;
      // (6x, i3, 9x, f10.5) becomes blank 5, integer 3, blank 9, real 10; a leading 1x is used up
      // and leaves no column.
      c.width -= taken;
      control -= taken;
      if (c.width == 0) continue;
    }
    columns.push_back(c);
  }
  return columns;
}

}  // namespace fieldplot
