/*
 * Writes the text piece by piece until none is left or a write reports an error.
 */
#include "standard_output.h"

#include "platform.h"

namespace cli {

std::optional<std::string> write_standard_output(std::string_view text) {
  namespace platform = fc::platform;
  platform::ignore_broken_pipe();
  while (!text.empty()) {
    const platform::Transfer moved = platform::write_some(platform::standard_output, text.data(), text.size());
    if (moved.error != 0) return platform::error_text(moved.error);
    // A write may take only part; the rest goes round again.
    text.remove_prefix(moved.bytes);
  }
  return std::nullopt;
}

}  // namespace cli
