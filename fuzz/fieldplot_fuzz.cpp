// fieldplot on the fuzzed bytes as a report: read, drawn in each kind of picture and written as a VTK
// file.  Besides the sanitizers' findings, a run is a finding when
// - a report that cannot be read is refused otherwise than with a ReportError (an exception escapes), or
//   with one whose line lies beyond the lines of the text or whose message is empty or more than one line;
// - a report that was read cannot be drawn for another reason than that nothing of it can be drawn;
// - a picture or a VTK file is not well-formed XML, or a picture holds a coordinate that is not a number.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "picture.h"
#include "report.h"
#include "vtu.h"
#include "xml_check.h"

namespace {

[[noreturn]] void finding(const std::string& what, std::string_view document = {}) {
  std::fprintf(stderr, "FINDING in fieldplot: %s\n--- document:\n%.4000s\n", what.c_str(),
               std::string(document).c_str());
  std::abort();
}

// The lines of the text as the report reader counts them.
int line_count(std::string_view text) {
  int lines = 0;
  for (std::size_t at = 0; at < text.size(); ++lines) {
    const std::size_t lf = text.find('\n', at);
    at = lf == std::string_view::npos ? text.size() : lf + 1;
  }
  return lines;
}

void check_refusal(const fieldplot::ReportError& e, int lines) {
  const std::string what = e.what();
  if (e.line() < 0 || e.line() > lines) {
    finding("a refusal on line " + std::to_string(e.line()) + " of " + std::to_string(lines) + ": " + what);
  }
  if (what.empty() || what.find('\n') != std::string::npos) finding("a refusal that is not one line: " + what);
}

void check_document(const std::string& document, std::string_view kind) {
  const fieldplot_test::XmlCheck xml = fieldplot_test::check_xml(document);
  if (!xml.well_formed) finding(std::string(kind) + " that is not well-formed XML: " + xml.problem, document);
}

// A picture places everything by numbers: one that is not finite shows nothing or breaks the picture.
void check_numbers(const std::string& svg) {
  for (std::string_view bad : {"nan", "inf"}) {
    if (svg.find(bad) != std::string::npos) finding("a picture with " + std::string(bad) + " in it", svg);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const int lines = line_count(text);
  const fieldplot::Refusable<fieldplot::Report> read = fieldplot::read_report(text);
  if (!read) {
    check_refusal(*read.refusal(), lines);
    return 0;
  }
  const fieldplot::Report& report = *read;
  if (report.lines > lines) finding("a report of more lines than the text holds");

  fieldplot::Options plain;
  fieldplot::Options bare;
  bare.mesh = false;
  bare.contours = 0;
  bare.width = 100;
  fieldplot::Options flux;
  flux.field = fieldplot::Shown::flux_density;
  flux.contours = 100;
  for (const fieldplot::Options* options : {&plain, &bare, &flux}) {
    if (options->field == fieldplot::Shown::flux_density && report.program != fieldplot::Program::satmag) continue;
    const fieldplot::Refusable<std::string> svg = fieldplot::draw(report, *options);
    if (svg) {
      check_document(*svg, "a picture");
      check_numbers(*svg);
    } else {
      const fieldplot::ReportError& e = *svg.refusal();
      if (e.line() != 0) finding("a report read whole that the picture refuses at line " + std::to_string(e.line()));
      check_refusal(e, lines);
    }
  }
  check_document(fieldplot::vtu(report), "a VTK file");
  return 0;
}
