// The device's end of the line when it answers, itself or from a capture:
// the loop that takes the host's bytes, sends the answers as they fall due,
// and writes both down when recording.
#ifndef VR815_SIM_SERVING_H
#define VR815_SIM_SERVING_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "child_process.h"
#include "deadline.h"
#include "recorder.h"
#include "replay.h"
#include "sim_session.h"
#include "transport.h"

namespace vr815::sim {

/// Longest wait of the device's end before it looks at a stop request
/// again; while it hosts a program, whose end is the device's, and a run
/// should not be much longer with the device hosting it, a shorter one.
constexpr int kTickMs = 50;
constexpr int kHostedTickMs = 5;
/// Longest time bytes may take to be written to a line.
constexpr int kWriteTimeoutMs = 1000;

/// The wait of the device's end, with hosted the program it hosts or null.
inline int tick_ms(const ChildProcess* hosted) {
  return hosted != nullptr ? kHostedTickMs : kTickMs;
}

/// Whether the hosted program, if any, has ended.
inline bool hosted_ended(ChildProcess* hosted) {
  int status = 0;
  return hosted != nullptr && hosted->ended(&status);
}

/// What the device does at a time: send bytes, or take the line down.
struct Outgoing {
  Clock::time_point due;
  std::vector<uint8_t> bytes;
  bool hang_up = false;
};

/// Who makes the answers: the simulated device, or a capture.
class Answerer {
 public:
  virtual ~Answerer() = default;
  /// A host came (on a line that does not show hosts: the device started).
  virtual std::vector<Outgoing> host_arrived(Clock::time_point now) = 0;
  /// The host's bytes, received now.
  virtual std::vector<Outgoing> take(const uint8_t* data, size_t len,
                                     Clock::time_point now) = 0;
  /// The host left (on a line that does not show hosts: the device stops).
  virtual void host_left(Clock::time_point now) = 0;
  /// The device's exit status for its answers, once it stopped.
  virtual int status() = 0;
};

/// The simulated device's own answers, each frame received written to log
/// when it is not null.
std::unique_ptr<Answerer> simulated_answerer(const DeviceSettings& settings,
                                             std::FILE* log);
/// Answers from a capture; what went otherwise than the capture says goes to
/// standard error, and into the status.
std::unique_ptr<Answerer> replay_answerer(ReplayState replay);

/// Serves until a stop request, the hosted program's end (hosted not null),
/// or with once the first host's leaving or the line's hang-up; each byte
/// that crosses the line, and a host's coming and going, recorded when
/// recorder is not null. The answerer's status.
int serve(Transport& line, Answerer& answers, Recorder* recorder, bool once,
          ChildProcess* hosted);

}  // namespace vr815::sim

#endif  // VR815_SIM_SERVING_H
