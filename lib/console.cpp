/*
 * Carries a program's reads and writes between its main routine and the process streams, and turns
 * the way the routine ends into an exit status. main_entry answers a command line with arguments
 * first; otherwise it hands descriptors 0, 1 and 2 to run, which builds the Console and calls the
 * routine under guarded. Normal and fatal ends both go through finish_run, which flushes the
 * output before it writes the closing message. The Output is shared by the Console and finish_run,
 * so it lives outside the guarded call.
 */
#include "console.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform.h"

namespace fc {

ReadStatement::ReadStatement(FreeReader& reader) : reader_(reader) { reader_.begin(); }

ReadStatement::~ReadStatement() { reader_.end(); }

// Once ended_ is set it stays set and the reader is not asked again, so later items of the same
// statement keep their contents too.
bool ReadStatement::item(std::int32_t& v) {
  if (!ended_) ended_ = reader_.item(v) == ItemResult::ended;
  return !ended_;
}

bool ReadStatement::item(Real& v) {
  if (ended_) return false;
  float f = v.to_float();
  ItemResult r = reader_.item(f);
  // v is assigned only for a filled item; otherwise it is left alone rather than rewritten from
  // its float copy.
  if (r == ItemResult::filled) v = Real::from_float(f);
  ended_ = r == ItemResult::ended;
  return !ended_;
}

bool ReadStatement::item(double& v) {
  if (!ended_) ended_ = reader_.item(v) == ItemResult::ended;
  return !ended_;
}

Statement::Statement(Console& con, std::string_view format) : st_(con.format(format), con.output()) {}

Statement& Statement::operator<<(std::int32_t v) {
  st_.put(v);
  return *this;
}

Statement& Statement::operator<<(Real v) {
  st_.put(v.to_float());
  return *this;
}

Statement& Statement::operator<<(std::string_view v) {
  st_.put(v);
  return *this;
}

// Each Format has its own allocation, so a reference returned by Console::format stays valid when
// the vector grows.
struct Console::FormatCache {
  std::vector<std::pair<std::string, std::unique_ptr<Format>>> entries;
};

Console::Console(std::string_view program, ByteSource& input, Output& output)
    : program_(program), reader_(input, "input"), output_(output), formats_(std::make_unique<FormatCache>()) {}

// Defined here because destroying formats_ needs the complete FormatCache, which the header only
// declares.
Console::~Console() = default;

const Format& Console::format(std::string_view text) {
  for (const auto& [key, parsed] : formats_->entries) {
    if (key == text) return *parsed;
  }
  formats_->entries.emplace_back(std::string(text), std::make_unique<Format>(text));
  return *formats_->entries.back().second;
}

std::string edited(std::string_view format, Real value) {
  struct Capture : RecordSink {
    std::string text;
    void record(std::string_view rec) override { text += rec; }
  } capture;
  const Format parsed(format);
  WriteStatement st(parsed, capture);
  st.put(value.to_float());
  st.finish();
  return capture.text;
}

// An empty doubt_ means a trusted solution, so cause must not be empty: alone, it would leave the
// run ending with status 0.
void Console::distrust(const std::string& cause) {
  if (!doubt_.empty()) doubt_ += "; and ";
  doubt_ += cause;
}

void Console::end_of_input() {
  int line = reader_.line_number();
  fail(Fatal(FatalKind::input, reader_.source_name() + " ended" +
                                   (line > 0 ? " after line " + std::to_string(line) : std::string(" at once")) +
                                   " where more numbers were needed"));
}

namespace {

std::string output_failure(const ByteSink& out) {
  std::string text = "standard output could not be written";
  if (const auto* fd = dynamic_cast<const FdSink*>(&out); fd != nullptr && fd->error() != 0) {
    text += ": ";
    text += std::strerror(fd->error());
  }
  return text;
}

// The end of a run: the output written so far flushed, then the end message or the diagnostic on err.
// status and diagnostic are those of the fatal error that ended the run, or 0 and nothing.
int finish_run(std::string_view program, Output& output, const ByteSink& out, OutputMode mode, ByteSink& err,
               int status, std::string diagnostic, const std::string& doubt) {
  // A failed flush replaces only a status of 0. After a fatal error the status stays that of the
  // error, and the write failure is added in parentheses. A distrusted solution ends with the
  // output status instead of 5, its doubt kept in the diagnostic.
  if (!output.flush()) {
    if (status == 0) {
      status = static_cast<int>(FatalKind::output);
      diagnostic = output_failure(out);
      if (!doubt.empty()) diagnostic += " (and " + std::string(untrustworthy_lead) + doubt + ")";
    } else {
      diagnostic += " (and " + output_failure(out) + ")";
    }
  }
  // In terminal mode the last line of output is still open: a diagnostic ends it first.
  const std::string open_line = mode == OutputMode::terminal ? "\r\n" : "";
  if (status == 0) {
    if (!doubt.empty()) {
      status = untrustworthy_status;
      err.write(open_line + std::string(program) + ": " + std::string(untrustworthy_lead) + doubt + "\n");
    }
    err.write("\r\nSTOP \r\n");
  } else {
    err.write(open_line + std::string(program) + ": " + diagnostic + "\n");
  }
  return status;
}

}  // namespace

int run(std::string_view program, MainRoutine main_routine, ByteSource& in, ByteSink& out, OutputMode mode,
        ByteSink& err) {
  Output output(out, mode);
  std::string doubt;
  const int status = guarded(
      [&] {
        Console con(program, in, output);
        main_routine(con);
        // Copied out because con is destroyed when this lambda returns. A fatal error skips the
        // copy, so doubt is still empty in the handler.
        doubt = con.doubt();
      },
      [&](const Fatal& fatal) {
        return finish_run(program, output, out, mode, err, fatal.exit_status(), fatal.what(), doubt);
      });
  // A non-zero status comes from the handler, which has already called finish_run; going on would
  // write a second ending.
  if (status != 0) return status;
  return finish_run(program, output, out, mode, err, 0, {}, doubt);
}

int main_entry(Program program, int argc, const char* const* argv, MainRoutine main_routine) {
  const ProgramFacts& facts = facts_of(program);
  if (const auto answered = answer_arguments(facts, argc, argv)) return *answered;
  platform::ignore_broken_pipe();
  FdSource in(0);
  FdSink out(1);
  FdSink err(2);
  return run(facts.name, main_routine, in, out, mode_of(1), err);
}

}  // namespace fc
