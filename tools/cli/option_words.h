// The words of a tool's command line, one at a time: an option's value follows it as the next word, or
// stands after the first '=' in the same word (--width=600, --fix=wall=0), or after -o in the same word
// (-oFILE).  The word -- ends the options: every word after it is an operand, even one that starts with
// '-'.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cli {

class OptionWords {
 public:
  OptionWords(int argc, const char* const* argv) : argc_(argc), argv_(argv) {}

  // Moves to the next word; false after the last.
  bool next() {
    if (++i_ >= argc_) return false;
    word_ = argv_[i_];
    attached_.reset();
    if (!operands_only_ && word_ == "--") {
      operands_only_ = true;
      return next();
    }
    // An operand names no option.
    if (operands_only_) {
      name_ = {};
      return true;
    }
    name_ = word_;
    if (word_.starts_with("--") && word_.find('=') != std::string_view::npos) {
      name_ = word_.substr(0, word_.find('='));
      attached_ = word_.substr(word_.find('=') + 1);
    } else if (word_.starts_with("-o") && word_.size() > 2) {
      name_ = "-o";
      attached_ = word_.substr(2);
    }
    return true;
  }

  std::string_view word() const { return word_; }
  // A word that is no option: one after --, one that does not start with '-', or "-" itself (standard
  // input or output).
  bool is_operand() const { return operands_only_ || word_ == "-" || !word_.starts_with("-"); }
  // The option the word names, without a value attached to it.
  std::string_view name() const { return name_; }
  bool has_attached_value() const { return attached_.has_value(); }
  // The option's value: the one attached, or the next word, which it then takes up; none at the end.
  std::optional<std::string_view> value() {
    if (attached_) return attached_;
    if (i_ + 1 >= argc_) return std::nullopt;
    return std::string_view(argv_[++i_]);
  }
  // The same, where a missing value is an Error of the tool, made of the message.
  template <typename Error>
  std::string_view required_value() {
    const auto v = value();
    if (!v) throw Error{std::string(name_) + " needs a value"};
    return *v;
  }

 private:
  int argc_;
  const char* const* argv_;
  int i_ = 0;
  bool operands_only_ = false;
  std::string_view word_, name_;
  std::optional<std::string_view> attached_;
};

}  // namespace cli
