/*
 * Walks a mesh file of format 4.1 (text or binary) or 2.2 (text) section by section and gives the
 * reason for the first fault it meets, or nothing when it meets none or cannot judge the file.
 * check_mesh_file reads the bytes and hands them to check_mesh_text, which runs a Check over a
 * Reader. The Reader owns the one position in the bytes; the Check keeps the layout, the byte
 * order and the node tags met so far. The format section must come first, because it sets how the
 * others are read, and nodes must come before the elements that name them. A refusal is thrown
 * from any depth and turned into text in check_mesh_text.
 */
#include "mesh_file_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <unordered_set>
#include <vector>

#include <fast_float/fast_float.h>

namespace fieldmesh {

namespace {

// The largest file that fieldmesh reads to check: far beyond a mesh of ten times the largest capacity.
constexpr std::size_t most_checked = 16u << 20;

// Gmsh's element types of a fixed number of nodes, as its library defines them: type, nodes, dimension.
struct TypeShape {
  int type, nodes, dim;
};
// Searched from the front by element_shape, so the order of the rows does not matter to the
// result. The row {2, 3, 2} says that type 2 has three nodes and is of dimension 2. Numbers
// without a row, such as 34 and 35, have no shape, and an element block that uses one is refused.
constexpr TypeShape type_shapes[] = {
    {1, 2, 1},     {2, 3, 2},     {3, 4, 2},     {4, 4, 3},    {5, 8, 3},    {6, 6, 3},    {7, 5, 3},
    {8, 3, 1},     {9, 6, 2},     {10, 9, 2},    {11, 10, 3},  {12, 27, 3},  {13, 18, 3},  {14, 14, 3},
    {15, 1, 0},    {16, 8, 2},    {17, 20, 3},   {18, 15, 3},  {19, 13, 3},  {20, 9, 2},   {21, 10, 2},
    {22, 12, 2},   {23, 15, 2},   {24, 15, 2},   {25, 21, 2},  {26, 4, 1},   {27, 5, 1},   {28, 6, 1},
    {29, 20, 3},   {30, 35, 3},   {31, 56, 3},   {32, 22, 3},  {33, 28, 3},  {36, 16, 2},  {37, 25, 2},
    {38, 36, 2},   {39, 12, 2},   {40, 16, 2},   {41, 20, 2},  {42, 28, 2},  {43, 36, 2},  {44, 45, 2},
    {45, 55, 2},   {46, 66, 2},   {47, 49, 2},   {48, 64, 2},  {49, 81, 2},  {50, 100, 2}, {51, 121, 2},
    {52, 18, 2},   {53, 21, 2},   {54, 24, 2},   {55, 27, 2},  {56, 30, 2},  {57, 24, 2},  {58, 28, 2},
    {59, 32, 2},   {60, 36, 2},   {61, 40, 2},   {62, 7, 1},   {63, 8, 1},   {64, 9, 1},   {65, 10, 1},
    {66, 11, 1},   {71, 84, 3},   {72, 120, 3},  {73, 165, 3}, {74, 220, 3}, {75, 286, 3}, {79, 34, 3},
    {80, 40, 3},   {81, 46, 3},   {82, 52, 3},   {83, 58, 3},  {84, 1, 1},   {85, 1, 2},   {86, 1, 2},
    {87, 1, 3},    {88, 1, 3},    {89, 1, 3},    {92, 64, 3},  {93, 125, 3}, {94, 216, 3}, {95, 343, 3},
    {96, 512, 3},  {97, 729, 3},  {98, 1000, 3}, {99, 32, 3},  {100, 44, 3}, {101, 56, 3}, {102, 68, 3},
    {103, 80, 3},  {104, 92, 3},  {105, 104, 3}, {118, 30, 3}, {119, 55, 3}, {120, 91, 3}, {121, 140, 3},
    {122, 204, 3}, {123, 285, 3}, {124, 385, 3}, {125, 21, 3}, {126, 29, 3}, {127, 37, 3}, {128, 45, 3},
    {129, 53, 3},  {130, 61, 3},  {131, 69, 3},  {132, 1, 3},  {137, 16, 3},
};

// The fewest bytes that an item takes: in text, a line of its numbers, each one digit; in binary, its
// fields.  A count beyond what the rest of the file can hold at this rate is refused at once.
constexpr std::size_t text_node = 8;      // "1\n" and "0 0 0\n", or "1 0 0 0\n"
constexpr std::size_t text_element = 4;   // "1 1\n"
constexpr std::size_t text_block = 8;     // "0 1 0 1\n"
constexpr std::size_t text_name = 7;      // "0 1 \"\"\n"
constexpr std::size_t binary_block = 20;  // three ints and a size_t
constexpr std::size_t binary_field = 8;   // a size_t or a double

// Why the file is refused, carried from deep in the check to its entry.
struct Refusal {
  // Already holds the file's name and the position, which Reader adds when it throws.
  std::string why;
};

// A file the check cannot place: left to Gmsh.
struct NotPlaced {};

// The views point into the file's bytes and copy nothing, so a Line is valid only as long as those
// bytes are. One that comes from Reader::line has at least one word, which is why callers read
// words[0] without a test.
struct Line {
  std::size_t at = 0;     // where it starts
  std::string_view text;  // without its line end
  std::vector<std::string_view> words;
};

// Cuts the text after 60 characters, so that a long line, or binary data taken for a line, does
// not swamp the message: of 70 characters the first 60 are shown, then "...".
std::string quoted(std::string_view text) {
  constexpr std::size_t shown = 60;
  return "'" + std::string(text.substr(0, shown)) + (text.size() > shown ? "...'" : "'");
}

std::string str(std::uint64_t n) { return std::to_string(n); }

// The file's bytes, read line by line in its text and field by field in its binary data.  Positions are
// named as lines in text and as byte offsets in binary data.
class Reader {
 public:
  // Keeps a view of the bytes and a reference to the name, so both must outlive the Reader.
  Reader(std::string_view bytes, const std::string& name) : bytes_(bytes), name_(name) {}

  // The bytes not yet read, which is the bound that take and Check::fits measure against.
  std::size_t left() const { return bytes_.size() - at_; }

  // The next line that holds more than blanks; none at the end of the file.
  std::optional<Line> line() {
    while (at_ < bytes_.size()) {
      // Without a further newline, find gives npos, the greatest size_t, and min turns it into the
      // end of the file. A last line with no newline is therefore read like the others.
      const std::size_t end = std::min(bytes_.find('\n', at_), bytes_.size());
      Line l;
      l.at = at_;
      l.text = bytes_.substr(at_, end - at_);
      // Steps past the newline when there is one, but never beyond the end of the bytes, so left()
      // cannot wrap below zero.
      at_ = end < bytes_.size() ? end + 1 : end;
      // A file with CRLF line ends would otherwise carry the carriage return in its last word, and
      // "$EndNodes" would not match.
      if (!l.text.empty() && l.text.back() == '\r') l.text.remove_suffix(1);
      for (std::size_t i = 0; i < l.text.size();) {
        const std::size_t from = l.text.find_first_not_of(" \t", i);
        if (from == std::string_view::npos) break;
        // A word that runs to the end of the line has no blank after it; min again replaces npos
        // by the length.
        const std::size_t to = std::min(l.text.find_first_of(" \t", from), l.text.size());
        l.words.push_back(l.text.substr(from, to - from));
        i = to;
      }
      if (!l.words.empty()) return l;
    }
    return std::nullopt;
  }

  // Makes the given line the next one that line() returns. It serves to hand a section marker back
  // to whoever must judge it.
  void back_to(const Line& l) { at_ = l.at; }

  // The next n bytes of binary data of the section.
  std::string_view take(std::size_t n, std::string_view section) {
    // Compares n with what is left instead of at_ + n with the size, as that sum could wrap for a
    // huge n.
    if (n > left())
      refuse_byte(at_, "the $" + std::string(section) + " section's binary data is cut short by the end of the file");
    const std::string_view b = bytes_.substr(at_, n);
    at_ += n;
    return b;
  }

  // Passes over an unchecked section, to the line of its end marker.
  void pass_over(const Line& section, std::string_view name) {
    // The section may hold binary data, so the marker is searched for in the raw bytes and not
    // line by line.
    const std::string end = "$End" + std::string(name);
    for (std::size_t from = at_;;) {
      const std::size_t found = bytes_.find(end, from);
      if (found == std::string_view::npos)
        refuse_line(section.at, "the $" + std::string(name) + " section has no " + end);
      const std::size_t after = found + end.size();
      // The marker counts only at the start of a line and as a whole word: "$EndEntitiesX" does
      // not end $Entities.
      if ((found == 0 || bytes_[found - 1] == '\n') &&
          (after == bytes_.size() || std::strchr(" \t\r\n", bytes_[after]) != nullptr)) {
        at_ = found;
        // Reads the marker's own line, so that run() goes on after it and does not take it for an
        // end without a beginning.
        line();
        return;
      }
      // Goes on one byte after the rejected match, so the search moves forward each time and comes
      // to an end.
      from = found + 1;
    }
  }

  std::size_t line_number(std::size_t at) const {
    return 1 +
           static_cast<std::size_t>(std::count(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
  }
  // Does not return, so the callers need no else branch: code after a test that refuses may rely
  // on what the test asked.
  [[noreturn]] void refuse_line(std::size_t at, const std::string& what) const {
    throw Refusal{name_ + " line " + str(line_number(at)) + ": " + within(what)};
  }
  // For binary data, where a line number would mean nothing; the offset counts from 0 at the start
  // of the file.
  [[noreturn]] void refuse_byte(std::size_t at, const std::string& what) const {
    throw Refusal{name_ + " byte " + str(at) + ": " + within(what)};
  }

  // The section that the refusals name, when they do not name it themselves; none between sections.
  void enter(std::string_view section) { section_ = section; }

  std::size_t at() const { return at_; }

 private:
  // In $Nodes, "the node tag '0x' is not a whole number" becomes "in the $Nodes section, the node
  // tag ...". A message that begins with "the $" names its section already and stays as it is, so
  // new messages should keep to that form.
  std::string within(const std::string& what) const {
    return section_.empty() || what.starts_with("the $") ? what : "in the $" + section_ + " section, " + what;
  }

  std::string_view bytes_;
  // A reference, not a copy: the string is the caller's.
  const std::string& name_;
  std::size_t at_ = 0;
  std::string section_;
};

// Set once by format() and then used to choose the reader of $Nodes and $Elements. Binary files of
// version 2.2 have no layout here and are left to Gmsh.
enum class Layout { text4, binary4, text2 };

// The check of one file, section after section.
class Check {
 public:
  Check(std::string_view bytes, const std::string& name) : in_(bytes, name) {}

  // Reads the format first, as the layout decides how the sections after it are read. Each
  // section's reader takes its own end marker too, so the loop stands between sections whenever it
  // asks for a line. A kind of section may come more than once.
  void run() {
    format();
    while (const std::optional<Line> l = in_.line()) {
      // Gmsh passes over what stands between the sections.
      if (!l->words[0].starts_with("$")) continue;
      const std::string_view name = l->words[0].substr(1);
      // The readers have consumed the end markers of the sections they read, so one that turns up
      // here belongs to none.
      if (name.starts_with("End")) in_.refuse_line(l->at, quoted(l->words[0]) + " ends no section begun before it");
      in_.enter(name);
      if (name == "PhysicalNames") {
        physical_names(*l);
      } else if (name == "Nodes") {
        nodes(*l);
      } else if (name == "Elements") {
        elements(*l);
      } else if (name == "ParametricNodes") {
        // Nodes of another kind, which the check does not read: the elements' nodes cannot be checked.
        throw NotPlaced{};
      } else {
        in_.pass_over(*l, name);
      }
      // Cleared, so that a refusal between two sections is not blamed on the one just read.
      in_.enter("");
    }
  }

 private:
  void nodes(const Line& section) {
    switch (layout_) {
      case Layout::text4: text_nodes(section); break;
      case Layout::binary4: binary_nodes(section); break;
      case Layout::text2: text_nodes2(section); break;
    }
  }

  void elements(const Line& section) {
    switch (layout_) {
      case Layout::text4: text_elements(section); break;
      case Layout::binary4: binary_elements(section); break;
      case Layout::text2: text_elements2(section); break;
    }
  }

  // --- Lines and their numbers -------------------------------------------------------------------

  // The next line of the section; none when the section's end, or another section, comes first.
  std::optional<Line> record(const Line& section) {
    const std::optional<Line> l = in_.line();
    // The end of the file inside a section is refused here, so an empty result means just one
    // thing to callers: a marker comes next.
    if (!l) unterminated(section);
    if (l->words[0].starts_with("$")) {
      // The marker is put back unread, because section_end, first_line or run() must see it to say
      // what is wrong or to go on.
      in_.back_to(*l);
      return std::nullopt;
    }
    return l;
  }

  // The line of the section's counts, which another section's marker or its own end cannot be.
  Line first_line(const Line& section) {
    if (const std::optional<Line> l = record(section)) return *l;
    // This line exists: record gave none only after it had read a marker and put it back, while
    // the end of the file has already been refused.
    const Line next = *in_.line();
    in_.refuse_line(next.at, "the " + std::string(section.words[0]) + " section of line " +
                                 str(in_.line_number(section.at)) + " has no counts before " + quoted(next.text));
  }

  [[noreturn]] void unterminated(const Line& section) const {
    const std::string name(section.words[0].substr(1));
    in_.refuse_line(section.at, "the $" + name + " section has no $End" + name);
  }

  // The section's end marker, after all that it declares.  The texts of a refusal are made only for one.
  template <typename Declared>
  void section_end(const Line& section, const Declared& declared) {
    const std::string name(section.words[0].substr(1));
    // In a binary file the newline after the last field reads as an empty line, which Reader::line
    // skips, so the same code finds the marker in both kinds of file.
    const std::optional<Line> l = in_.line();
    if (!l) unterminated(section);
    // The marker must stand alone on its line; with a further word after it, the section is
    // refused below.
    if (l->words[0] == "$End" + name && l->words.size() == 1) return;
    if (l->words[0].starts_with("$")) {
      in_.refuse_line(l->at, "the $" + name + " section of line " + str(in_.line_number(section.at)) + " has no $End" +
                                 name + " before " + quoted(l->text));
    }
    // No marker at all: another record follows the declared ones. `declared` is a callable, so its
    // text, which may need line_number, is made only at this point.
    in_.refuse_line(l->at,
                    "the $" + name + " section holds more than " + std::string(declared()) + ": " + quoted(l->text));
  }

  template <typename What>
  void words(const Line& l, std::size_t n, const What& what) const {
    // Checks the number of words before the caller reads l.words[i] by index; without this a short
    // line would be read past its end.
    if (l.words.size() != n) {
      in_.refuse_line(l.at, std::string(what()) + " is " + str(n) + (n == 1 ? " number" : " numbers") +
                                " on a line, not " + quoted(l.text));
    }
  }

  std::uint64_t whole(const Line& l, std::size_t i, const std::string& what) const {
    const std::string_view w = l.words[i];
    // Tested on its own to give a clearer reason: from_chars into an unsigned type would merely
    // find no number in "-5".
    if (w.starts_with("-")) in_.refuse_line(l.at, what + " " + quoted(w) + " is negative");
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), n);
    if (ec == std::errc::result_out_of_range) in_.refuse_line(l.at, what + " " + quoted(w) + " does not fit 64 bits");
    // from_chars stops at the first character it cannot use, so "12a" gives 12 with the end at the
    // "a". Requiring the end of the word refuses it.
    if (ec != std::errc{} || end != w.data() + w.size())
      in_.refuse_line(l.at, what + " " + quoted(w) + " is not a whole number");
    return n;
  }

  // A number that Gmsh reads as an int.
  int integer(const Line& l, std::size_t i, const std::string& what) const {
    const std::string_view w = l.words[i];
    // Parsed into 64 bits first, so that 3000000000 is recognised as a number and refused for its
    // size, not called something other than a whole number.
    long long n = 0;
    const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), n);
    // When the value is out of range, from_chars still moves the end past all the digits, so an
    // overlong number passes this test and is refused below for its size.
    const bool number = end == w.data() + w.size() && (ec == std::errc{} || ec == std::errc::result_out_of_range);
    if (!number) in_.refuse_line(l.at, what + " " + quoted(w) + " is not a whole number");
    if (ec != std::errc{} || n < INT_MIN || n > INT_MAX) {
      in_.refuse_line(l.at, what + " " + quoted(w) + " does not fit the 32 bits that Gmsh reads it into");
    }
    return static_cast<int>(n);
  }

  // With a least of 1, "0" is refused as below 1 and "-2" as negative. The result is never under
  // `least`, which callers rely on when they cast it to an unsigned type.
  int at_least(const Line& l, std::size_t i, const std::string& what, int least) const {
    const int n = integer(l, i, what);
    if (n < least)
      in_.refuse_line(l.at, what + " " + quoted(l.words[i]) + (n < 0 ? " is negative" : " is below " + str(least)));
    return n;
  }

  int dimension(const Line& l, std::size_t i) const {
    const int d = integer(l, i, "the dimension");
    if (d < 0 || d > 3) in_.refuse_line(l.at, "the dimension " + quoted(l.words[i]) + " is not one of 0 to 3");
    return d;
  }

  void real(const Line& l, std::size_t i, const std::string& what) const {
    const std::string_view w = l.words[i];
    // The value is dropped; what matters is only that the whole word parses as a real.
    double x = 0;
    const auto [end, ec] = fast_float::from_chars(w.data(), w.data() + w.size(), x);
    // A value out of the range of a double is a real all the same; the coordinates are judged later.
    if ((ec != std::errc{} && ec != std::errc::result_out_of_range) || end != w.data() + w.size()) {
      in_.refuse_line(l.at, what + " " + quoted(w) + " is not a real number");
    }
  }

  // A count that the rest of the file cannot hold, at the fewest bytes an item takes.
  void fits(std::uint64_t count, std::size_t bytes_each, const std::string& subject, const std::string& items,
            std::size_t at, bool binary) const {
    // Divides instead of multiplying the count, which could overflow. With 100 bytes left and 8
    // bytes an item, 12 items pass and 13 are refused. As a result the loops over a declared count
    // are bounded by the size of the file, however large the number written in it.
    if (count <= in_.left() / bytes_each) return;
    const std::string why = subject + " declares " + str(count) + " " + items + ", more than the " + str(in_.left()) +
                            " bytes left in the file can hold";
    if (binary) in_.refuse_byte(at, why);
    in_.refuse_line(at, why);
  }

  // --- The sections ----------------------------------------------------------------------------------

  // The version and kind of the file; one that the check does not know is not placed.
  void format() {
    const std::optional<Line> first = in_.line();
    // Anything but this marker alone on the first line that is not blank is not judged here, and
    // the file goes to Gmsh unchecked.
    if (!first || first->words.size() != 1 || first->words[0] != "$MeshFormat") throw NotPlaced{};
    in_.enter("MeshFormat");
    const std::optional<Line> l = in_.line();
    if (!l || l->words.size() != 3) throw NotPlaced{};
    double version = 0;
    const std::string_view v = l->words[0];
    const auto [end, ec] = fast_float::from_chars(v.data(), v.data() + v.size(), version);
    if (ec != std::errc{} || end != v.data() + v.size()) throw NotPlaced{};
    const std::string_view kind = l->words[1], size = l->words[2];
    // Equality is exact on purpose: the word and the literal are rounded to the same double, so
    // "4.1" and "4.10" both match and 4.0 does not.
    if (version == 4.1 && kind == "0") {
      layout_ = Layout::text4;
    } else if (version == 4.1 && kind == "1" && size == "8") {
      layout_ = Layout::binary4;
      // Must run before section_end: the four bytes lie between the version line and
      // $EndMeshFormat.
      byte_order();
    } else if (version == 2.2 && kind == "0") {
      layout_ = Layout::text2;
    } else {
      throw NotPlaced{};
    }
    section_end(*first, [] { return "the version line"; });
    in_.enter("");
  }

  // A binary file's one, as an int written in the byte order of its numbers.
  void byte_order() {
    const std::size_t at = in_.at();
    std::uint32_t one = 0;
    std::memcpy(&one, in_.take(4, "MeshFormat").data(), 4);
    if (one == 1) return;
    // Set before the second test, because field() reverses bytes only when it is true. If the
    // file's bytes are 00 00 00 01 and the machine is little-endian, `one` reads as 16777216 and
    // its reverse is 1.
    swapped_ = true;
    if (field(one, 4) == 1) return;
    in_.refuse_byte(at,
                    "the $MeshFormat section's check of the byte order reads " + str(one) + ", not 1 in either order");
  }

  void physical_names(const Line& section) {
    const Line head = first_line(section);
    words(head, 1, [] { return "the $PhysicalNames section's count of physical names"; });
    const std::uint64_t count = whole(head, 0, "the $PhysicalNames section's count of physical names");
    fits(count, text_name, "the $PhysicalNames section", "physical names", head.at, false);
    for (std::uint64_t i = 0; i < count; ++i) {
      const std::optional<Line> l = record(section);
      if (!l) short_of(head, "the $PhysicalNames section", count, "physical names", i);
      if (l->words.size() < 3)
        in_.refuse_line(l->at, "a physical name is its dimension, tag and name, not " + quoted(l->text));
      dimension(*l, 0);
      at_least(*l, 1, "the physical tag", 0);
      // The name may hold blanks and so span several words: in 1 7 "outer wall" the third word is
      // only the part up to the blank. words[2] is a view into l->text, so the difference of the
      // two pointers is its offset, and the name runs from there to the end of the line.
      const std::string_view rest = l->text.substr(static_cast<std::size_t>(l->words[2].data() - l->text.data()));
      const std::string_view name = rest.substr(0, rest.find_last_not_of(" \t") + 1);
      // The length test catches a lone quote, which would pass as both the first and the last
      // character.
      if (name.size() < 2 || name.front() != '"' || name.back() != '"') {
        in_.refuse_line(l->at, "a physical name stands between double quotes, not " + quoted(name));
      }
    }
    section_end(section, [&] { return "the " + str(count) + " physical names it declares"; });
  }

  // Names the line of the count, not the place where the records ran out, since the two numbers to
  // compare begin there.
  [[noreturn]] void short_of(const Line& head, const std::string& what, std::uint64_t declared,
                             const std::string& items, std::uint64_t held) const {
    in_.refuse_line(head.at, what + " declares " + str(declared) + " " + items + ", it holds " + str(held));
  }

  // The four numbers that begin a $Nodes or $Elements section of version 4.1.
  struct Header {
    // The order of the fields is the order in the file, and text_header fills them by position, so
    // they must not be rearranged.
    std::uint64_t blocks = 0, count = 0, least = 0, greatest = 0;
    // A byte offset for both layouts; `binary` decides whether a message gives it as such or as a
    // line.
    std::size_t at = 0;  // where it stands
    bool binary = false;
  };

  std::string declared_at(const Header& h) const {
    return h.binary ? "at byte " + str(h.at) : "on line " + str(in_.line_number(h.at));
  }

  std::string of_block(const Line& block) const {
    return " of the entity block of line " + str(in_.line_number(block.at));
  }

  Header text_header(const Line& section, const Line& head, const std::string& items) {
    const std::string name(section.words[0]);
    words(head, 4, [&] {
      return "the " + name + " section's first line (entity blocks, " + items + ", least and greatest tag)";
    });
    // The elements of a braced list are evaluated from left to right, so the first bad number on
    // the line is the one reported.
    Header h{whole(head, 0, "the count of entity blocks"),
             whole(head, 1, "the count of " + items),
             whole(head, 2, "the least tag"),
             whole(head, 3, "the greatest tag"),
             head.at,
             false};
    fits(h.blocks, text_block, "the " + name + " section", "entity blocks", head.at, false);
    // Picks the fewest bytes by the word itself, so callers must pass exactly "nodes" for the
    // nodes' rate; other text gets the rate of elements.
    fits(h.count, items == "nodes" ? text_node : text_element, "the " + name + " section", items, head.at, false);
    return h;
  }

  // Where a tag is no tag of the section's range, why; the range is that of its first line.
  std::optional<std::string> outside(std::uint64_t tag, const Header& h, const char* what) const {
    // Comes before the range, so that 0 is refused even where the declared least tag is 0.
    if (tag == 0) return what + std::string(" 0 is no tag: tags begin at 1");
    // With the tags 1 to 9 declared, 12 is refused and both 1 and 9 pass. That the least and
    // greatest tags really occur is not asked.
    if (tag < h.least || tag > h.greatest) {
      return what + (" " + str(tag)) + " lies outside the tags " + str(h.least) + " to " + str(h.greatest) +
             " declared " + declared_at(h);
    }
    return std::nullopt;
  }

  // A block in version 4.1 gives all its node tags first, one on a line, and then all the
  // coordinates in the same order, hence two loops over the same count. `held` adds up the blocks
  // for comparison with the section's own count.
  void text_nodes(const Line& section) {
    const Line head = first_line(section);
    const Header h = text_header(section, head, "nodes");
    std::uint64_t held = 0;
    for (std::uint64_t b = 0; b < h.blocks; ++b) {
      const std::optional<Line> block = record(section);
      if (!block) short_of(head, "the $Nodes section", h.blocks, "entity blocks", b);
      words(*block, 4, [] { return "an entity block's first line (dimension, entity, parametric, nodes)"; });
      const int dim = dimension(*block, 0);
      at_least(*block, 1, "the entity tag", 0);
      const int parametric = integer(*block, 2, "the parametric flag");
      if (parametric != 0 && parametric != 1) {
        in_.refuse_line(block->at, "the parametric flag " + quoted(block->words[2]) + " is neither 0 nor 1");
      }
      const std::uint64_t count = whole(*block, 3, "the count of nodes");
      // The section's count was held against the file in text_header, but the block's count is a
      // separate number and bounds the loops below, so it gets its own test.
      fits(count, text_node, "the entity block", "nodes", block->at, false);
      for (std::uint64_t i = 0; i < count; ++i) {
        const std::optional<Line> l = record(section);
        if (!l) short_of(*block, "the entity block", count, "nodes", i);
        words(*l, 1, [&] { return "node tag " + str(i + 1) + " of " + str(count) + of_block(*block); });
        const std::uint64_t tag = whole(*l, 0, "the node tag");
        if (const auto why = outside(tag, h, "node tag")) in_.refuse_line(l->at, *why);
        // Entered at once, so that elements in later sections find it. A repeated tag leaves the
        // set as it is.
        nodes_.insert(tag);
      }
      // Parametric nodes carry one more number for each dimension of their entity: five on a line
      // for a surface (3 + 2), still three for a point (3 + 0).
      const std::size_t reals = 3 + static_cast<std::size_t>(parametric ? dim : 0);
      for (std::uint64_t i = 0; i < count; ++i) {
        const std::optional<Line> l = record(section);
        if (!l) {
          in_.refuse_line(block->at, "the entity block declares " + str(count) + " nodes, the coordinates of " +
                                         str(i) + " follow their tags");
        }
        words(*l, reals,
              [&] { return "the coordinates of node " + str(i + 1) + " of " + str(count) + of_block(*block); });
        for (std::size_t k = 0; k < reals; ++k) real(*l, k, "the coordinate");
      }
      held += count;
    }
    // Each block may be sound in itself and the sum still differ from the first line, which only
    // shows once all blocks are read.
    if (held != h.count) {
      in_.refuse_line(head.at, "the $Nodes section declares " + str(h.count) + " nodes, its blocks hold " + str(held));
    }
    section_end(section, [&] { return "the " + str(h.blocks) + " entity blocks it declares " + declared_at(h); });
  }

  // The element's nodes among those of the $Nodes sections read so far.
  bool holds(std::uint64_t node) const { return nodes_.contains(node); }

  std::string no_node(std::uint64_t element, std::uint64_t node) const {
    return "element " + str(element) + " names node " + str(node) + ", which no $Nodes section before it holds";
  }

  // The shape of the element type, of the dimension of its entity when one is given.
  ElementShape shape(const Line& l, std::size_t i, int dim) const {
    const int type = integer(l, i, "the element type");
    const std::optional<ElementShape> s = element_shape(type);
    if (!s)
      in_.refuse_line(l.at, "the element type " + quoted(l.words[i]) + " is none of Gmsh's of a fixed number of nodes");
    // A negative dim means that there is no entity to compare with, as in version 2.2, where an
    // element line names only its type.
    if (dim >= 0 && s->dim != dim) {
      in_.refuse_line(l.at, "elements of type " + std::to_string(type) + " are of dimension " + std::to_string(s->dim) +
                                ", the entity of dimension " + std::to_string(dim));
    }
    return *s;
  }

  void text_elements(const Line& section) {
    const Line head = first_line(section);
    const Header h = text_header(section, head, "elements");
    std::uint64_t held = 0;
    for (std::uint64_t b = 0; b < h.blocks; ++b) {
      const std::optional<Line> block = record(section);
      if (!block) short_of(head, "the $Elements section", h.blocks, "entity blocks", b);
      words(*block, 4, [] { return "an entity block's first line (dimension, entity, element type, elements)"; });
      const int dim = dimension(*block, 0);
      at_least(*block, 1, "the entity tag", 0);
      const ElementShape s = shape(*block, 2, dim);
      const std::uint64_t count = whole(*block, 3, "the count of elements");
      // Each number takes at least a digit and a separator. A triangle of three nodes has four
      // numbers, so at least 8 bytes.
      fits(count, 2 * static_cast<std::size_t>(1 + s.nodes), "the entity block", "elements", block->at, false);
      const std::size_t numbers = 1 + static_cast<std::size_t>(s.nodes);
      for (std::uint64_t i = 0; i < count; ++i) {
        const std::optional<Line> l = record(section);
        if (!l) short_of(*block, "the entity block", count, "elements", i);
        words(*l, numbers, [&] {
          return "an element of type " + std::string(block->words[2]) + ", its tag and " + str(numbers - 1) +
                 " node tags,";
        });
        const std::uint64_t tag = whole(*l, 0, "the element tag");
        if (const auto why = outside(tag, h, "element tag")) in_.refuse_line(l->at, *why);
        // Starts at 1, since word 0 is the element's own tag.
        for (std::size_t k = 1; k < numbers; ++k) {
          const std::uint64_t node = whole(*l, k, "the node tag");
          // Looks only among nodes already read, so a $Nodes section that comes after its elements
          // does not help them.
          if (!holds(node)) in_.refuse_line(l->at, no_node(tag, node));
        }
      }
      held += count;
    }
    if (held != h.count) {
      in_.refuse_line(head.at,
                      "the $Elements section declares " + str(h.count) + " elements, its blocks hold " + str(held));
    }
    section_end(section, [&] { return "the " + str(h.blocks) + " entity blocks it declares " + declared_at(h); });
  }

  // --- Binary data -----------------------------------------------------------------------------------

  std::uint64_t field(std::uint64_t raw, std::size_t width) const {
    // The file has the machine's own byte order, so the value stands as read.
    if (!swapped_) return raw;
    std::uint64_t v = 0;
    // Takes the lowest byte first and shifts it upwards, which reverses the lowest `width` bytes.
    // With a width of 4, 0x0A0B0C0D becomes 0x0D0C0B0A. The width must be that of the field read,
    // or the bytes end up in the wrong places.
    for (std::size_t i = 0; i < width; ++i) v = (v << 8) | ((raw >> (8 * i)) & 0xFF);
    return v;
  }
  std::uint64_t size_field(std::string_view section) {
    std::uint64_t raw = 0;
    // Copied with memcpy because a field may start at any offset in the file, not only at one
    // aligned for its type.
    std::memcpy(&raw, in_.take(8, section).data(), 8);
    return field(raw, 8);
  }
  std::int32_t int_field(std::string_view section) {
    // Read unsigned, so that the reversal works on plain bits, and made signed only at the end; a
    // negative dimension or tag is then seen as negative by the callers.
    std::uint32_t raw = 0;
    std::memcpy(&raw, in_.take(4, section).data(), 4);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(field(raw, 4)));
  }

  Header binary_header(std::string_view section, const std::string& items, std::size_t bytes_each) {
    const std::size_t at = in_.at();
    Header h;
    h.at = at;
    h.binary = true;
    // Each call moves the Reader eight bytes on, so these four lines must stay in the file's
    // order.
    h.blocks = size_field(section);
    h.count = size_field(section);
    h.least = size_field(section);
    h.greatest = size_field(section);
    const std::string subject = "the $" + std::string(section) + " section";
    fits(h.blocks, binary_block, subject, "entity blocks", at, true);
    // The rate is the caller's: 32 bytes for a node (tag and three coordinates), 16 for an element
    // (tag and at least one node).
    fits(h.count, bytes_each, subject, items, at, true);
    return h;
  }

  // An entity block's dimension and entity tag.
  int binary_entity(std::string_view section, std::size_t at) {
    const std::int32_t dim = int_field(section);
    if (dim < 0 || dim > 3) in_.refuse_byte(at, "the dimension " + std::to_string(dim) + " is not one of 0 to 3");
    const std::int32_t entity = int_field(section);
    if (entity < 0) in_.refuse_byte(at + 4, "the entity tag " + std::to_string(entity) + " is negative");
    return dim;
  }

  void binary_nodes(const Line& section) {
    const std::size_t head = in_.at();
    const Header h = binary_header("Nodes", "nodes", 4 * binary_field);
    std::uint64_t held = 0;
    for (std::uint64_t b = 0; b < h.blocks; ++b) {
      const std::size_t block = in_.at();
      const int dim = binary_entity("Nodes", block);
      const std::int32_t parametric = int_field("Nodes");
      if (parametric != 0 && parametric != 1) {
        // The flag is the third int of the block, eight bytes after its start.
        in_.refuse_byte(block + 8, "the parametric flag " + std::to_string(parametric) + " is neither 0 nor 1");
      }
      const std::uint64_t count = size_field("Nodes");
      const std::size_t reals = 3 + static_cast<std::size_t>(parametric ? dim : 0);
      // Here the size of a node is exact: a parametric node on a surface takes a tag and five
      // reals, 48 bytes. The test also keeps the product in the take() below from overflowing.
      fits(count, (1 + reals) * binary_field, "the entity block", "nodes", block, true);
      for (std::uint64_t i = 0; i < count; ++i) {
        const std::size_t at = in_.at();
        const std::uint64_t tag = size_field("Nodes");
        if (const auto why = outside(tag, h, "node tag")) in_.refuse_byte(at, *why);
        nodes_.insert(tag);
      }
      // The coordinates are passed over as one piece without a look at their values, as eight
      // bytes always form some double.
      in_.take(static_cast<std::size_t>(count) * reals * binary_field, "Nodes");
      held += count;
    }
    if (held != h.count) {
      in_.refuse_byte(head, "the $Nodes section declares " + str(h.count) + " nodes, its blocks hold " + str(held));
    }
    section_end(section, [&] { return "the " + str(h.blocks) + " entity blocks it declares " + declared_at(h); });
  }

  // Unlike nodes, each element stands whole, its tag followed at once by its node tags, so a
  // single loop reads the block. A refusal names the byte of the very field that is wrong.
  void binary_elements(const Line& section) {
    const std::size_t head = in_.at();
    const Header h = binary_header("Elements", "elements", 2 * binary_field);
    std::uint64_t held = 0;
    for (std::uint64_t b = 0; b < h.blocks; ++b) {
      const std::size_t block = in_.at();
      const int dim = binary_entity("Elements", block);
      const std::int32_t type = int_field("Elements");
      // The type must be known before anything else in the block, because it alone says how many
      // fields an element has.
      const std::optional<ElementShape> s = element_shape(type);
      if (!s) {
        in_.refuse_byte(block + 8,
                        "the element type " + std::to_string(type) + " is none of Gmsh's of a fixed number of nodes");
      }
      if (s->dim != dim) {
        in_.refuse_byte(block + 8, "elements of type " + std::to_string(type) + " are of dimension " +
                                       std::to_string(s->dim) + ", the entity of dimension " + std::to_string(dim));
      }
      const std::uint64_t count = size_field("Elements");
      const std::size_t numbers = 1 + static_cast<std::size_t>(s->nodes);
      // Exact again: a triangle of type 2 takes a tag and three nodes, 32 bytes.
      fits(count, numbers * binary_field, "the entity block", "elements", block, true);
      for (std::uint64_t i = 0; i < count; ++i) {
        const std::size_t at = in_.at();
        const std::uint64_t tag = size_field("Elements");
        if (const auto why = outside(tag, h, "element tag")) in_.refuse_byte(at, *why);
        for (std::size_t k = 1; k < numbers; ++k) {
          const std::size_t node_at = in_.at();
          const std::uint64_t node = size_field("Elements");
          if (!holds(node)) in_.refuse_byte(node_at, no_node(tag, node));
        }
      }
      held += count;
    }
    if (held != h.count) {
      in_.refuse_byte(head,
                      "the $Elements section declares " + str(h.count) + " elements, its blocks hold " + str(held));
    }
    section_end(section, [&] { return "the " + str(h.blocks) + " entity blocks it declares " + declared_at(h); });
  }

  // --- Version 2.2 -----------------------------------------------------------------------------------

  std::uint64_t count2(const Line& section, const Line& head, const std::string& items, std::size_t bytes_each) {
    // Version 2.2 has neither entity blocks nor a range of tags: one count begins the section, and
    // the records follow it directly. The tags are therefore tested only for being at least 1.
    const std::string subject = "the " + std::string(section.words[0]) + " section";
    words(head, 1, [&] { return subject + "'s count of " + items; });
    const std::uint64_t count = whole(head, 0, subject + "'s count of " + items);
    fits(count, bytes_each, subject, items, head.at, false);
    return count;
  }

  void text_nodes2(const Line& section) {
    const Line head = first_line(section);
    const std::uint64_t count = count2(section, head, "nodes", text_node);
    for (std::uint64_t i = 0; i < count; ++i) {
      const std::optional<Line> l = record(section);
      if (!l) short_of(head, "the $Nodes section", count, "nodes", i);
      words(*l, 4, [] { return "a node, its tag and coordinates,"; });
      // at_least has refused 0 and negative numbers, so the cast to an unsigned type keeps the
      // value.
      nodes_.insert(static_cast<std::uint64_t>(at_least(*l, 0, "the node tag", 1)));
      for (std::size_t k = 1; k < 4; ++k) real(*l, k, "the coordinate");
    }
    section_end(section,
                [&] { return "the " + str(count) + " nodes it declares on line " + str(in_.line_number(head.at)); });
  }

  void text_elements2(const Line& section) {
    const Line head = first_line(section);
    const std::uint64_t count = count2(section, head, "elements", text_element);
    for (std::uint64_t i = 0; i < count; ++i) {
      const std::optional<Line> l = record(section);
      if (!l) short_of(head, "the $Elements section", count, "elements", i);
      // The three fixed numbers must be there before they are read, and the subtraction of 3 below
      // would wrap for a shorter line.
      if (l->words.size() < 3) {
        in_.refuse_line(l->at, "an element is its tag, type, count of tags, tags and nodes, not " + quoted(l->text));
      }
      const std::uint64_t tag = static_cast<std::uint64_t>(at_least(*l, 0, "the element tag", 1));
      const ElementShape s = shape(*l, 1, -1);
      const std::size_t tags = static_cast<std::size_t>(at_least(*l, 2, "the count of tags", 0));
      // The type gives the number of nodes and the third word the number of tags, so the length is
      // known. In "7 2 2 1 5 10 11 12", 8 - 3 = 5 words equal 2 tags and 3 nodes.
      if (l->words.size() - 3 != tags + static_cast<std::size_t>(s.nodes)) {
        in_.refuse_line(l->at, "an element of type " + std::string(l->words[1]) + " with " + str(tags) + " tags is " +
                                   str(3 + tags + static_cast<std::size_t>(s.nodes)) + " numbers on a line, not " +
                                   quoted(l->text));
      }
      // These tags need only fit an int; negative ones pass.
      for (std::size_t k = 3; k < 3 + tags; ++k) integer(*l, k, "the tag");
      for (std::size_t k = 3 + tags; k < l->words.size(); ++k) {
        const int node = at_least(*l, k, "the node tag", 1);
        if (!holds(static_cast<std::uint64_t>(node)))
          in_.refuse_line(l->at, no_node(tag, static_cast<std::uint64_t>(node)));
      }
    }
    section_end(section, [&] {
      return "the " + str(count) + " elements it declares on line " + str(in_.line_number(head.at));
    });
  }

  // The position lives in here and is shared by all the methods: each reads from where the last
  // one stopped, so the order of the calls is the order of the file.
  Reader in_;
  Layout layout_ = Layout::text4;
  // True when the file's byte order is the reverse of the machine's; only byte_order sets it, and
  // field() reads it for each binary number.
  bool swapped_ = false;
  // The node tags of the $Nodes sections read so far: a set, so that a file of many small sections of nodes
  // and elements in turn takes no longer to check than one of a section each.
  std::unordered_set<std::uint64_t> nodes_;
};

}  // namespace

std::optional<ElementShape> element_shape(int type) {
  for (const TypeShape& s : type_shapes) {
    // The result takes the node count before the dimension.
    if (s.type == type) return ElementShape{s.nodes, s.dim};
  }
  return std::nullopt;
}

std::optional<std::string> check_mesh_text(std::string_view bytes, const std::string& name) {
  try {
    // The Check keeps a view of `bytes` and a reference to `name`, which is enough as it lives
    // only for this statement.
    Check(bytes, name).run();
  } catch (const Refusal& r) {
    return r.why;
  } catch (const NotPlaced&) {
  } catch (const std::bad_alloc&) {
    // A file whose structure fieldmesh cannot hold is Gmsh's to read, within its memory limit.
  }
  // Nothing is returned both for a file without a fault found and for one not judged, so callers
  // cannot tell the two apart from the result.
  return std::nullopt;
}

std::optional<std::string> check_mesh_file(const std::string& path) {
  // Not blocking: a FIFO opened by name is Gmsh's, confined, to wait for.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  // A file that cannot be opened is not refused here; without a verdict it is left to Gmsh.
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::string bytes;
  // Only a regular file of at most 16 MiB is read at all. The size is compared as unsigned after
  // fstat has succeeded, so the order of these tests matters.
  bool whole = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) <= most_checked;
  if (whole) {
    try {
      char buffer[65536];
      for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        // A signal may interrupt the read before any byte arrives; it is simply tried again.
        if (n < 0 && errno == EINTR) continue;
        // The limit is tested again on what is really read, because the file may grow after fstat.
        if (n <= 0 || bytes.size() + static_cast<std::size_t>(n) > most_checked) {
          // Only a read of 0 bytes, the end of the file, leaves the content whole. A read error (n
          // below 0) and a chunk beyond the limit (n above 0) both give it up.
          whole = n == 0;
          break;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
      }
    } catch (const std::bad_alloc&) {
      // Caught here so that the descriptor is still closed below.
      whole = false;
    }
  }
  close(fd);
  // Part of a file must not be checked: it would look cut short and be refused for a fault it does
  // not have.
  if (!whole) return std::nullopt;
  // The path serves as the name that begins each refusal.
  return check_mesh_text(bytes, path);
}

}  // namespace fieldmesh
