// The wire seen and repeated: vr815-sim relaying between the harness and a
// device (--tap), writing the conversation down (--record), and answering
// a later run from the capture with no device at all (--replay). Whole runs
// with the program's real waits; the runs of a test go side by side.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "VR815_DLL.h"
#include "capture.h"
#include "expected_report.h"
#include "files.h"
#include "program_run.h"
#include "replay.h"
#include "sim_process.h"

namespace vr815::test {
namespace {

namespace sim = vr815::sim;

/// A run's waits, and what else a run may take when every call is answered.
constexpr double kWaitsS = 11 * 0.5;
constexpr double kMarginS = 1.5;
constexpr int32_t kBaud = 115200;

/// The harness hosted by vr815-sim with the options.
Invocation hosted_harness(const std::vector<std::string>& options) {
  return hosted_run(options, {VR815_TEST_PATH});
}

/// The harness against the line, one key press for its last wait.
Invocation harness_on(const std::string& port) {
  return {{VR815_TEST_PATH, port}, "\n", 30000};
}

/// The report as it should read for the run's own port.
std::string expected_for(const ProgramResult& run,
                         const CallStatuses& statuses) {
  return expected_report(reported_port(run.out), kBaud, true, statuses);
}

sim::Capture read_capture_file(const std::string& path) {
  const sim::CaptureRead read = sim::read_capture(file_text(path));
  EXPECT_TRUE(read.ok) << path << ":" << read.error_line << ": " << read.error;
  return read.capture;
}

/// How long after the host's request the device began each answer, in ms,
/// request by request.
std::vector<double> answer_pauses_ms(const sim::Capture& capture) {
  std::vector<double> pauses;
  uint64_t last_request_us = 0;
  bool answered = true;
  for (const sim::CaptureEntry& e : capture.entries) {
    if (e.kind == sim::EntryKind::ToDevice) {
      last_request_us = e.time_us;
      answered = false;
    } else if (e.kind == sim::EntryKind::ToHost && !answered) {
      pauses.push_back(static_cast<double>(e.time_us - last_request_us) /
                       1000.0);
      answered = true;
    }
  }
  return pauses;
}

/// The capture's text with one line changed: the first that holds from,
/// with from replaced by to.
std::string with_line_changed(std::string text, const std::string& from,
                              const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

/// The 1-based line of the capture's text that holds what.
size_t line_of(const std::string& text, const std::string& what) {
  const size_t at = text.find(what);
  if (at == std::string::npos) return 0;
  return 1 +
         static_cast<size_t>(std::count(text.begin(), text.begin() + at, '\n'));
}

TEST(TapAndReplay, ACaptureOfTheSimulatedDeviceReplaysToTheSameReport) {
  TempDir dir;
  const std::string capture = (dir.path / "refused-delay.cap").string();
  const ProgramResult recorded = run_program(
      hosted_harness({"--fail", "SET_DELAY=5", "--record", capture}));
  CallStatuses statuses{};
  statuses[kSetDelay] = 5;
  ASSERT_EQ(recorded.status, 0) << recorded.err;
  ASSERT_EQ(mask_handle(recorded.out), expected_for(recorded, statuses));

  const sim::Capture c = read_capture_file(capture);
  EXPECT_EQ(c.header.device, "simulated");
  EXPECT_EQ(c.header.line, reported_port(recorded.out));
  EXPECT_EQ(c.header.baud, "-");
  // Ten requests, each answered; a pseudo-terminal shows no opens.
  EXPECT_EQ(answer_pauses_ms(c).size(), kCalls);

  // No device at all: the capture answers, to the same FAIL line.
  const ProgramResult replayed =
      run_program(hosted_harness({"--replay", capture}));
  EXPECT_EQ(replayed.status, 0) << replayed.err;
  EXPECT_EQ(replayed.err, "");
  EXPECT_EQ(mask_handle(replayed.out), expected_for(replayed, statuses));
  EXPECT_NE(replayed.out.find("  [FAIL] vr815_set_delay (code=5)\n"),
            std::string::npos);
}

TEST(TapAndReplay, TheTapPassesEveryByteOfAProtocolNotOursAndReplaysIt) {
  // The harness on a maker's library of our own and its device, whose
  // frames carry XON, XOFF, CR, LF, NUL, 0x7F and 0xFF, and whose answers
  // come in two writes: the same run straight to a device and through the
  // tap, each device logging every byte it receives.
  const std::vector<std::string> device_options = {"--split", "--fail",
                                                   "set_pulse_width=-7"};
  SimProcess direct_device(VR815_FOREIGN_DEVICE_PATH, device_options, true);
  SimProcess tapped_device(VR815_FOREIGN_DEVICE_PATH, device_options, true);
  ASSERT_FALSE(direct_device.port().empty());
  ASSERT_FALSE(tapped_device.port().empty());
  TempDir dir;
  const std::string capture = (dir.path / "foreign.cap").string();
  const std::vector<ProgramResult> runs = run_programs(
      {{{VR815_FOREIGN_TEST_PATH, direct_device.port()}, "\n", 30000},
       hosted_run({"--tap", tapped_device.port(), "--record", capture},
                  {VR815_FOREIGN_TEST_PATH})},
      2);
  CallStatuses refused_width{};
  refused_width[kSetPulseWidth] = -7;
  for (const ProgramResult& run : runs) {
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(mask_handle(run.out), expected_for(run, refused_width));
  }
  EXPECT_EQ(tapped_device.log_lines(), direct_device.log_lines());
  EXPECT_EQ(tapped_device.log_lines().size(), kCalls);

  const sim::Capture c = read_capture_file(capture);
  EXPECT_EQ(c.header.device, "tap");
  EXPECT_EQ(c.header.line, tapped_device.port());
  EXPECT_EQ(c.header.host, reported_port(runs[1].out));
  EXPECT_EQ(c.header.baud, "115200");
  EXPECT_EQ(answer_pauses_ms(c).size(), kCalls);

  // With no device at all, the capture answers the run to the same report.
  const ProgramResult replayed =
      run_program(hosted_run({"--replay", capture}, {VR815_FOREIGN_TEST_PATH}));
  EXPECT_EQ(replayed.status, 0) << replayed.err;
  EXPECT_EQ(replayed.err, "");
  EXPECT_EQ(mask_handle(replayed.out), expected_for(replayed, refused_width));
}

TEST(TapAndReplay, AReplayKeepsTheDevicesPaceUnlessAskedToAnswerAtOnce) {
  // The device answers the third request (SET_TRIGGER) 250 ms late, within
  // the library's reply timeout.
  TempDir dir;
  const std::string slow = (dir.path / "slow.cap").string();
  const std::string paced = (dir.path / "paced.cap").string();
  const std::string at_once = (dir.path / "at-once.cap").string();
  const ProgramResult recorded =
      run_program(hosted_harness({"--late", "3=250", "--record", slow}));
  ASSERT_EQ(recorded.status, 0) << recorded.err;
  const std::vector<ProgramResult> replays = run_programs(
      {hosted_harness({"--replay", slow, "--record", paced}),
       hosted_harness({"--replay", slow, "--at-once", "--record", at_once})},
      2);
  for (const ProgramResult& run : replays) {
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(mask_handle(run.out), expected_for(run, CallStatuses{}));
  }
  const std::vector<double> original =
      answer_pauses_ms(read_capture_file(slow));
  const std::vector<double> again = answer_pauses_ms(read_capture_file(paced));
  const std::vector<double> fast = answer_pauses_ms(read_capture_file(at_once));
  ASSERT_EQ(original.size(), kCalls);
  ASSERT_EQ(again.size(), kCalls);
  ASSERT_EQ(fast.size(), kCalls);
  const size_t late = kSetTriggerInternal;
  EXPECT_GE(original[late], 250.0);
  EXPECT_NEAR(again[late], original[late], 50.0);
  EXPECT_LT(again[kReadTemperature], 50.0);
  EXPECT_LT(fast[late], 50.0);
}

TEST(TapAndReplay, AChangedRequestIsNamedInHexAndTheRunEndsWithinItsBounds) {
  TempDir dir;
  const std::string capture = (dir.path / "run.cap").string();
  const ProgramResult recorded =
      run_program(hosted_harness({"--record", capture}));
  ASSERT_EQ(recorded.status, 0) << recorded.err;
  const std::string text = file_text(capture);
  // The recorded SET_DELAY, tag 6, carried 1000 ticks (E8 03); the capture
  // now says 1001, which the harness never sends.
  const std::string request = "> A5 08 01 00 08 06 E8 03";
  const size_t line = line_of(text, request);
  ASSERT_GT(line, 0u) << text;
  const std::string changed = (dir.path / "changed.cap").string();
  write_file(changed,
             with_line_changed(text, request, "> A5 08 01 00 08 06 E9 03"));
  // One more request than any run sends.
  const std::string longer = (dir.path / "longer.cap").string();
  write_file(longer, text +
                         "   99.000000 > A5 FF 00\n"
                         "   99.000100 < 5A FF 00\n");

  const std::vector<ProgramResult> runs =
      run_programs({hosted_harness({"--replay", changed}),
                    hosted_harness({"--replay", longer})},
                   2);
  const ProgramResult& diverged = runs[0];
  EXPECT_EQ(diverged.status, sim::kReplayDivergedStatus);
  CallStatuses silent_from_delay{};
  for (size_t i = kSetDelay; i < kCalls; ++i) {
    silent_from_delay[i] = VR815_ERR_TIMEOUT;
  }
  EXPECT_EQ(mask_handle(diverged.out),
            expected_for(diverged, silent_from_delay));
  const std::string at = "line " + std::to_string(line) + ", ";
  EXPECT_NE(diverged.err.find("vr815-sim: replay of '" + changed +
                              "': the host's request differs from exchange 6 "
                              "(capture " +
                              at),
            std::string::npos)
      << diverged.err;
  EXPECT_NE(diverged.err.find("first at byte 6 of the request; silent from "
                              "here on\n  expected A5 08 01 00 08 06 E9 03 00 "
                              "00 00 00 00 00 92 4B\n  received A5 08 01 00 08 "
                              "06 E8 03 00 00 00 00 00 00 92 4B\n"),
            std::string::npos)
      << diverged.err;
  // Four silent calls, each within the library's bound.
  EXPECT_LE(diverged.seconds,
            kWaitsS + kMarginS + 5 * VR815_CALL_TIMEOUT_MS / 1000.0);

  const ProgramResult unfinished = runs[1];
  EXPECT_EQ(unfinished.status, sim::kReplayUnfinishedStatus);
  EXPECT_EQ(mask_handle(unfinished.out),
            expected_for(unfinished, CallStatuses{}));
  const size_t added_line =
      static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  EXPECT_NE(unfinished.err.find("the host left before the end of the capture: "
                                "10 of 11 requests went through; exchange 11 "
                                "(capture line " +
                                std::to_string(added_line) +
                                ", 99.000000 s) was next\n"
                                "  expected A5 FF 00\n  received (nothing)\n"),
            std::string::npos)
      << unfinished.err;
}

TEST(TapAndReplay, ADevicesHangUpReachesTheHostAndTheCaptureAndIsReplayed) {
  // The device closes its line at the fourth request, unanswered.
  SimProcess device({"--hangup-after", "4"});
  ASSERT_FALSE(device.port().empty());
  TempDir dir;
  const std::string capture = (dir.path / "hangup.cap").string();
  const ProgramResult tapped = run_program(
      hosted_harness({"--tap", device.port(), "--record", capture}));
  CallStatuses from_fourth{};
  for (size_t i = 3; i < kCalls; ++i) from_fourth[i] = VR815_ERR_LINE;
  EXPECT_EQ(tapped.status, 0) << tapped.err;
  EXPECT_EQ(mask_handle(tapped.out), expected_for(tapped, from_fourth));

  const sim::Capture c = read_capture_file(capture);
  ASSERT_FALSE(c.entries.empty());
  EXPECT_EQ(c.entries.back().kind, sim::EntryKind::Hangup);

  const ProgramResult replayed =
      run_program(hosted_harness({"--replay", capture}));
  EXPECT_EQ(replayed.status, 0) << replayed.err;
  EXPECT_EQ(mask_handle(replayed.out), expected_for(replayed, from_fourth));
}

TEST(TapAndReplay, AKilledTapLeavesACaptureThatReplaysUpToWhereItStopped) {
  SimProcess device;
  ASSERT_FALSE(device.port().empty());
  TempDir dir;
  const std::string capture = (dir.path / "killed.cap").string();
  SimProcess tap({"--tap", device.port(), "--record", capture});
  ASSERT_FALSE(tap.port().empty());
  // Killed outright in the pause after the harness's fourth exchange, once
  // the capture shows its answer: its line goes with it.
  ProgramResult run;
  std::thread harness([&] { run = run_program(harness_on(tap.port())); });
  const auto give_up =
      std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (
      answer_pauses_ms(sim::read_capture(file_text(capture)).capture).size() <
          4 &&
      std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(tap.stop(SIGKILL), 128 + SIGKILL);
  harness.join();
  CallStatuses from_fifth{};
  for (size_t i = 4; i < kCalls; ++i) from_fifth[i] = VR815_ERR_LINE;
  EXPECT_EQ(mask_handle(run.out), expected_for(run, from_fifth));

  // Every exchange relayed is in the capture, whole.
  const sim::Capture c = read_capture_file(capture);
  EXPECT_EQ(answer_pauses_ms(c).size(), 4u);
  const ProgramResult replayed =
      run_program(hosted_harness({"--replay", capture}));
  EXPECT_EQ(replayed.status, sim::kReplayDivergedStatus);
  CallStatuses silent_from_fifth{};
  for (size_t i = 4; i < kCalls; ++i) silent_from_fifth[i] = VR815_ERR_TIMEOUT;
  EXPECT_EQ(mask_handle(replayed.out),
            expected_for(replayed, silent_from_fifth));
  EXPECT_NE(replayed.err.find("the host sent more than the capture holds"),
            std::string::npos)
      << replayed.err;
}

}  // namespace
}  // namespace vr815::test
