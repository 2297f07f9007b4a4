/*
 * Checks how records turn into bytes, from the line controls of the two output modes through
 * buffering down to writes on a descriptor. A record given to Output is encoded according to the
 * mode, gathered in a buffer and handed to a ByteSink when the buffer is full or flushed. The
 * tests look from the sink end: a string, a scripted sink that fails on cue, or a descriptor on a
 * pipe, a full device or a pseudo-terminal. The last test joins mode_of, formatting, buffering and
 * the descriptor sink into one path.
 */
#include "output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <pthread.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "format.h"

namespace {

using Records = std::vector<std::string>;

std::string sp(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

std::string through(fc::OutputMode mode, const Records& records) {
  fc::StringSink sink;
  fc::Output out(sink, mode);
  for (const std::string& r : records) out.record(r);
  // The flush has to come before the data is returned, since short records are still in the buffer
  // until then.
  EXPECT_TRUE(out.flush());
  return sink.data;
}

// Remembers every write it is given; fails every write from the given one on (counting from 1).
class ScriptedSink : public fc::ByteSink {
 public:
  explicit ScriptedSink(int first_failure = 0) : first_failure_(first_failure) {}
  bool write(std::string_view bytes) override {
    // The write is remembered before the verdict, so a failed write counts too. With
    // first_failure_ 2 the first write succeeds (1 < 2) and the second fails; 0 means that no
    // write fails.
    writes.emplace_back(bytes);
    return first_failure_ == 0 || static_cast<int>(writes.size()) < first_failure_;
  }
  std::vector<std::string> writes;

 private:
  int first_failure_;
};

TEST(FileMode, EveryRecordWholeFollowedByCrLf) {
  struct Case {
    const char* what;
    Records records;
    std::string bytes;
  };
  const Case cases[] = {
      {"a record with a blank first", {" a b"}, " a b\r\n"},
      {"an empty record is a single blank", {""}, " \r\n"},
      {"a record of one blank", {" "}, " \r\n"},
      {"the first character is written as it is", {"0x", "1y", "+z", "&w"}, "0x\r\n1y\r\n+z\r\n&w\r\n"},
      {"no records, no bytes", {}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(through(fc::OutputMode::file, c.records), c.bytes) << c.what;
  }
}

TEST(TerminalMode, TheFirstCharacterSelectsTheLineControl) {
  struct Case {
    const char* what;
    Records records;
    std::string bytes;
  };
  // The control goes in front of the text and nothing follows it, which is why "&b" after " a"
  // gives "ab" on one line.
  const Case cases[] = {
      {"blank: new line", {" abc"}, "\r\nabc"},
      {"0: one empty line first", {"0abc"}, "\r\n\nabc"},
      {"1: new page", {"1abc"}, "\r\n\fabc"},
      {"+: back to the start of the line", {"+abc"}, "\rabc"},
      {"&: the record continues the line", {"&abc"}, "abc"},
      {"an unlisted character counts as a blank", {"xabc"}, "\r\nabc"},
      {"an empty record counts as a blank", {""}, "\r\n"},
      {"a single blank is an empty line", {" "}, "\r\n"},
      {"the line control comes before each record", {" a", "&b", "+c", " d"}, "\r\na" "b" "\rc" "\r\nd"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(through(fc::OutputMode::terminal, c.records), c.bytes) << c.what;
  }
}

// The node-list heading: a format with an empty list, five records.
void node_heading(fc::OutputMode mode, fc::ByteSink& sink) {
  // The slashes end records: one blank, an empty one, the title, the column names and a last blank
  // make five.
  fc::Format heading("(1x // 8x, 'Input node list' / 3x, 'n', 8x, 'x',                   11x, 'y' / 1x)");
  fc::Output out(sink, mode);
  fc::WriteStatement(heading, out).finish();
  EXPECT_TRUE(out.flush());
}

const std::string heading_in_file_mode =
    " \r\n \r\n" + sp(8) + "Input node list\r\n" + sp(3) + "n" + sp(8) + "x" + sp(11) + "y\r\n \r\n";
// Here the first blank of each record is spent on the line control, so 8 and 3 blanks become 7 and
// 2. The three leading CR LF belong to the two blank records and to the title line itself.
const std::string heading_in_terminal_mode =
    "\r\n\r\n\r\n" + sp(7) + "Input node list\r\n" + sp(2) + "n" + sp(8) + "x" + sp(11) + "y\r\n";

TEST(Modes, TheNodeListHeadingInBothModes) {
  fc::StringSink file, terminal;
  node_heading(fc::OutputMode::file, file);
  node_heading(fc::OutputMode::terminal, terminal);
  EXPECT_EQ(file.data, heading_in_file_mode);
  EXPECT_EQ(terminal.data, heading_in_terminal_mode);
}

TEST(Buffering, BytesReachTheSinkOnceTheBufferHoldsFourKiB) {
  ScriptedSink sink;
  fc::Output out(sink, fc::OutputMode::file);
  const std::string record(1022, 'r');  // 1024 bytes with CR LF
  for (int i = 0; i < 3; ++i) out.record(record);
  EXPECT_TRUE(sink.writes.empty()) << "3072 bytes stay in the buffer";
  // The fourth record brings the buffer to exactly 4 * 1024 = 4096 bytes, and reaching the limit
  // is enough to pass it on; no further record or flush is needed.
  out.record(record);
  ASSERT_EQ(sink.writes.size(), 1u);
  EXPECT_EQ(sink.writes[0].size(), 4096u);
  EXPECT_EQ(sink.writes[0].substr(0, 1024), record + "\r\n");
  EXPECT_TRUE(out.flush());
  EXPECT_EQ(sink.writes.size(), 1u) << "an empty buffer writes nothing";
  out.record("tail");
  EXPECT_EQ(sink.writes.size(), 1u);
  EXPECT_TRUE(out.flush());
  ASSERT_EQ(sink.writes.size(), 2u);
  EXPECT_EQ(sink.writes[1], "tail\r\n");
}

TEST(Buffering, AFailedWriteFailsTheOutputForGood) {
  struct Case {
    const char* what;
    int first_failure;
    int writes_seen;  // by the sink, over the whole run below
  };
  const Case cases[] = {
      {"the first write fails", 1, 1},
      {"a later write fails", 2, 2},
  };
  for (const Case& c : cases) {
    ScriptedSink sink(c.first_failure);
    fc::Output out(sink, fc::OutputMode::file);
    out.record(" one");
    // Only the case whose first failure is write 2 gets through this flush; its failure comes with
    // the record " two".
    bool first = out.flush();
    EXPECT_EQ(first, c.first_failure > 1) << c.what;
    out.record(" two");
    EXPECT_FALSE(out.flush()) << c.what;
    EXPECT_FALSE(out.ok()) << c.what;
    out.record(" three");
    // At 5000 bytes this record alone exceeds the buffer and would force a write if the failed
    // output still accepted records.
    out.record(std::string(5000, 'x'));
    EXPECT_FALSE(out.flush()) << c.what;
    EXPECT_FALSE(out.ok()) << c.what;
    EXPECT_EQ(static_cast<int>(sink.writes.size()), c.writes_seen) << c.what << ": later records are dropped";
  }
}

TEST(Buffering, OkUntilAWriteFails) {
  ScriptedSink sink;
  fc::Output out(sink, fc::OutputMode::terminal);
  EXPECT_TRUE(out.ok());
  EXPECT_EQ(out.mode(), fc::OutputMode::terminal);
  out.record(" a");
  EXPECT_TRUE(out.flush());
  EXPECT_TRUE(out.ok());
}

TEST(FdSink, AFullDeviceFailsWithEnospc) {
  // On Linux this device can be opened like a file, but every write to it fails with ENOSPC.
  int fd = open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  fc::FdSink sink(fd);
  EXPECT_EQ(sink.error(), 0);
  EXPECT_FALSE(sink.write("abc"));
  EXPECT_EQ(sink.error(), ENOSPC);
  fc::Output out(sink, fc::OutputMode::file);
  out.record(" a");
  EXPECT_FALSE(out.flush());
  EXPECT_FALSE(out.ok());
  close(fd);
}

TEST(FdSink, AClosedDescriptorFailsWithEbadf) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  close(fds[1]);
  // The descriptor is now just a stale number. Nothing may be opened between the close and the
  // write, or the number could be in use again.
  fc::FdSink sink(fds[1]);
  EXPECT_FALSE(sink.write("abc"));
  EXPECT_EQ(sink.error(), EBADF);
}

// Atomic because the signal handler changes it while the test is running.
std::atomic<int> alarms{0};

void count_alarm(int) { alarms.fetch_add(1); }

// A slow reader keeps the pipe full, so that the writer waits inside write(2) while a timer interrupts it:
// the interrupted writes come back short or with EINTR, and every byte must still arrive once, in order.
TEST(FdSink, InterruptedAndPartialWritesAreCompleted) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string payload;
  // At 2^18 = 262144 bytes the payload is larger than a default Linux pipe of 65536 bytes, so the
  // writer has to wait. Counting numbers make a lost, repeated or misplaced piece visible in the
  // comparison.
  for (int i = 0; payload.size() < (1u << 18); ++i) payload += std::to_string(i) + ',';

  struct sigaction action {}, previous{};
  action.sa_handler = count_alarm;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: write(2) returns early
  ASSERT_EQ(sigaction(SIGALRM, &action, &previous), 0);

  std::string received;
  std::thread reader([&] {
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGALRM);
    // The timer signal goes to the whole process; blocking it here directs it to the writing
    // thread. An interrupted read would return -1 and end the loop below.
    pthread_sigmask(SIG_BLOCK, &block, nullptr);
    char chunk[4096];
    for (;;) {
      ssize_t n = read(fds[0], chunk, sizeof chunk);
      if (n <= 0) break;
      received.append(chunk, static_cast<std::size_t>(n));
      // The pause makes reading slower than writing: at most 4096 bytes per round means at least
      // 64 rounds, or some 32 ms, against a timer period of 200 microseconds.
      usleep(500);
    }
  });

  itimerval every{{0, 200}, {0, 200}}, stop{};
  setitimer(ITIMER_REAL, &every, nullptr);
  fc::FdSink sink(fds[1]);
  bool written = sink.write(payload);
  setitimer(ITIMER_REAL, &stop, nullptr);
  // Closing the write end gives the reader its end of file; without it the join would wait
  // forever. The received bytes are compared only after the join.
  close(fds[1]);
  reader.join();
  close(fds[0]);
  // The timer is stopped before this, because the default action of SIGALRM ends the process.
  sigaction(SIGALRM, &previous, nullptr);

  EXPECT_TRUE(written);
  EXPECT_EQ(sink.error(), 0);
  EXPECT_GT(alarms.load(), 0) << "the timer never interrupted the writer";
  // Compared as a condition so that a failure prints two sizes instead of two strings of 256 KiB.
  EXPECT_TRUE(received == payload) << "received " << received.size() << " of " << payload.size() << " bytes";
}

TEST(ModeOf, FilesAndPipesAreFileMode) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_EQ(fc::mode_of(fds[1]), fc::OutputMode::file);
  close(fds[0]);
  close(fds[1]);
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(fc::mode_of(fileno(file)), fc::OutputMode::file);
  std::fclose(file);
}

// Reads from fd until n bytes have come or nothing more comes within a second.
std::string read_bytes(int fd, std::size_t n) {
  std::string got;
  char chunk[512];
  while (got.size() < n) {
    pollfd p{fd, POLLIN, 0};
    // The time limit turns missing output into a failed comparison instead of a hang. Chunks are
    // appended whole, so the result may also be longer than n.
    if (poll(&p, 1, 1000) <= 0) break;
    ssize_t k = read(fd, chunk, sizeof chunk);
    if (k <= 0) break;
    got.append(chunk, static_cast<std::size_t>(k));
  }
  return got;
}

// A real pseudo-terminal in raw mode passes the bytes unchanged, so the master sees exactly what the
// program wrote to its terminal.
TEST(ModeOf, APseudoTerminalIsTerminalModeAndGetsTheLineControls) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios raw{};
  ASSERT_EQ(tcgetattr(slave, &raw), 0);
  // Without raw mode the terminal driver may rewrite line feeds on output, and the master would
  // not see the bytes as written.
  cfmakeraw(&raw);
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &raw), 0);

  EXPECT_EQ(fc::mode_of(slave), fc::OutputMode::terminal);
  fc::FdSink sink(slave);
  node_heading(fc::mode_of(slave), sink);
  // A second Output shares the sink; the order of the bytes holds because node_heading flushes its
  // own before returning.
  fc::Output out(sink, fc::mode_of(slave));
  for (const char* r : {"0zero", "1page", "+over", "&more", ""}) out.record(r);
  EXPECT_TRUE(out.flush());

  const std::string expected = heading_in_terminal_mode + "\r\n\nzero\r\n\fpage\rovermore\r\n";
  EXPECT_EQ(read_bytes(master, expected.size()), expected);
  close(slave);
  close(master);
}

}  // namespace
