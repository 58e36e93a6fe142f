// vr815-sim as a program: its command line, exit statuses and signals, the
// lines it serves on.
#include <signal.h>

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "VR815_DLL.h"
#include "files.h"
#include "line.h"
#include "sim_process.h"

namespace {

using vr815::test::run_sim;
using vr815::test::SimProcess;

// A bad command line ends the program with status 2, prints nothing on standard output and writes
// one line on standard error.
TEST(SimProgram, BadCommandLineIsOneLineOnStandardErrorAndStatus2) {
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"},
      {"--fail", "NO_SUCH=1"},
      {"--delay-ms"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.front());
    const vr815::test::SimRun run = run_sim(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.out.empty());
    ASSERT_FALSE(run.err.empty());
    // The first line end being the last character means the error is exactly one line, and that
    // line is ended.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  }
}

TEST(SimProgram, HelpGoesToStandardOutput) {
  const vr815::test::SimRun run = run_sim({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("--hangup-after"), std::string::npos);
  EXPECT_TRUE(run.err.empty());
}

TEST(SimProgram, VersionIsTheProjectVersion) {
  const vr815::test::SimRun run = run_sim({"--version"});
  EXPECT_EQ(run.status, 0);
  // VR815_VERSION is joined to the literal at compile time, so the output must match it exactly,
  // line end included.
  EXPECT_EQ(run.out, "vr815-sim " VR815_VERSION "\n");
}

TEST(SimProgram, UnopenableLineIsStatus1) {
  // A listener on port 0 gets whatever port the system hands out. The digits after the last ':' of
  // its name are that port, reused below so that a second listen on it cannot open.
  SimProcess taken({"--listen", "0"});
  const std::string port_in_use =
      taken.port().substr(taken.port().rfind(':') + 1);
  // Down from the start, the line is still opened first.
  const std::string missing_dir =
      (std::filesystem::temp_directory_path() / "vr815-no-such-dir" / "cap")
          .string();
  // Each case must end with status 1 and one line on standard error, unlike the status 2 of a bad
  // command line.
  const std::vector<std::vector<std::string>> cases = {
      {"--port", "/nonexistent/tty"},
      {"--listen", port_in_use},
      {"--hangup-after", "0", "--port", "/nonexistent/tty"},
      {"--hangup-after", "0", "--listen", port_in_use},
      {"--listen", "0", "--tap", "/nonexistent/tty"},
      {"--listen", "0", "--tap", "socket://127.0.0.1:1"},
      {"--listen", "0", "--record", missing_dir},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.front() + " " + args.back());
    const vr815::test::SimRun run = run_sim(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.empty());
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  }
}

// The reported name must start with the loopback socket prefix and carry the port actually bound,
// not the 0 that was asked for. With --once the program exits 0 once its only host closes.
TEST(SimProgram, ListeningTellsTheSocketNameAndOnceEndsWithTheHost) {
  SimProcess sim({"--listen", "0", "--once"});
  ASSERT_EQ(sim.port().rfind("socket://127.0.0.1:", 0), 0u) << sim.port();
  EXPECT_NE(sim.port(), "socket://127.0.0.1:0");
  void* h = vr815_init(sim.port().c_str(), 115200);
  ASSERT_NE(h, nullptr);
  float celsius = 0.0f;
  EXPECT_EQ(vr815_read_temperature(h, &celsius), VR815_OK);
  vr815_close(h);
  EXPECT_EQ(sim.wait_for_exit(2000), 0);
}

// A capture that cannot be opened or read ends with status 1. A capture whose text is refused ends
// with status 2 and an error of the form name:line, or the name alone where no line is at fault,
// as for the empty file. Either way standard output stays empty.
TEST(SimProgram, ABadCaptureIsOneLineNamingTheFileAndLineAndNothingIsHosted) {
  vr815::test::TempDir dir;
  // Writes the text to a file in the temporary directory in binary, so the bytes land exactly as
  // given, and returns its path. The stream is a temporary, so it is closed before the path is
  // returned.
  const auto file = [&](const std::string& name, const std::string& text) {
    const std::string path = (dir.path / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  };
  const struct {
    std::string path;
    int status;
    std::string error;  ///< how the one line starts, after "vr815-sim: "
  } cases[] = {
      {(dir.path / "missing.cap").string(), 1, "cannot open capture '"},
      {dir.path.string(), 1, "cannot read capture '"},
      {file("empty.cap", ""), 2, "empty.cap: empty"},
      {file("binary.cap", std::string("PK\x03\x04\0\0", 6)), 2,
       "binary.cap:1: binary"},
      {file("cut.cap", "vr815-capture 1\n0.1 > A5 93\n0.2 < 5A 9"), 2,
       "cut.cap:3: cut short"},
      {file("odd.cap", "vr815-capture 1\n0.1 > A5 930\n"), 2,
       "odd.cap:2: hex of odd length"},
      {file("malformed.cap", "vr815-capture 1\n0.1 sideways\n"), 2,
       "malformed.cap:2: "},
      {file("future.cap", "vr815-capture 9\n"), 2,
       "future.cap:1: version 9 is not known"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const vr815::test::SimRun run =
        run_sim({"--replay", c.path, "--run", "echo", "hosted"});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_NE(run.err.find("vr815-sim: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
  }
}

/// Up to n bytes from the line within timeout_ms.
std::vector<uint8_t> read_bytes(vr815::Line& line, size_t n, int timeout_ms) {
  std::vector<uint8_t> got;
  // A steady clock is used, so a change of the wall clock cannot stretch or cut the wait.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // Each read asks for no more than the bytes still missing and waits only briefly, so the
  // deadline is checked often. A quiet line just loops, a line error ends the loop, and the result
  // may be shorter than n.
  while (got.size() < n && std::chrono::steady_clock::now() < deadline) {
    uint8_t buf[64];
    size_t k = 0;
    if (line.read(buf, std::min(sizeof buf, n - got.size()), 20, &k) ==
        vr815::IoResult::LineError) {
      break;
    }
    // Bytes read are kept whatever the result, since k counts them.
    got.insert(got.end(), buf, buf + k);
  }
  return got;
}

TEST(SimProgram, ReplayOnTcpTakesEachHostFromTheStartAndRecordsTheirComings) {
  // Bytes of no protocol, every awkward one among them.
  vr815::test::TempDir dir;
  const std::string capture = (dir.path / "bytes.cap").string();
  std::ofstream(capture, std::ios::binary) << "vr815-capture 1\n"
                                              "0.0 open\n"
                                              "0.1 > 01 02 03\n"
                                              "0.2 < 11 13 0D 0A 00 7F FF\n"
                                              "0.3 close\n";
  const std::string recording = (dir.path / "again.cap").string();
  SimProcess sim({"--replay", capture, "--listen", "0", "--record", recording});
  ASSERT_FALSE(sim.port().empty());
  const std::vector<uint8_t> answer = {0x11, 0x13, 0x0D, 0x0A,
                                       0x00, 0x7F, 0xFF};
  // Three hosts in a row each get the whole capture from its start, though each one writes the
  // three-byte request as one byte and then two.
  for (int session = 0; session < 3; ++session) {
    SCOPED_TRACE(session);
    std::unique_ptr<vr815::Line> line =
        vr815::line_open(sim.port().c_str(), 115200);
    ASSERT_NE(line, nullptr);
    const uint8_t request[] = {0x01, 0x02, 0x03};
    // Cut otherwise than recorded.
    ASSERT_EQ(line->write(request, 1, 1000), vr815::IoResult::Ok);
    ASSERT_EQ(line->write(request + 1, 2, 1000), vr815::IoResult::Ok);
    EXPECT_EQ(read_bytes(*line, answer.size(), 2000), answer);
  }
  // A host that strays gets nothing more; the next is served again.
  {
    std::unique_ptr<vr815::Line> line =
        vr815::line_open(sim.port().c_str(), 115200);
    ASSERT_NE(line, nullptr);
    // 01 09 parts from the capture at its second byte, so the replay goes silent. The line closes
    // when this block ends, which ends the session.
    const uint8_t stray[] = {0x01, 0x09};
    ASSERT_EQ(line->write(stray, 2, 1000), vr815::IoResult::Ok);
    EXPECT_TRUE(read_bytes(*line, 1, 500).empty());
  }
  // stop ends the program and returns its exit status, here 3 for a run in which a host strayed.
  EXPECT_EQ(sim.stop(), 3);

  // Each host's coming and going, around its bytes, in however many
  // chunks: o for an open, c for a close.
  std::istringstream lines(vr815::test::file_text(recording));
  std::string kinds;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string time;
    std::string what;
    words >> time >> what;
    // A first word that does not start with a digit marks a header line, and every such line must
    // come before the first entry. The unsigned char cast keeps isdigit defined for any char.
    if (time.empty() || !std::isdigit(static_cast<unsigned char>(time[0]))) {
      EXPECT_TRUE(kinds.empty()) << line;  // the header
      continue;
    }
    const char sign = what == "open" ? 'o' : what == "close" ? 'c' : what[0];
    if (kinds.empty() || kinds.back() != sign) kinds += sign;
  }
  EXPECT_EQ(kinds, "o><co><co><co>c");
}

TEST(SimProgram, ATapOnTcpRelaysToADeviceOnTcpForOneHostAfterAnother) {
  // -12.5 is exact in a float, so the relayed reading can be compared for equality.
  SimProcess device({"--listen", "0", "--temperature", "-12.5"});
  ASSERT_FALSE(device.port().empty());
  SimProcess tap({"--tap", device.port(), "--listen", "0"});
  ASSERT_FALSE(tap.port().empty());
  for (int session = 0; session < 2; ++session) {
    void* h = vr815_init(tap.port().c_str(), 115200);
    ASSERT_NE(h, nullptr) << session;
    float celsius = 0.0f;
    EXPECT_EQ(vr815_read_temperature(h, &celsius), VR815_OK) << session;
    EXPECT_EQ(celsius, -12.5f);
    vr815_close(h);
  }
  // The device leaving takes the host's line down for good.
  EXPECT_EQ(device.stop(), 0);
  // Once the device is gone, the tap's line may either refuse the open, or open and then fail the
  // read with a line error. Either way the tap still exits 0.
  void* h = vr815_init(tap.port().c_str(), 115200);
  if (h != nullptr) {
    float celsius = 0.0f;
    EXPECT_EQ(vr815_read_temperature(h, &celsius), VR815_ERR_LINE);
    vr815_close(h);
  }
  EXPECT_EQ(tap.stop(), 0);
}

TEST(SimProgram, UnopenableLogFileIsStatus1) {
  const std::string missing_dir =
      (std::filesystem::temp_directory_path() / "vr815-no-such-dir" / "log")
          .string();
  const vr815::test::SimRun run = run_sim({"--log", missing_dir});
  EXPECT_EQ(run.status, 1);
  EXPECT_FALSE(run.err.empty());
}

TEST(SimProgram, StopSignalsEndItWithStatus0) {
  for (const int sig : {SIGTERM, SIGINT}) {
    // With no options the program serves on a pseudo-terminal named under /dev/.
    SimProcess sim;
    EXPECT_EQ(sim.port().rfind("/dev/", 0), 0u) << sim.port();
    EXPECT_EQ(sim.stop(sig), 0) << sig;
  }
}

TEST(SimProgram, WaitsForTheStopSignalAfterHangingUp) {
  SimProcess sim({"--hangup-after", "1"});
  ASSERT_FALSE(sim.port().empty());
  // With --hangup-after 1 the line is down by the time of the trigger and stays down, so a new
  // init fails. The program still waits for stop and exits 0.
  void* h = vr815_init(sim.port().c_str(), 115200);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(vr815_software_trigger(h), VR815_ERR_LINE);
  vr815_close(h);
  EXPECT_EQ(vr815_init(sim.port().c_str(), 115200), nullptr);
  EXPECT_EQ(sim.stop(), 0);
}

TEST(SimProgram, LineDownFromTheStartCannotBeOpened) {
  SimProcess sim({"--hangup-after", "0"});
  ASSERT_FALSE(sim.port().empty());
  // With --hangup-after 0 no open ever succeeds, yet the program runs until it is stopped.
  EXPECT_EQ(vr815_init(sim.port().c_str(), 115200), nullptr);
  EXPECT_EQ(sim.stop(), 0);
}

TEST(SimProgram, OneDeviceServesOneSessionAfterAnother) {
  // On a pseudo-terminal and on TCP.
  for (const std::vector<std::string>& line :
       {std::vector<std::string>{}, {"--listen", "127.0.0.1:0"}}) {
    SCOPED_TRACE(line.empty() ? "a pseudo-terminal" : "TCP");
    SimProcess sim(line);
    ASSERT_FALSE(sim.port().empty());
    for (int session = 0; session < 3; ++session) {
      void* h = vr815_init(sim.port().c_str(), 115200);
      ASSERT_NE(h, nullptr) << session;
      float celsius = 0.0f;
      EXPECT_EQ(vr815_read_temperature(h, &celsius), VR815_OK) << session;
      EXPECT_EQ(vr815_close(h), VR815_OK);
    }
  }
}

}  // namespace
