// Files the tests read: inputs, recordings and expected outputs.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fc_test {

// A file's bytes; a file that cannot be opened fails the test.
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.is_open()) << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A text file's lines as file-mode records: each ended by CR LF instead of its line feed.
inline std::string read_records(const std::filesystem::path& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in.is_open()) << path;
  std::string text, line;
  while (std::getline(in, line)) text += line + "\r\n";
  return text;
}

}  // namespace fc_test
