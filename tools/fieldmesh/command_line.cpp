/*
 * Turns argv into a checked Command, or throws UsageError with a message that names the option or
 * argument at fault. command_of drives the work: take_options registers handlers that write into
 * the Command, reading the line runs through them, and then the two operands are resolved. Each
 * handler judges its own value alone, through number_of, real_of and group_and_value. Rules that
 * join several options, the program and the input wait for check_applies, since options may come
 * in any order. That check therefore needs the program, the input and the renumber mark to be set
 * first.
 */
#include "command_line.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <type_traits>
#include <utility>

#include <fast_float/fast_float.h>

#include "arguments.h"
#include "gmsh_mesh.h"
#include "output_file.h"
#include "problem_input.h"

namespace fieldmesh {

// The extern declaration in the header gives this constant external linkage; without it a const at
// namespace scope would be local to this source. The ranges quoted here are enforced by the
// handlers in take_options, so change both together.
const char* const usage =
    "usage: fieldmesh PROGRAM INPUT [options]\n"
    "Writes the complete problem input of PROGRAM (lintri, hiorder, hiordtri or satmag) for the mesh of\n"
    "INPUT: a Gmsh geometry (.geo), meshed in two dimensions, or a Gmsh mesh (.msh), used as it is.\n"
    "Boundary and region data come from the mesh's physical groups, given by name or by number.\n"
    "An INPUT that begins with a number is a problem of PROGRAM, written again with its nodes renumbered\n"
    "by reverse Cuthill-McKee (the options of meshes and groups do not apply to it).\n"
    "  --fix GROUP=VALUE       potential VALUE at every node of a physical curve or point\n"
    "  --source GROUP=VALUE    source density VALUE in every element of a physical surface (0 elsewhere)\n"
    "  --material GROUP=N      material number N in every element of a physical surface (satmag; 0 elsewhere)\n"
    "  --order N               triangles of order N, 1 to 4 (hiorder, hiordtri; 1 for lintri and satmag)\n"
    "  --quad                  eight-node quadrilaterals, triangles where they remain (hiorder)\n"
    "  --size H                elements of about size H, whatever sizes the geometry gives (.geo only)\n"
    "  --set NAME=VALUE        any other Gmsh option, such as Mesh.Algorithm=8\n"
    "  --memory MB             memory for Gmsh, beyond what it takes at start (default 1024)\n"
    "  --time S                processor time for Gmsh, in seconds (default 30)\n"
    "  -o FILE, --output FILE  write the problem to FILE (default: standard output)\n"
    "  --verbose               Gmsh's messages and the node numbering's profile on standard error\n"
    "  -h, --help              show this text\n"
    "  --version               show the version\n"
    "  --                      the end of the options: an INPUT named -x follows it\n"
    "Exit status: 0 problem written, 1 mesh or groups refused, 3 problem not written, 64 bad usage.\n";

std::string program_name(Program program) { return std::string(fc::name_of(program)); }

namespace {

// The programs of a two-dimensional mesh.
Program program_of(std::string_view name) {
  // A name that is known but belongs to a program of another dimension is refused just like an
  // unknown one.
  const auto named = fc::program_named(name);
  if (named && fc::facts_of(*named).dimension == 2) return *named;
  std::vector<std::string_view> plane;
  // The names in the message come from the same table as the test above, so a new two-dimensional
  // program appears in it by itself.
  for (const Program p : fc::programs) {
    if (fc::facts_of(p).dimension == 2) plane.push_back(fc::name_of(p));
  }
  std::string names;
  for (std::size_t i = 0; i < plane.size(); ++i) {
    // The first name is tested before the last, so a list of one gets no "or". Three names a, b, c
    // come out as "a, b or c".
    names += std::string(i == 0 ? "" : i + 1 == plane.size() ? " or " : ", ") + std::string(plane[i]);
  }
  throw UsageError("the program is " + names + ", not " + cli::quoted(name));
}

// A whole text that reads as a number: an integer through from_chars, a real through fast_float, where
// the standard library may have no from_chars for reals.
template <typename Number>
std::optional<Number> number_of(std::string_view text) {
  Number v{};
  const char* const end = text.data() + text.size();
  // The two libraries return different result types, so each branch reduces its own to a pair and
  // one check below serves both. The lambda is called on the spot, and v is filled by then.
  const auto [ptr, ec] = [&] {
    if constexpr (std::is_floating_point_v<Number>) {
      const fast_float::from_chars_result r = fast_float::from_chars(text.data(), end, v);
      return std::pair(r.ptr, r.ec);
    } else {
      const std::from_chars_result r = std::from_chars(text.data(), end, v);
      return std::pair(r.ptr, r.ec);
    }
  }();
  // Parsing stops at the first character that doesn't fit, so the end must be reached too: "12x"
  // is refused, and so is "3.5" read as an integer. Empty text and integers out of range fail
  // through ec.
  if (ec != std::errc{} || ptr != end) return std::nullopt;
  return v;
}

// A real that the programs can hold: finite in single precision.
double real_of(std::string_view option, std::string_view text) {
  const auto v = number_of<double>(text);
  // The parser accepts "nan" and "inf", hence the test for finiteness; a NaN would pass the size
  // comparison. 1e39 is a finite double but lies above the single-precision maximum of about
  // 3.4e38, so it is refused.
  if (!v || !std::isfinite(*v) || std::fabs(*v) > std::numeric_limits<float>::max()) {
    throw UsageError(std::string(option) + " takes a real number, not " + cli::quoted(text));
  }
  return *v;
}

// GROUP=VALUE, split at the last '=' so that a group's name may hold one.
std::pair<std::string, std::string_view> group_and_value(std::string_view option, std::string_view text) {
  const auto eq = text.rfind('=');
  // Both sides must hold something: "=3" and "inlet=" are refused. "a=b=3" gives the group "a=b"
  // and the value "3".
  if (eq == std::string_view::npos || eq == 0 || eq + 1 == text.size()) {
    throw UsageError(std::string(option) + " takes GROUP=VALUE, not " + cli::quoted(text));
  }
  // The group is copied, but the value is still a view into text and must be used or copied while
  // that text lives.
  return {std::string(text.substr(0, eq)), text.substr(eq + 1)};
}

// The options that only some programs take, and those that only a geometry or a mesh takes.
void check_applies(const Command& c) {
  const std::string program = program_name(c.program);
  if (c.renumber) {
    // Options not in this table, such as --output and --verbose, pass with a problem as input. A
    // new option for meshes or groups needs a row here.
    const std::pair<bool, const char*> mesh_options[] = {
        {c.order.has_value(), "--order"}, {c.quad, "--quad"},           {c.size.has_value(), "--size"},
        {!c.settings.empty(), "--set"},   {!c.fix.empty(), "--fix"},    {!c.source.empty(), "--source"},
        {!c.material.empty(), "--material"}};
    for (const auto& [given, option] : mesh_options) {
      if (given) {
        throw UsageError(std::string(option) + " applies to a geometry or a mesh: " + cli::printable(c.input) + " holds a problem of " +
                         program + " (it begins with a number), which fieldmesh renumbers as it is");
      }
    }
    // The checks below can be skipped, because the table has already refused every option they
    // look at.
    return;
  }
  const bool high_order = c.program == Program::hiorder || c.program == Program::hiordtri;
  // An explicit --order 1 passes for every program, since it asks for what the first-order ones do
  // anyway.
  if (c.order && *c.order != 1 && !high_order) {
    throw UsageError(program + " takes first-order triangles only: --order " + std::to_string(*c.order) +
                     " applies to hiorder and hiordtri");
  }
  if (c.quad && c.program != Program::hiorder) {
    throw UsageError("--quad applies to hiorder only: " + program + " has no quadrilateral element");
  }
  // Only an order that was given is compared, so --quad alone passes while --quad with --order 3
  // is refused.
  if (c.quad && c.order && *c.order != 2) {
    throw UsageError("the eight-node quadrilateral is of second order: --quad goes with --order 2 or no --order");
  }
  if (c.size && extension_of(c.input) != ".geo") {
    throw UsageError("--size applies to a geometry (.geo): the mesh of " + cli::printable(c.input) + " is used as it is");
  }
  if (!c.material.empty() && c.program != Program::satmag) {
    throw UsageError("--material applies to satmag only: " + program + " has no materials");
  }
}

// The options into the command.
void take_options(cli::CommandLine& line, Command& c) {
  // The handlers keep a reference to c, so it must outlive the reading of the line. Single values
  // are overwritten by a later call, while settings and group values are appended in order.
  line.option({"-o", "--output"}, [&](std::string_view, std::string_view file) {
    if (file.empty()) throw UsageError("the output file name is empty");
    c.output = file;
  });
  line.flag({"--verbose"}, [&] { c.verbose = true; });
  line.flag({"--quad"}, [&] { c.quad = true; });
  line.option({"--order"}, [&](std::string_view, std::string_view text) {
    const auto n = number_of<int>(text);
    if (!n || *n < 1 || *n > 4) throw UsageError("--order takes 1, 2, 3 or 4, not " + cli::quoted(text));
    c.order = *n;
  });
  line.option({"--size"}, [&](std::string_view name, std::string_view text) {
    const double h = real_of(name, text);
    // Zero and negative numbers are valid reals for real_of, so the sign is tested here.
    if (!(h > 0)) throw UsageError("--size takes a positive length");
    c.size = h;
  });
  line.option({"--memory", "--time"}, [&](std::string_view name, std::string_view text) {
    const bool memory = name == "--memory";
    const auto n = number_of<int>(text);
    // The bounds are spelled out again in the message and must change with it. The largest memory,
    // 1048576 MB, is 2^40 bytes once confine multiplies it out, which fits a 64-bit limit.
    if (!n || *n < 1 || *n > (memory ? 1 << 20 : 86400)) {
      throw UsageError(std::string(name) + " takes a whole number of " + (memory ? "MB" : "seconds") + " from 1 to " +
                       (memory ? "1048576" : "86400") + ", not " + cli::quoted(text));
    }
    if (memory) {
      c.limits.memory_mb = static_cast<std::size_t>(*n);
    } else {
      c.limits.time_s = *n;
    }
  });
  line.option({"--set"}, [&](std::string_view name, std::string_view text) {
    auto [option, value] = group_and_value(name, text);
    c.settings.emplace_back(option, std::string(value));
  });
  line.option({"--fix", "--source"}, [&](std::string_view name, std::string_view text) {
    auto [group, value] = group_and_value(name, text);
    (name == "--fix" ? c.fix : c.source).push_back({group, real_of(name, value)});
  });
  line.option({"--material"}, [&](std::string_view name, std::string_view text) {
    auto [group, value] = group_and_value(name, text);
    // The 32-bit type sets the range: 3000000000 is refused as out of range, while a negative
    // number is accepted.
    const auto n = number_of<std::int32_t>(value);
    if (!n) throw UsageError("--material takes a whole number, not " + cli::quoted(value));
    c.material.push_back({group, *n});
  });
}

}  // namespace

Command command_of(int argc, const char* const* argv) {
  Command c;
  cli::CommandLine line("fieldmesh", 2, 2, "a PROGRAM and an INPUT");
  take_options(line, c);
  c.asked = line.read(argc, argv);
  // Help and version requests leave before the operands are indexed, as they may come without any.
  // Program, input and renumber then keep their defaults.
  if (c.asked != cli::Asked::run) return c;
  c.program = program_of(line.operands()[0]);
  c.input = line.operands()[1];
  c.renumber = holds_problem(c.input);
  check_applies(c);
  // Checked before any output is written, so that the problem can't overwrite the input it is made
  // from.
  const cli::NamedFile input[] = {{"the input", c.input}}, output[] = {{"the problem", c.output}};
  if (const auto clash = cli::one_file_twice(input, output)) throw UsageError(*clash);
  return c;
}

}  // namespace fieldmesh
