// The two answerers of serving.h: the simulated device's own answers, and a
// capture's.
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>

#include "serving.h"

namespace vr815::sim {

namespace {

// Microseconds since the clock's epoch, the unit the replay functions take; steady_time below
// turns such a count back into a time point of the same clock.
uint64_t steady_us(Clock::time_point t) {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(
          t.time_since_epoch())
          .count());
}

Clock::time_point steady_time(uint64_t us) {
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
      std::chrono::microseconds(us)));
}

// Answers from a session fed the host's bytes. Each event is written to the log as one flushed
// line when a log is given. A hang-up becomes an Outgoing due now with no bytes. An answer is due
// delay_ms after now. An event with neither adds nothing.
class SimulatedAnswerer : public Answerer {
 public:
  SimulatedAnswerer(const DeviceSettings& settings, std::FILE* log)
      : session_(new_session(settings)), log_(log) {}

  std::vector<Outgoing> host_arrived(Clock::time_point) override { return {}; }

  std::vector<Outgoing> take(const uint8_t* data, size_t len,
                             Clock::time_point now) override {
    std::vector<Outgoing> out;
    // The session counts in whole milliseconds of the same clock, so any part of now below a
    // millisecond is dropped here.
    const auto now_ms = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(
            now.time_since_epoch())
            .count());
    for (Event& e : take_bytes(session_, data, len, now_ms)) {
      if (log_ != nullptr) {
        std::fprintf(log_, "%s\n", e.log_line.c_str());
        std::fflush(log_);
      }
      if (e.hang_up) {
        out.push_back({now, {}, true});
      } else if (!e.answer.empty()) {
        out.push_back(
            {now + std::chrono::milliseconds(e.delay_ms), std::move(e.answer)});
      }
    }
    return out;
  }

  // Whatever the session holds as pending is dropped when the host leaves, so a host that comes
  // later starts from nothing left over.
  void host_left(Clock::time_point) override { session_.pending.clear(); }

  int status() override { return 0; }

 private:
  Session session_;
  std::FILE* log_;
};

// Answers from a replayed capture. Each call turns now into microseconds for the replay functions
// and prints any message they give to stderr. The actions they return become Outgoing, with each
// due time mapped back onto the clock.
class ReplayAnswerer : public Answerer {
 public:
  explicit ReplayAnswerer(ReplayState replay) : replay_(std::move(replay)) {}

  std::vector<Outgoing> host_arrived(Clock::time_point now) override {
    return outgoing(replay_host_arrived(replay_, steady_us(now)));
  }

  std::vector<Outgoing> take(const uint8_t* data, size_t len,
                             Clock::time_point now) override {
    std::string message;
    std::vector<ReplayAction> actions =
        replay_host_bytes(replay_, data, len, steady_us(now), &message);
    say(message);
    return outgoing(std::move(actions));
  }

  void host_left(Clock::time_point now) override {
    std::string message;
    replay_host_left(replay_, steady_us(now), &message);
    say(message);
  }

  // The exit status comes from the replay; its message, if any, is printed before the status is
  // returned.
  int status() override {
    std::string message;
    const int status = replay_status(replay_, &message);
    say(message);
    return status;
  }

 private:
  static std::vector<Outgoing> outgoing(std::vector<ReplayAction> actions) {
    std::vector<Outgoing> out;
    for (ReplayAction& a : actions) {
      out.push_back({steady_time(a.due_us), std::move(a.bytes), a.hang_up});
    }
    return out;
  }

  // An empty message means there is nothing to say, so nothing is printed.
  static void say(const std::string& message) {
    if (message.empty()) return;
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
  }

  ReplayState replay_;
};

}  // namespace

std::unique_ptr<Answerer> simulated_answerer(const DeviceSettings& settings,
                                             std::FILE* log) {
  return std::make_unique<SimulatedAnswerer>(settings, log);
}

std::unique_ptr<Answerer> replay_answerer(ReplayState replay) {
  return std::make_unique<ReplayAnswerer>(std::move(replay));
}

}  // namespace vr815::sim
