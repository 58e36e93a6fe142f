// The stand-in maker's library on its own protocol: whole runs of
// vr815-test-foreign against vr815-foreign-device (about 5.5 s each, side
// by side), its calls against a device that answers just inside and just
// outside its reply timeout, and the device's options.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "VR815_DLL.h"
#include "expected_report.h"
#include "foreign_protocol.h"
#include "frame_check_table.h"
#include "line.h"
#include "program_run.h"
#include "sim_process.h"

namespace vr815::test {
namespace {

constexpr int32_t kBaud = 115200;
/// The library's bounds, as foreign_protocol.h gives them: the wait for a
/// reply, and the whole call with the write before it.
constexpr int kReplyTimeoutMs = 400;
constexpr int kCallTimeoutMs = 500;
/// Scheduling on a busy machine, under the sanitizers too.
constexpr double kSlackMs = 100;

std::unique_ptr<SimProcess> start_device(
    const std::vector<std::string>& options, bool log = false) {
  return std::make_unique<SimProcess>(VR815_FOREIGN_DEVICE_PATH, options, log);
}

/// The statuses of a run in which the calls named were refused.
CallStatuses refused(const std::vector<std::pair<Call, int32_t>>& calls) {
  CallStatuses statuses{};
  for (const auto& [call, status] : calls) statuses[call] = status;
  return statuses;
}

TEST(ForeignLibrary, WholeRunsReportWhatTheDeviceAnswersAndSendTheSameBytes) {
  struct Case {
    std::vector<std::string> options;
    CallStatuses statuses;
  };
  const std::vector<Case> cases = {
      {{}, {}},
      {{"--split"}, {}},
      {{"--fail", "set_delay=5"}, refused({{kSetDelay, 5}})},
      // A negative status, the lowest, and a call the run makes twice.
      {{"--fail", "read_timing_config=-7", "--fail", "set_trigger=-32768"},
       refused({{kReadTiming, -7},
                {kSetTriggerInternal, -32768},
                {kSetTriggerSoftware, -32768}})},
  };

  std::vector<std::unique_ptr<SimProcess>> devices;
  std::vector<Invocation> runs;
  for (const Case& c : cases) {
    devices.push_back(start_device(c.options, /*log=*/true));
    ASSERT_FALSE(devices.back()->port().empty());
    runs.push_back({{VR815_FOREIGN_TEST_PATH, devices.back()->port()}, "\n"});
  }
  const std::vector<ProgramResult> results = run_programs(runs, runs.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(::testing::PrintToString(cases[i].options));
    EXPECT_EQ(results[i].status, 0);
    EXPECT_EQ(
        mask_handle(results[i].out),
        expected_report(devices[i]->port(), kBaud, true, cases[i].statuses));
  }

  // One request frame a call, each with every byte a line may act on; and
  // as requests do not depend on the answers, the same bytes in every run.
  const std::vector<std::string> requests = devices[0]->log_lines();
  EXPECT_EQ(requests.size(), kCalls);
  for (const std::string& request : requests) {
    for (const char* byte : {"11", "13", "0D", "0A", "00", "7F", "FF"}) {
      EXPECT_NE((" " + request + " ").find(std::string(" ") + byte + " "),
                std::string::npos)
          << byte << " not in " << request;
    }
  }
  for (size_t i = 1; i < devices.size(); ++i) {
    EXPECT_EQ(devices[i]->log_lines(), requests) << i;
  }
}

/// How long the call took, in ms.
double ms_taken(const std::function<void()>& call) {
  const auto start = std::chrono::steady_clock::now();
  call();
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now() - start)
      .count();
}

TEST(ForeignLibrary, AnAnswerInsideTheReplyTimeoutIsTakenAndReadBack) {
  const auto device =
      start_device({"--delay-ms", std::to_string(kReplyTimeoutMs - 50)});
  ASSERT_FALSE(device->port().empty());
  void* handle = vr815_init(device->port().c_str(), kBaud);
  ASSERT_NE(handle, nullptr);
  float celsius = 0;
  EXPECT_EQ(vr815_read_temperature(handle, &celsius), VR815_OK);
  EXPECT_EQ(celsius, 25.5f);
  EXPECT_EQ(vr815_set_trigger(handle, VR815_TRIG_SOFTWARE), VR815_OK);
  EXPECT_EQ(vr815_set_trigger_freq(handle, 2500.5), VR815_OK);
  EXPECT_EQ(vr815_set_delay(handle, 2, 12345), VR815_OK);
  EXPECT_EQ(vr815_set_pulse_width(handle, 2, 678), VR815_OK);
  int64_t delay = 0;
  int64_t width = 0;
  int32_t mode = 0;
  double hz = 0;
  EXPECT_EQ(vr815_read_timing_config(handle, 2, &delay, &width, &mode, &hz),
            VR815_OK);
  EXPECT_EQ(delay, 12345);
  EXPECT_EQ(width, 678);
  EXPECT_EQ(mode, VR815_TRIG_SOFTWARE);
  EXPECT_EQ(hz, 2500.5);
  EXPECT_EQ(vr815_close(handle), VR815_OK);
}

TEST(ForeignLibrary, EachCallFailsWithinItsBoundWhenTheAnswerComesLater) {
  // Every answer comes after its call has ended, in a later call's wait or
  // between calls: each is dropped.
  const auto device =
      start_device({"--delay-ms", std::to_string(kReplyTimeoutMs + 50)});
  ASSERT_FALSE(device->port().empty());
  void* h = vr815_init(device->port().c_str(), kBaud);
  ASSERT_NE(h, nullptr);
  float celsius = 0;
  int64_t ns = 0;
  int32_t mode = 0;
  double hz = 0;
  const std::vector<std::pair<const char*, std::function<int32_t()>>> calls = {
      {"read_temperature", [&] { return vr815_read_temperature(h, &celsius); }},
      {"read_timing_config",
       [&] { return vr815_read_timing_config(h, 1, &ns, &ns, &mode, &hz); }},
      {"set_trigger", [&] { return vr815_set_trigger(h, 0); }},
      {"set_trigger_freq", [&] { return vr815_set_trigger_freq(h, 1000); }},
      {"set_output_channel", [&] { return vr815_set_output_channel(h, 1, 1); }},
      {"set_delay", [&] { return vr815_set_delay(h, 1, 10); }},
      {"set_pulse_width", [&] { return vr815_set_pulse_width(h, 1, 100); }},
      {"set_global_output", [&] { return vr815_set_global_output(h, 1); }},
      {"software_trigger", [&] { return vr815_software_trigger(h); }},
  };
  for (const auto& [name, call] : calls) {
    int32_t status = VR815_OK;
    const double ms = ms_taken([&] { status = call(); });
    EXPECT_EQ(status, VR815_ERR_TIMEOUT) << name;
    EXPECT_GE(ms, kReplyTimeoutMs - 2) << name;
    EXPECT_LE(ms, kCallTimeoutMs + kSlackMs) << name;
  }
  EXPECT_EQ(vr815_close(h), VR815_OK);
  // Stopped in the middle of an answer's delay.
  EXPECT_EQ(device->stop(), 0);
}

TEST(ForeignDevice, LogsEachRequestFrameAndTheBytesAroundItOnLinesOfTheirOwn) {
  const auto device = start_device({}, /*log=*/true);
  ASSERT_FALSE(device->port().empty());
  const std::unique_ptr<Line> line = line_open(device->port().c_str(), kBaud);
  ASSERT_NE(line, nullptr);
  const std::vector<uint8_t> noise = {0x01, 0x02};
  const std::vector<uint8_t> request = foreign::encode(
      foreign::kRequestSync, {0x33, foreign::kReadTemperature, {}});
  const std::vector<uint8_t> cut_short(request.begin(), request.begin() + 5);
  std::vector<uint8_t> sent = noise;
  sent.insert(sent.end(), request.begin(), request.end());
  sent.insert(sent.end(), cut_short.begin(), cut_short.end());
  ASSERT_EQ(line->write(sent.data(), sent.size(), 1000), IoResult::Ok);

  // The answer to the whole frame: its sequence, 25.50 degrees.
  std::vector<uint8_t> got(64);
  size_t n = 0;
  ASSERT_EQ(line->read(got.data(), got.size(), 1000, &n), IoResult::Ok);
  got.resize(n);
  const foreign::Scanned reply =
      foreign::scan(foreign::kReplySync, got.data(), got.size());
  EXPECT_EQ(reply.outcome, foreign::Scan::kFrame);
  EXPECT_EQ(reply.frame,
            (foreign::Frame{0x33, 0xA1, {0x00, 0x00, 0x09, 0xF6}}));

  // The frame cut short is dropped, and logged, after the device's gap.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(device->log_lines(),
            (std::vector<std::string>{hex_of(noise), hex_of(request),
                                      hex_of(cut_short)}));
}

TEST(ForeignDevice, RefusesABadOptionWithOneLineAndStatus2) {
  const std::vector<std::vector<std::string>> bad = {
      {"--delay-ms", "-1"},
      {"--delay-ms", "60001"},
      {"--delay-ms", "1x"},
      {"--fail", "set_delay=0"},
      {"--fail", "set_delay=-32769"},
      {"--fail", "set_delay=32768"},
      {"--fail", "set_delay"},
      {"--fail", "init=5"},
      {"--log"},
      {"--silent"},
  };
  std::vector<Invocation> runs;
  for (const std::vector<std::string>& options : bad) {
    runs.push_back({{VR815_FOREIGN_DEVICE_PATH}, "", 5000});
    runs.back().argv.insert(runs.back().argv.end(), options.begin(),
                            options.end());
  }
  const std::vector<ProgramResult> results = run_programs(runs, 4);
  for (size_t i = 0; i < bad.size(); ++i) {
    SCOPED_TRACE(::testing::PrintToString(bad[i]));
    EXPECT_EQ(results[i].status, 2);
    EXPECT_EQ(results[i].out, "");
    EXPECT_EQ(std::count(results[i].err.begin(), results[i].err.end(), '\n'),
              1);
    EXPECT_EQ(results[i].err.find('\n') + 1, results[i].err.size());
  }
}

TEST(ForeignDevice, TakesItsOptionsToTheirEdgesAndEndsWith0OnEachStopSignal) {
  const std::vector<std::pair<int, std::vector<std::string>>> cases = {
      {SIGTERM, {"--delay-ms", "0", "--fail", "set_delay=-32768"}},
      {SIGINT, {"--delay-ms", "60000", "--fail", "set_delay=32767"}},
      {SIGHUP,
       {"--split", "--fail", "set_delay=-1", "--fail", "software_trigger=1"}},
  };
  for (const auto& [signal, options] : cases) {
    const auto device = start_device(options, /*log=*/true);
    EXPECT_FALSE(device->port().empty()) << signal;
    EXPECT_EQ(device->stop(signal), 0) << signal;
  }
}

}  // namespace
}  // namespace vr815::test
