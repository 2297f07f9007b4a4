// Files the tests read: inputs, recordings and expected outputs; and the folder they are read in.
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

// The current directory changed for as long as the object lives: hiorder and hiordtri read their data
// files from it.
class InDirectory {
 public:
  explicit InDirectory(const std::filesystem::path& dir) : home_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~InDirectory() { std::filesystem::current_path(home_); }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  std::filesystem::path home_;
};

}  // namespace fc_test
