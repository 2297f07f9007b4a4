// The files a tool writes, on a system without POSIX files (WASI): standard output for "-", any other
// file written in place through the C streams, as the shell's `>` would, and two outputs told to be one
// file by their names alone, the system having no identities of files to compare.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "output.h"
#include "output_file.h"
#include "platform.h"

namespace cli {

std::optional<std::string> one_file_twice(std::span<const NamedFile> inputs, std::span<const NamedFile> outputs) {
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const NamedFile& out = outputs[i];
    for (std::size_t j = 0; j < i; ++j) {
      if (outputs[j].path != out.path) continue;
      return std::string(outputs[j].what) + " and " + std::string(out.what) + " cannot both go to " +
             (out.path == "-" ? std::string("standard output") : printable(out.path));
    }
    if (out.path == "-") continue;
    for (const NamedFile& in : inputs) {
      if (in.path != out.path) continue;
      return std::string(out.what) + " cannot overwrite " + std::string(in.what) + " " + printable(in.path);
    }
  }
  return std::nullopt;
}

std::optional<std::string> write_output(std::string_view path, std::string_view text) {
  fc::platform::ignore_broken_pipe();
  if (path == "-") {
    fc::FdSink sink(fc::platform::standard_output);
    if (!sink.write(text)) return fc::platform::error_text(sink.error());
    return std::nullopt;
  }
  std::FILE* file = std::fopen(std::string(path).c_str(), "wb");
  if (file == nullptr) return std::strerror(errno);
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  const int error = errno;
  if (std::fclose(file) != 0 || !written) return std::strerror(written ? errno : error);
  return std::nullopt;
}

}  // namespace cli
