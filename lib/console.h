// The console of a program: its free-format input, its formatted output and how it ends.
//
// A program's routines read and write through the Console they are given.  The program's main routine
// runs inside run() (tests and fuzzing, on given bytes) or main_entry() (the real process); a fatal error
// anywhere ends it there (fatal.h): one diagnostic line goes to standard error, and the status is its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "arith.h"
#include "command.h"
#include "fatal.h"
#include "format.h"
#include "output.h"
#include "reader.h"

namespace fc {

class Console;

// One free-format read statement; it ends (the rest of its last line is discarded) when destroyed.
class ReadStatement {
 public:
  explicit ReadStatement(FreeReader& reader);
  ~ReadStatement();
  ReadStatement(const ReadStatement&) = delete;
  ReadStatement& operator=(const ReadStatement&) = delete;

  // Each fills the next item; false once the input has ended (the item keeps its contents).
  bool item(std::int32_t& v);
  bool item(Real& v);
  bool item(double& v);

 private:
  FreeReader& reader_;
  bool ended_ = false;
};

// One formatted write statement on standard output, its list given value by value (Console::write_list).
class Statement {
 public:
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& operator<<(std::int32_t v);
  Statement& operator<<(Real v);
  Statement& operator<<(std::string_view v);

 private:
  friend class Console;
  Statement(Console& con, std::string_view format);
  void finish() { st_.finish(); }

  WriteStatement st_;
};

class Console {
 public:
  Console(std::string_view program, ByteSource& input, Output& output);

  std::string_view program() const { return program_; }
  FreeReader& reader() { return reader_; }
  Output& output() { return output_; }

  // A read statement with an end-of-input action: false when the input ended before every item was filled
  // (items filled earlier keep their new values).
  template <class... Items>
  bool read(Items&... items) {
    ReadStatement st(reader_);
    return (st.item(items) && ...);
  }

  // A read statement without an end-of-input action: the end of input is fatal.
  template <class... Items>
  void read_or_fail(Items&... items) {
    if (!read(items...)) end_of_input();
  }

  // The end of input where the read has no end-of-input action.
  [[noreturn]] void end_of_input();

  // One write statement; false once standard output has failed.
  template <class... Values>
  bool write(std::string_view format, const Values&... values) {
    Statement st(*this, format);
    if constexpr (sizeof...(values) > 0) (st << ... << values);
    st.finish();
    return output_.ok();
  }

  // One write statement whose list fill(st) builds in a loop (st << value ...).  A fault while fill forms
  // the values ends the run before the statement finishes: the record being built is lost, as it would be
  // had the fault struck before the write began.  False once standard output has failed.
  template <class Fill>
  bool write_list(std::string_view format, const Fill& fill) {
    Statement st(*this, format);
    fill(st);
    st.finish();
    return output_.ok();
  }

  // The parsed form of a format text; each distinct text is parsed once per run.
  const Format& format(std::string_view text);

  // The run will end normally, but its solution is not to be trusted: `cause` says why and what to check
  // ("the pivot of node 6 ...; check ...").  Said on standard error before the end message, and the
  // status becomes untrustworthy_status.  Several causes stand on the one line, joined by "; and ".
  void distrust(const std::string& cause);
  const std::string& doubt() const { return doubt_; }  // empty while the solution is trusted

 private:
  std::string program_;
  std::string doubt_;
  FreeReader reader_;
  Output& output_;
  struct FormatCache;
  std::unique_ptr<FormatCache> formats_;

 public:
  ~Console();
};

// A value as a format text edits it, for a diagnostic that quotes a table: edited("(1p e8.2)", convgc) is
// "3.27E-02".  The format must take the one value and make one record.
std::string edited(std::string_view format, Real value);

// The exit status of an internal fault of a program (an index outside its storage, a bad format text).
inline constexpr int internal_fault_status = static_cast<int>(FatalKind::internal);

// The exit status of a run that ended normally with a solution not to be trusted (Console::distrust), and
// the words that begin the cause on its line of standard error, after "program: ".
inline constexpr int untrustworthy_status = 5;
inline constexpr std::string_view untrustworthy_lead = "the solution is not to be trusted: ";

using MainRoutine = void (*)(Console& con);

// Runs main_routine on the given input and output.  Normal end: the output is flushed, CR LF "STOP " CR LF
// goes to err and the status is 0; where the routine distrusted its solution, the line "program: the
// solution is not to be trusted: cause" comes before the end message and the status is
// untrustworthy_status.  A fatal error: the output written so far is flushed, one diagnostic line
// "program: what happened" goes to err, and the status is that of its kind (fatal.h).  Output that could
// not be written ends with a diagnostic and the output status, never 0.
int run(std::string_view program, MainRoutine main_routine, ByteSource& in, ByteSink& out,
        OutputMode mode, ByteSink& err);

// The real process: standard input, standard output (its mode from whether it is a terminal) and
// standard error; a closed pipe is reported as a write failure, not a signal.  A command line with
// arguments is answered by answer_arguments instead, and the input is not read.
int main_entry(Program program, int argc, const char* const* argv, MainRoutine main_routine);

}  // namespace fc
