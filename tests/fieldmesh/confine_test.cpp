// The confinement on its own, in a process of the test: what the filter refuses and reports, what it
// lets through, and the mesh pipe's reading of bytes that it cannot trust.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <functional>
#include <limits>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "confine.h"
#include "mesh_pipe.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a scratch folder holding one file, kept, of 5 bytes, and a way to run a function
// under the filter. The filter is installed in a forked child only, so the test process itself
// stays free to write and to remove the folder afterwards.
class Confined : public testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folders.
    dir_ = fs::temp_directory_path() / ("fieldmesh-confine-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    std::ofstream(dir_ / "kept") << "kept\n";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the attempt in a confined child; returns its exit status, which the attempt makes, and the
  // records of its refusals.
  int confined(const std::function<int()>& attempt, std::vector<std::string>& refusals) const {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    // The child starts as a copy of the test, so the attempt can use what it captured. What it
    // changes there stays in the child: only the exit status and the pipe's bytes come back.
    const pid_t child = fork();
    if (child == 0) {
      close(ends[0]);
      try {
        // The child hands over the pipe's write end, on which its records reach the parent. Should
        // this throw, the child exits with 100, which no attempt here returns, so a failed setup
        // can't pass for a refusal.
        fieldmesh::confine(ends[1], {256, 10});
      } catch (...) {
        _exit(100);
      }
      fieldmesh::report_refusals(true);
      // _exit ends the child at once. Returning instead would run the rest of the test a second
      // time in the copy, TearDown and its removal of the folder included.
      _exit(attempt());
    }
    // The parent's copy of the write end must go before the loop below: while it is open, read
    // never reports the end of the pipe and the test hangs.
    close(ends[1]);
    std::string bytes;
    char buffer[4096];
    // Reads to the end before waiting for the child. In the other order, a child that filled the
    // pipe would block in its write while the parent waited for it.
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    bool cut = false;
    for (const fieldmesh::Record& r : fieldmesh::records_of(bytes, cut)) {
      if (r.kind == fieldmesh::refusal_record) refusals.emplace_back(r.payload);
    }
    EXPECT_FALSE(cut);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    // A child ended by a signal gives -1, which no exit status can equal, as those run from 0 to
    // 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  fs::path dir_;
};

// 0 when the call failed with EPERM, 1 when it did anything else.
int refused(int result) { return result == -1 && errno == EPERM ? 0 : 1; }

TEST_F(Confined, TheFilterRefusesProgramsProcessesAndWritesAndSaysWhich) {
  const std::string made = (dir_ / "made").string(), kept = (dir_ / "kept").string();
  struct Case {
    const char* checks;
    std::function<int()> attempt;
    std::string reported;
  };
  // Each attempt returns 0 only for a call that failed with EPERM, so 0 from confined means
  // refused, and reported is the whole text of the one record expected with it.
  const Case cases[] = {
      {"a program",
       [] {
         char* const argv[] = {const_cast<char*>("/bin/true"), nullptr};
         return refused(execve("/bin/true", argv, environ));
       },
       "run the program /bin/true"},
      {"a new process", [] { return refused(static_cast<int>(fork())); }, "start a process"},
      {"a file made", [&] { return refused(open(made.c_str(), O_WRONLY | O_CREAT, 0644)); },
       "open " + made + " for writing"},
      {"a file opened for writing", [&] { return refused(open(kept.c_str(), O_RDWR)); },
       "open " + kept + " for writing"},
      {"a file appended to", [&] { return refused(open(kept.c_str(), O_RDONLY | O_APPEND)); },
       "open " + kept + " for writing"},
      {"a file truncated", [&] { return refused(open(kept.c_str(), O_RDONLY | O_TRUNC)); },
       "open " + kept + " for writing"},
      {"a file removed", [&] { return refused(unlink(kept.c_str())); }, "remove " + kept},
      {"a file renamed", [&] { return refused(rename(kept.c_str(), made.c_str())); }, "rename " + kept},
      {"a folder made", [&] { return refused(mkdir(made.c_str(), 0755)); }, "make the folder " + made},
      {"the mode of a file opened for reading",
       [&] {
         // Opening for reading has to succeed here, since the call under test is fchmod on the
         // descriptor. A failed open returns 2, apart from the 1 of an fchmod that was not
         // refused.
         const int fd = open(kept.c_str(), O_RDONLY);
         return fd < 0 ? 2 : refused(fchmod(fd, 0777));
       },
       "change the mode of a file"},
      {"fieldmesh traced", [] { return refused(static_cast<int>(ptrace(PTRACE_ATTACH, getppid(), nullptr, nullptr))); },
       "trace a process"},
      {"fieldmesh's memory written",
       [] {
         char byte = 0;
         const iovec local{&byte, 1}, remote{&byte, 1};
         return refused(static_cast<int>(process_vm_writev(getppid(), &local, 1, &remote, 1, 0)));
       },
       "write into another process"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.checks);
    std::vector<std::string> refusals;
    EXPECT_EQ(confined(c.attempt, refusals), 0);
    // Stops the test unless there is exactly one record, since the next line reads refusals[0].
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0], c.reported);
    EXPECT_FALSE(fs::exists(made));
    // Still the 5 bytes of "kept\n": the file was not truncated, removed or renamed. The cases
    // share the folder, so each also relies on those before it having changed nothing.
    EXPECT_EQ(fs::file_size(kept), 5u);
  }
}

TEST_F(Confined, TheFilterLetsFilesBeReadAndThreadsRun) {
  const std::string kept = (dir_ / "kept").string();
  std::vector<std::string> refusals;
  const int status = confined(
      [&] {
        const int fd = open(kept.c_str(), O_RDONLY);
        char text[5];
        // The return values 1, 2 and 3 tell which step failed: the plain read, the stream, or the
        // thread.
        if (fd < 0 || read(fd, text, sizeof text) != 5) return 1;
        close(fd);
        if (!std::ifstream(kept)) return 2;
        int sum = 0;
        // A thread is started by a clone call too, so the filter has to tell it from the new
        // process that it refuses.
        std::thread worker([&] { sum = 42; });
        worker.join();
        return sum == 42 ? 0 : 3;
      },
      refusals);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(refusals.empty());
}

TEST(MeshPipe, BytesThatCannotBeTrustedAreRefused) {
  fieldmesh::Mesh mesh;
  mesh.nodes = {{1, {0, 0, 0}}, {2, {1, 0, 0}}, {3, {0, 1, 0}}};
  // The last list holds two reference coordinates for each of the 3 nodes: (0, 0), (1, 0) and (0,
  // 1). The cases below spoil it in two ways.
  mesh.types[2] = {"Triangle 3", 2, 1, 3, 3, {0, 0, 1, 0, 0, 1}};
  mesh.elements = {{2, {1, 2, 3}, 1}};
  mesh.groups = {{1, 5, "left", {4}, {1, 3}}};
  const std::string bytes = fieldmesh::mesh_bytes(mesh);
  const fieldmesh::Mesh back = fieldmesh::mesh_of_bytes(bytes, {10, 10});
  EXPECT_EQ(back.nodes, mesh.nodes);
  EXPECT_EQ(back.elements.at(0).nodes, mesh.elements[0].nodes);
  EXPECT_EQ(back.groups.at(0).name, "left");
  EXPECT_EQ(back.groups.at(0).nodes, mesh.groups[0].nodes);

  // Writes the mesh to bytes, reads them back under the bound and returns the refusal's message.
  // An accepted mesh gives an empty string, in which no expected text is found, so the check
  // fails.
  const auto refusal = [](const fieldmesh::Mesh& m, fieldmesh::MeshBound most = {10, 10}) -> std::string {
    try {
      fieldmesh::mesh_of_bytes(fieldmesh::mesh_bytes(m), most);
    } catch (const fieldmesh::MeshError& e) {
      return e.what();
    }
    return "";
  };
  EXPECT_NE(refusal(mesh, {2, 10}).find("3 nodes, beyond the 2"), std::string::npos);
  EXPECT_NE(refusal(mesh, {10, 0}).find("1 elements, beyond the 0"), std::string::npos);
  // 1e39 and -1e39 are finite doubles, but beyond the range of a float, which ends near 3.4e38.
  // They are refused like NaN and infinity.
  for (double bad : {std::nan(""), 1e39, -1e39, std::numeric_limits<double>::infinity()}) {
    fieldmesh::Mesh m = mesh;
    // The y of node 2, whose x stays 1, hence the "(1, " in the expected message.
    m.nodes[2][1] = bad;
    EXPECT_NE(refusal(m).find("node 2 of the mesh lies at (1, "), std::string::npos) << bad;
  }
  fieldmesh::Mesh named = mesh;
  // The newline and the escape character each come back as '?', so a name can neither start a line
  // of its own nor control a terminal. The printable "[2J" stays.
  named.groups[0].name = "left\nfieldmesh: forged\033[2J";
  EXPECT_EQ(fieldmesh::mesh_of_bytes(fieldmesh::mesh_bytes(named), {10, 10}).groups.at(0).name,
            "left?fieldmesh: forged?[2J");
  fieldmesh::Mesh wrong_count = mesh;
  wrong_count.elements[0].nodes.push_back(1);
  EXPECT_NE(refusal(wrong_count).find("is not one of the 3 nodes of its type"), std::string::npos);
  fieldmesh::Mesh unknown_type = mesh;
  unknown_type.elements[0].type = 9;
  EXPECT_NE(refusal(unknown_type).find("is not one of the types described"), std::string::npos);
  fieldmesh::Mesh off_lattice = mesh;
  // The points become (0, 0), (1, 0) and (1, 0): the count is right, but one is doubled and (0, 1)
  // is absent.
  off_lattice.types[2].local = {0, 0, 1, 0, 1, 0};
  EXPECT_NE(refusal(off_lattice).find("not the points of a triangle's lattice"), std::string::npos);
  fieldmesh::Mesh short_local = mesh;
  short_local.types[2].local.pop_back();
  EXPECT_NE(refusal(short_local).find("5 reference coordinates for its 3 nodes"), std::string::npos);

  // Every cut of the bytes is refused, never read past its end.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    // Runs from no bytes at all to all but the last one. The whole string was read successfully
    // above, so each refusal here comes from the cut alone.
    EXPECT_THROW(fieldmesh::mesh_of_bytes(std::string_view(bytes).substr(0, n), {10, 10}), fieldmesh::MeshError) << n;
  }
  // A count far beyond the bytes that follow it is refused before anything is made of it.
  std::string huge = bytes;
  huge[0] = huge[1] = huge[2] = '\xff';
  // The node bound is the largest std::size_t, which no count can exceed, so the refusal has to
  // come from the bytes that are left and not from the bound.
  EXPECT_THROW(fieldmesh::mesh_of_bytes(huge, {~std::size_t{0}, 10}), fieldmesh::MeshError);

  bool cut = false;
  const std::string records = fieldmesh::record('S', "loading") + fieldmesh::record('G', bytes);
  EXPECT_EQ(fieldmesh::records_of(records, cut).size(), 2u);
  EXPECT_FALSE(cut);
  // Without its last byte the second record is incomplete: it is left out, the whole one before it
  // is still returned, and cut is set.
  EXPECT_EQ(fieldmesh::records_of(std::string_view(records).substr(0, records.size() - 1), cut).size(), 1u);
  EXPECT_TRUE(cut);
}

}  // namespace
