// Runs of hiorder and hiordtri, and of their routines, inside the console, for the tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unistd.h>

#include "console.h"
#include "files.h"
#include "program_run.h"
#include "records.h"

namespace harness {

using fc_test::Result;
using fc_test::run;

// A run of some routines, given as the body of a main routine, so that their fatal errors end the run
// exactly as they would end the program.
inline std::function<void(fc::Console&)>& current_body() {
  static std::function<void(fc::Console&)> body;
  return body;
}

inline Result run_body(std::string_view input, std::function<void(fc::Console&)> body,
                       std::string_view program = "hiorder") {
  current_body() = std::move(body);
  Result r = run(program, [](fc::Console& con) { current_body()(con); }, input);
  current_body() = nullptr;
  return r;
}

using fc_test::lines;

// The committed universal matrix files.
inline std::filesystem::path data_dir() { return HIORDER_DATA_DIR; }

using fc_test::InDirectory;

// An empty directory of its own for a test, removed afterwards.
class ScratchDir {
 public:
  ScratchDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "hiorder-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
                       std::to_string(::getpid());
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    path_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace harness
