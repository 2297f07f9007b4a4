/*
 * Checks one document in a single forward pass by recursive descent, stopping at the first
 * violation. check_xml() gives the text to a Checker, whose methods each consume one construct and
 * advance a shared byte position. element() and content() call each other for nested tags, so the
 * call stack remembers which end tags are still due. A violation is thrown as Malformed from
 * whatever depth it occurs at, and check_xml() turns it into a result carrying the message.
 */
#include "xml_check.h"

#include <cctype>
#include <set>
#include <stdexcept>

namespace fieldplot_test {

namespace {

struct Malformed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Good for one run: neither the position nor the element count is reset. The text is only viewed,
// so it must outlive the object.
class Checker {
 public:
  explicit Checker(std::string_view doc) : d_(doc) {}

  XmlCheck run() {
    XmlCheck result;
    if (starts("<?xml")) declaration();
    misc();
    if (i_ >= d_.size() || d_[i_] != '<') fail("no root element");
    element(&result);
    misc();
    if (i_ != d_.size()) fail("content after the root element");
    result.well_formed = true;
    result.elements = elements_;
    return result;
  }

 private:
  // The offset is where scanning stood, often just past the culprit: "<a></b>" reports byte 6,
  // after the name b has been read.
  [[noreturn]] void fail(const std::string& what) const {
    throw Malformed(what + " at byte " + std::to_string(i_));
  }

  // The position may equal the size, where substr() gives an empty view and nothing matches; past
  // the size it would throw std::out_of_range, which check_xml() does not catch.
  bool starts(std::string_view s) const { return d_.substr(i_).starts_with(s); }

  void expect(std::string_view s) {
    if (!starts(s)) fail("expected '" + std::string(s) + "'");
    i_ += s.size();
  }

  bool space() const {
    return i_ < d_.size() && (d_[i_] == ' ' || d_[i_] == '\t' || d_[i_] == '\n' || d_[i_] == '\r');
  }
  void skip_space() {
    while (space()) ++i_;
  }

  // Bytes from 0x80 up count as letters, so UTF-8 names pass without being decoded. The cast
  // matters where char is signed.
  static bool name_start(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' ||
           static_cast<unsigned char>(c) >= 0x80;
  }
  static bool name_char(char c) { return name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

  std::string name() {
    if (i_ >= d_.size() || !name_start(d_[i_])) fail("expected a name");
    const std::size_t begin = i_;
    while (i_ < d_.size() && name_char(d_[i_])) ++i_;
    return std::string(d_.substr(begin, i_ - begin));
  }

  // A character allowed in a document: tab, line ends and everything from the blank on.
  void character() {
    const unsigned char c = static_cast<unsigned char>(d_[i_]);
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') fail("control character");
    ++i_;
  }

  void reference() {
    expect("&");
    // "#x" has to be tried before "#", which matches it too.
    if (starts("#x")) {
      i_ += 2;
      const std::size_t begin = i_;
      while (i_ < d_.size() && std::isxdigit(static_cast<unsigned char>(d_[i_]))) ++i_;
      if (i_ == begin) fail("empty character reference");
    } else if (starts("#")) {
      ++i_;
      const std::size_t begin = i_;
      while (i_ < d_.size() && d_[i_] >= '0' && d_[i_] <= '9') ++i_;
      if (i_ == begin) fail("empty character reference");
    } else {
      // A document type declaration is refused as an element without a name, so no document can
      // add entities to these five.
      static const std::set<std::string> predefined{"amp", "lt", "gt", "quot", "apos"};
      if (predefined.count(name()) == 0) fail("reference to an undeclared entity");
    }
    expect(";");
  }

  void comment() {
    expect("<!--");
    // The end mark is tested before the bare "--" it begins with; "--->" therefore fails at its
    // first hyphen.
    while (!starts("-->")) {
      if (i_ >= d_.size()) fail("comment not closed");
      if (starts("--")) fail("'--' inside a comment");
      character();
    }
    i_ += 3;
  }

  void processing_instruction() {
    expect("<?");
    name();
    while (!starts("?>")) {
      if (i_ >= d_.size()) fail("processing instruction not closed");
      character();
    }
    i_ += 2;
  }

  void declaration() { processing_instruction(); }

  // Comments, processing instructions and blanks around the root element.
  void misc() {
    while (true) {
      skip_space();
      if (starts("<!--")) {
        comment();
      } else if (starts("<?")) {
        processing_instruction();
      } else {
        return;
      }
    }
  }

  void attribute_value() {
    if (i_ >= d_.size() || (d_[i_] != '"' && d_[i_] != '\'')) fail("attribute value not quoted");
    const char quote = d_[i_++];
    while (i_ < d_.size() && d_[i_] != quote) {
      if (d_[i_] == '<') fail("'<' in an attribute value");
      if (d_[i_] == '&') {
        reference();
      } else {
        character();
      }
    }
    if (i_ >= d_.size()) fail("attribute value not closed");
    ++i_;
  }

  // Only the outermost call gets a non-null root; nested ones pass nullptr and just add to the
  // count.
  void element(XmlCheck* root) {
    expect("<");
    const std::string tag = name();
    ++elements_;
    std::set<std::string> seen;
    while (true) {
      // Recorded before the blanks are skipped: "/>" and ">" may follow directly, but x="1"y="2"
      // is refused.
      const bool separated = space();
      skip_space();
      if (starts("/>")) {
        i_ += 2;
        return;
      }
      if (starts(">")) {
        ++i_;
        break;
      }
      if (!separated) fail("attributes must be separated by blanks");
      const std::string attr = name();
      if (!seen.insert(attr).second) fail("attribute '" + attr + "' repeated");
      skip_space();
      expect("=");
      skip_space();
      const std::size_t value_begin = i_ + 1;
      attribute_value();
      // The position is now one past the closing quote. With the opening quote of "ab" at byte 10,
      // the value begins at 11 and scanning stops at 14, giving length 14 - 1 - 11 = 2. References
      // are kept as written, not expanded.
      if (root != nullptr) root->root_attributes[attr] = std::string(d_.substr(value_begin, i_ - 1 - value_begin));
    }
    if (root != nullptr) root->root = tag;
    content();
    expect("</");
    if (name() != tag) fail("end tag does not match <" + tag + ">");
    skip_space();
    expect(">");
  }

  void content() {
    while (true) {
      if (i_ >= d_.size()) fail("element not closed");
      // The end tag is left unread for element(), which compares its name.
      if (starts("</")) return;
      if (starts("<!--")) {
        comment();
      } else if (starts("<![CDATA[")) {
        const std::size_t end = d_.find("]]>", i_);
        if (end == std::string_view::npos) fail("CDATA section not closed");
        i_ = end + 3;
      } else if (starts("<?")) {
        // This and the branches above must precede the plain '<' test, since their openings also
        // start with '<'.
        processing_instruction();
      } else if (d_[i_] == '<') {
        element(nullptr);
      } else if (d_[i_] == '&') {
        reference();
      } else if (starts("]]>")) {
        fail("']]>' in text");
      } else {
        character();
      }
    }
  }

  std::string_view d_;
  std::size_t i_ = 0;
  int elements_ = 0;
};

}  // namespace

XmlCheck check_xml(std::string_view doc) {
  try {
    return Checker(doc).run();
  } catch (const Malformed& e) {
    // A fresh result, so attributes gathered before the failure are dropped and well_formed keeps
    // its default of false.
    XmlCheck bad;
    bad.problem = e.what();
    return bad;
  }
}

}  // namespace fieldplot_test
