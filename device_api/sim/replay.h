// The device's end answered from a capture: when the host has sent what the
// capture shows it sending before the device's next chunk, that chunk goes
// out, after the pause the capture shows. Matching is on each direction's
// byte stream, so a host may cut its writes otherwise than when recorded.
// Nothing here knows the protocol, or reads a clock: times are handed in.
#ifndef VR815_SIM_REPLAY_H
#define VR815_SIM_REPLAY_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "capture.h"

namespace vr815::sim {

/// The device's exit status when a host sent what the capture lacks.
constexpr int kReplayDivergedStatus = 3;
/// ... when a host left before the end of the capture, or none went through
/// it.
constexpr int kReplayUnfinishedStatus = 4;

/// What the device does at its turn: send bytes, or take the line down.
struct ReplayStep {
  size_t host_offset = 0;  ///< host bytes of the session that come first
  /// Its wait after the later of the host's last byte before it and the step
  /// before it (the session's start when neither).
  uint64_t pause_us = 0;
  bool hang_up = false;
  std::vector<uint8_t> bytes;
  size_t line = 0;  ///< where the capture shows it
};

/// A request of the host as the capture shows it: a run of the host's
/// bytes between the device's turns.
struct ReplayExchange {
  size_t begin = 0;  ///< its bytes in the session's host stream
  size_t end = 0;
  size_t line = 0;
  uint64_t time_us = 0;
};

/// One host's session of a capture.
struct ReplaySession {
  std::vector<uint8_t> host;  ///< every byte the host sent, in order
  std::vector<ReplayStep> steps;
  std::vector<ReplayExchange> exchanges;
};

/// The sessions of the capture: one from each open (what comes before the
/// first, and between a close and the next open, reached no host), or one
/// of the whole capture when it has no open. With one_session, for a line
/// that does not show a host's coming and going, the sessions are one
/// after another in a single one.
std::vector<ReplaySession> replay_sessions(const Capture& capture,
                                           bool one_session);

/// Something for the device to do at due_us.
struct ReplayAction {
  uint64_t due_us = 0;
  bool hang_up = false;
  std::vector<uint8_t> bytes;
};

/// A replay in progress: the capture's sessions, the session of the host
/// on the line, and what became of the sessions so far.
struct ReplayState {
  std::vector<ReplaySession> sessions;
  std::string capture_name;  ///< the file, as messages name it
  bool at_once = false;      ///< no pauses: answer as soon as the host is
  // The host's session: which of the capture's it is replaying, how far
  // each stream has come, and whether it went silent.
  bool in_session = false;
  size_t session = 0;
  size_t next_session = 0;
  uint64_t started_us = 0;
  size_t host_pos = 0;
  size_t next_step = 0;
  std::vector<uint64_t> due_us;  ///< of each step handed out, in order
  bool silent = false;
  // The verdict so far.
  size_t through = 0;  ///< sessions replayed to their end
  bool diverged = false;
  bool unfinished = false;
};

/// A new replay of the capture, no host on the line yet.
ReplayState new_replay(std::vector<ReplaySession> sessions,
                       std::string capture_name, bool at_once);

/// A host came at now_us: it replays the capture's next session (after
/// the last, the first again). What the device sends before the host says
/// anything.
std::vector<ReplayAction> replay_host_arrived(ReplayState& state,
                                              uint64_t now_us);

/// The host's bytes, received at now_us: what the device does for them, in
/// order of their due times. At the first byte the capture lacks the
/// session goes silent, and *message tells where, with both requests in
/// hex (one message of several lines, without a final line end).
std::vector<ReplayAction> replay_host_bytes(ReplayState& state,
                                            const uint8_t* data, size_t len,
                                            uint64_t now_us,
                                            std::string* message);

/// The host left at now_us, or the device stops: the session is judged,
/// and *message tells where a host left before the end.
void replay_host_left(ReplayState& state, uint64_t now_us,
                      std::string* message);

/// The device's exit status for the replay: 0 when some session went
/// through to its end and none diverged or was left unfinished, else
/// kReplayDivergedStatus or kReplayUnfinishedStatus; *message then says so
/// when no message has said it yet.
int replay_status(const ReplayState& state, std::string* message);

}  // namespace vr815::sim

#endif  // VR815_SIM_REPLAY_H
