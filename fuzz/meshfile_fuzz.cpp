// fieldmesh's own check of a mesh file, which runs in fieldmesh's process before Gmsh's confined reader:
// the fuzzed bytes as the file.  Besides the sanitizers' findings, a finding is a refusal that does not
// name the file and a line or byte, or that spans more than one line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "mesh_file_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::optional<std::string> why = fieldmesh::check_mesh_text(bytes, "fuzzed.msh");
  if (why && ((!why->starts_with("fuzzed.msh line ") && !why->starts_with("fuzzed.msh byte ")) ||
              why->find('\n') != std::string::npos)) {
    std::fprintf(stderr, "FINDING in the mesh file check: %.4000s\n", why->c_str());
    std::abort();
  }
  return 0;
}
