// Replays of captures written as text, on a clock the test turns: when each
// answer goes out, what a host that strays or leaves early is told, and how
// the sessions of a capture meet the hosts of a line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture.h"
#include "replay.h"

namespace {

namespace sim = vr815::sim;

/// A request and its answer 2 ms after, a second request and an answer in
/// two chunks 250 ms and 10 ms apart, the host's close.
const char kTwoExchanges[] =
    "vr815-capture 1\n"      // line 1
    "0.000000 open\n"        // 2
    "1.000000 > A5 01 02\n"  // 3
    "1.002000 < 5A 01\n"     // 4
    "2.000000 > A5 03\n"     // 5
    "2.000100 > 04\n"        // 6
    "2.250100 < 5A 03\n"     // 7
    "2.260100 < 04\n"        // 8
    "3.000000 close\n";      // 9

sim::ReplayState replay_of(const std::string& text, bool at_once = false,
                           bool one_session = false) {
  const sim::CaptureRead read = sim::read_capture(text);
  EXPECT_TRUE(read.ok) << read.error_line << ": " << read.error;
  return sim::new_replay(sim::replay_sessions(read.capture, one_session),
                         "run.cap", at_once);
}

std::vector<sim::ReplayAction> send(sim::ReplayState& state,
                                    const std::vector<uint8_t>& bytes,
                                    uint64_t now_us,
                                    std::string* message = nullptr) {
  std::string ignored;
  return sim::replay_host_bytes(state, bytes.data(), bytes.size(), now_us,
                                message != nullptr ? message : &ignored);
}

/// (due, bytes) of each action, for comparing.
using Timed = std::vector<std::pair<uint64_t, std::vector<uint8_t>>>;
Timed timed(const std::vector<sim::ReplayAction>& actions) {
  Timed t;
  for (const auto& a : actions) t.emplace_back(a.due_us, a.bytes);
  return t;
}

TEST(Replay, AnswersAfterThePauseFromTheHostsLastByteHoweverItsWritesAreCut) {
  sim::ReplayState r = replay_of(kTwoExchanges);
  EXPECT_TRUE(sim::replay_host_arrived(r, 100).empty());
  // The first request in two writes, the answer 2 ms after the second.
  EXPECT_TRUE(send(r, {0xA5}, 1000).empty());
  EXPECT_EQ(timed(send(r, {0x01, 0x02}, 5000)), (Timed{{7000, {0x5A, 0x01}}}));
  // The second request in one write where the capture has two: its answer
  // chunks keep their pauses, each after the one before.
  EXPECT_EQ(timed(send(r, {0xA5, 0x03, 0x04}, 20000)),
            (Timed{{270000, {0x5A, 0x03}}, {280000, {0x04}}}));
  std::string message;
  sim::replay_host_left(r, 300000, &message);
  EXPECT_EQ(message, "");
  EXPECT_EQ(sim::replay_status(r, &message), 0);

  // At once: the same answers without the pauses.
  sim::ReplayState fast = replay_of(kTwoExchanges, true);
  sim::replay_host_arrived(fast, 0);
  EXPECT_EQ(timed(send(fast, {0xA5, 0x01, 0x02, 0xA5, 0x03, 0x04}, 10)),
            (Timed{{10, {0x5A, 0x01}}, {10, {0x5A, 0x03}}, {10, {0x04}}}));
}

TEST(Replay, ARequestTheCaptureLacksIsNamedInHexAndTheSessionGoesSilent) {
  sim::ReplayState r = replay_of(kTwoExchanges);
  sim::replay_host_arrived(r, 0);
  send(r, {0xA5, 0x01, 0x02}, 10);
  std::string message;
  EXPECT_TRUE(send(r, {0xA5, 0x03, 0x05, 0x06}, 20, &message).empty());
  EXPECT_EQ(message,
            "vr815-sim: replay of 'run.cap': the host's request differs from "
            "exchange 2 (capture line 5, 2.000000 s), first at byte 2 of the "
            "request; silent from here on\n"
            "  expected A5 03 04\n"
            "  received A5 03 05 06");
  // Silent for the rest of the session, even for the bytes it expected.
  message.clear();
  EXPECT_TRUE(send(r, {0x04}, 30, &message).empty());
  sim::replay_host_left(r, 40, &message);
  EXPECT_EQ(message, "");
  EXPECT_EQ(sim::replay_status(r, &message), sim::kReplayDivergedStatus);

  // More than the whole capture.
  sim::ReplayState more = replay_of(kTwoExchanges, true);
  sim::replay_host_arrived(more, 0);
  send(more, {0xA5, 0x01, 0x02, 0xA5, 0x03, 0x04}, 10);
  EXPECT_TRUE(send(more, {0xA5, 0x09}, 20, &message).empty());
  EXPECT_EQ(message,
            "vr815-sim: replay of 'run.cap': the host sent more than the "
            "capture holds, whose last request is exchange 2 (capture line 5, "
            "2.000000 s); silent from here on\n"
            "  expected (nothing)\n"
            "  received A5 09");
  EXPECT_EQ(sim::replay_status(more, &message), sim::kReplayDivergedStatus);
}

TEST(Replay, AHostThatLeavesBeforeTheEndIsToldWhereItLeft) {
  const struct {
    std::vector<uint8_t> sent;
    uint64_t left_us;
    std::string message;
  } cases[] = {
      {{0xA5, 0x01, 0x02, 0xA5},
       100000,
       "vr815-sim: replay of 'run.cap': the host left before the end of the "
       "capture: 1 of 2 requests went through; exchange 2 (capture line 5, "
       "2.000000 s) was next\n"
       "  expected A5 03 04\n"
       "  received A5"},
      {{},
       100000,
       "vr815-sim: replay of 'run.cap': the host left before the end of the "
       "capture: 0 of 2 requests went through; exchange 1 (capture line 3, "
       "1.000000 s) was next\n"
       "  expected A5 01 02\n"
       "  received (nothing)"},
      // Every request sent, but gone before the last answer was due.
      {{0xA5, 0x01, 0x02, 0xA5, 0x03, 0x04},
       255000,
       "vr815-sim: replay of 'run.cap': the host left before the end of the "
       "capture: 2 of 2 requests went through; the device's answer at "
       "capture line 8 was still due"},
  };
  for (const auto& c : cases) {
    sim::ReplayState r = replay_of(kTwoExchanges);
    sim::replay_host_arrived(r, 0);
    send(r, c.sent, 0);
    std::string message;
    sim::replay_host_left(r, c.left_us, &message);
    EXPECT_EQ(message, c.message);
    message.clear();
    EXPECT_EQ(sim::replay_status(r, &message), sim::kReplayUnfinishedStatus);
    EXPECT_EQ(message, "");
  }
  // No host at all.
  sim::ReplayState none = replay_of(kTwoExchanges);
  std::string message;
  EXPECT_EQ(sim::replay_status(none, &message), sim::kReplayUnfinishedStatus);
  EXPECT_EQ(message,
            "vr815-sim: replay of 'run.cap': no host went through the capture");
}

TEST(Replay, EachHostReplaysTheNextSessionOrOneStreamWhereHostsAreUnseen) {
  // Two sessions; the device greets the second host and then hangs up on it
  // 50 ms after its request; what follows the hang-up reached no host.
  const std::string text =
      "vr815-capture 1\n"
      "0.5 < EE\n"  // before any host: to nobody
      "1.0 open\n"
      "1.1 > 01\n"
      "1.2 < 81\n"
      "1.3 close\n"
      "2.0 < EE\n"  // between hosts: to nobody
      "3.0 open\n"
      "3.1 < 99\n"
      "3.2 > 02\n"
      "3.25 hangup\n"
      "3.3 close\n";
  sim::ReplayState r = replay_of(text, false, false);
  ASSERT_EQ(r.sessions.size(), 2u);
  const std::vector<uint64_t> starts = {0, 10000000, 20000000};
  for (const uint64_t start : starts) {
    SCOPED_TRACE(start);
    const bool first = start != starts[1];
    const auto greeting = sim::replay_host_arrived(r, start);
    if (first) {
      EXPECT_TRUE(greeting.empty());
      EXPECT_EQ(timed(send(r, {0x01}, start + 10)),
                (Timed{{start + 100010, {0x81}}}));
    } else {
      EXPECT_EQ(timed(greeting), (Timed{{start + 100000, {0x99}}}));
      const auto actions = send(r, {0x02}, start + 200000);
      ASSERT_EQ(actions.size(), 1u);
      EXPECT_TRUE(actions[0].hang_up);
      EXPECT_EQ(actions[0].due_us, start + 250000);
    }
    std::string message;
    sim::replay_host_left(r, start + 1000000, &message);
    EXPECT_EQ(message, "");
  }
  std::string message;
  EXPECT_EQ(sim::replay_status(r, &message), 0);

  // Where the line shows no host, the sessions are one stream.
  sim::ReplayState one = replay_of(text, true, true);
  ASSERT_EQ(one.sessions.size(), 1u);
  sim::replay_host_arrived(one, 0);
  const auto actions = send(one, {0x01, 0x02}, 0);
  ASSERT_EQ(actions.size(), 3u);
  EXPECT_EQ(actions[0].bytes, (std::vector<uint8_t>{0x81}));
  EXPECT_EQ(actions[1].bytes, (std::vector<uint8_t>{0x99}));
  EXPECT_TRUE(actions[2].hang_up);
}

}  // namespace
