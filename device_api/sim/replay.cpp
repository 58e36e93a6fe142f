/*
 * Turns a capture into sessions and answers a host from them. replay_sessions feeds each session's
 * entries to a SessionBuilder, which joins the host's bytes into one stream cut into exchanges and
 * turns each device chunk or hang-up into a step keyed by how many host bytes precede it. At run
 * time replay_host_arrived picks a session, replay_host_bytes matches the host's bytes against
 * that stream byte by byte and hands out the steps they unlock, and replay_host_left judges the
 * session. replay_status sums up the verdicts across sessions.
 */
#include "replay.h"

#include <algorithm>
#include <utility>

#include "protocol.h"

namespace vr815::sim {

namespace {

/// Builds a session from entries, one at a time.
class SessionBuilder {
 public:
  // The first step's pause counts from the session's start, the open's time.
  explicit SessionBuilder(uint64_t start_us) : reference_us_(start_us) {}

  void take(const CaptureEntry& e) {
    if (e.kind == EntryKind::ToDevice) {
      // Host entries in a row extend one exchange; a new one begins only after a device step.
      // ToDevice "ab", ToDevice "c", ToHost gives one exchange [0, 3).
      if (!in_request_) {
        session_.exchanges.push_back(
            {session_.host.size(), session_.host.size(), e.line, e.time_us});
        in_request_ = true;
      }
      session_.host.insert(session_.host.end(), e.bytes.begin(), e.bytes.end());
      session_.exchanges.back().end = session_.host.size();
    } else if (e.kind == EntryKind::ToHost || e.kind == EntryKind::Hangup) {
      ReplayStep step;
      step.host_offset = session_.host.size();
      // A time earlier than the reference gives a pause of 0 rather than wrapping round.
      step.pause_us = e.time_us - std::min(e.time_us, reference_us_);
      step.hang_up = e.kind == EntryKind::Hangup;
      step.bytes = e.bytes;
      step.line = e.line;
      session_.steps.push_back(std::move(step));
      in_request_ = false;
    }
    // Opens and closes do not move the reference, so a pause never counts from them.
    if (e.kind != EntryKind::Open && e.kind != EntryKind::Close) {
      reference_us_ = e.time_us;
    }
  }

  ReplaySession done() { return std::move(session_); }

 private:
  ReplaySession session_;
  uint64_t reference_us_;
  bool in_request_ = false;
};

std::string hex(const std::vector<uint8_t>& bytes, size_t begin, size_t end) {
  if (begin >= end) return "(nothing)";
  return protocol::hex_text(bytes.data() + begin, end - begin);
}

/// "exchange 5 (capture line 19, 2.604417 s)"
std::string exchange_text(const ReplaySession& s, size_t index) {
  const ReplayExchange& e = s.exchanges[index];
  return "exchange " + std::to_string(index + 1) + " (capture line " +
         std::to_string(e.line) + ", " + capture_time_text(e.time_us) + " s)";
}

/// The exchange the host's byte at offset belongs to: its index, or the
/// number of exchanges when the capture has none there.
size_t exchange_at(const ReplaySession& s, size_t offset) {
  for (size_t i = 0; i < s.exchanges.size(); ++i) {
    // An offset equal to an exchange's end belongs to the next one: with [0, 3) and [3, 5), offset
    // 3 gives index 1.
    if (offset < s.exchanges[i].end) return i;
  }
  return s.exchanges.size();
}

std::string divergence_text(const ReplayState& state,
                            const std::vector<uint8_t>& received) {
  const ReplaySession& s = state.sessions[state.session];
  // host_pos is the offset of the first byte that failed to match.
  const size_t index = exchange_at(s, state.host_pos);
  std::string head = "vr815-sim: replay of '" + state.capture_name + "': ";
  if (index == s.exchanges.size()) {
    head += "the host sent more than the capture holds";
    head += s.exchanges.empty() ? ", which has no request of the host"
                                : ", whose last request is " +
                                      exchange_text(s, s.exchanges.size() - 1);
    head += "; silent from here on";
    return head + "\n  expected (nothing)\n  received " +
           hex(received, 0, received.size());
  }
  const ReplayExchange& e = s.exchanges[index];
  head += "the host's request differs from " + exchange_text(s, index) +
          ", first at byte " + std::to_string(state.host_pos - e.begin) +
          " of the request; silent from here on";
  return head + "\n  expected " + hex(s.host, e.begin, e.end) +
         "\n  received " + hex(received, 0, received.size());
}

/// Where the host left a session before its end: the device's step it
/// did not wait for (missed), or the request it did not send.
std::string unfinished_text(const ReplayState& state, size_t missed) {
  const ReplaySession& s = state.sessions[state.session];
  const size_t index = exchange_at(s, state.host_pos);
  std::string head = "vr815-sim: replay of '" + state.capture_name +
                     "': the host left before the end of the capture: " +
                     std::to_string(index) + " of " +
                     std::to_string(s.exchanges.size()) +
                     " requests went through; ";
  // A step counts as still due only if the host had sent every byte it waits on; otherwise the
  // host left in the middle of a request.
  if (missed < s.steps.size() &&
      s.steps[missed].host_offset <= state.host_pos) {
    const ReplayStep& step = s.steps[missed];
    return head + "the device's " + (step.hang_up ? "hang-up" : "answer") +
           " at capture line " + std::to_string(step.line) + " was still due";
  }
  const ReplayExchange& e = s.exchanges[index];
  return head + exchange_text(s, index) + " was next\n  expected " +
         hex(s.host, e.begin, e.end) + "\n  received " +
         hex(s.host, e.begin, state.host_pos);
}

/// Hands out the steps whose host bytes are in, as of now_us.
std::vector<ReplayAction> release_steps(ReplayState& state, uint64_t now_us) {
  std::vector<ReplayAction> actions;
  const ReplaySession& s = state.sessions[state.session];
  while (state.next_step < s.steps.size() &&
         s.steps[state.next_step].host_offset <= state.host_pos) {
    const ReplayStep& step = s.steps[state.next_step++];
    // Each step falls due after the later of now and the previous step's due time, so pauses add
    // up and steps keep their order. With now 100, the previous due 150 and a pause of 30, it is
    // due at 180; with at_once, at 150.
    const uint64_t after =
        state.due_us.empty() ? now_us : std::max(now_us, state.due_us.back());
    state.due_us.push_back(after + (state.at_once ? 0 : step.pause_us));
    actions.push_back({state.due_us.back(), step.hang_up, step.bytes});
  }
  return actions;
}

}  // namespace

std::vector<ReplaySession> replay_sessions(const Capture& capture,
                                           bool one_session) {
  std::vector<ReplaySession> sessions;
  const auto& entries = capture.entries;
  const bool has_open = std::any_of(
      entries.begin(), entries.end(),
      [](const CaptureEntry& e) { return e.kind == EntryKind::Open; });
  SessionBuilder builder(0);
  // When the capture has opens, entries before the first one are skipped.
  bool open = !has_open;  // a capture without opens is one session
  bool started = false;
  for (const CaptureEntry& e : entries) {
    if (e.kind == EntryKind::Open) {
      // With one_session later opens neither close the session nor reset the builder, so a pause
      // after one counts from the last entry before it.
      if (started && !one_session) sessions.push_back(builder.done());
      if (!started || !one_session) builder = SessionBuilder(e.time_us);
      started = open = true;
      continue;
    }
    if (!open) continue;
    if (e.kind == EntryKind::Close) {
      open = false;
      continue;
    }
    started = true;
    builder.take(e);
    // After a hang-up the line is down: nothing more reaches the host.
    if (e.kind == EntryKind::Hangup) open = false;
  }
  // At least one session comes out, an empty one when the capture holds nothing.
  if (started || sessions.empty()) sessions.push_back(builder.done());
  return sessions;
}

ReplayState new_replay(std::vector<ReplaySession> sessions,
                       std::string capture_name, bool at_once) {
  ReplayState state;
  state.sessions = std::move(sessions);
  // A replay always has a session, so the modulo below never divides by zero.
  if (state.sessions.empty()) state.sessions.emplace_back();
  state.capture_name = std::move(capture_name);
  state.at_once = at_once;
  return state;
}

std::vector<ReplayAction> replay_host_arrived(ReplayState& state,
                                              uint64_t now_us) {
  state.in_session = true;
  // Sessions go round: with two of them, hosts one, two and three replay sessions 0, 1 and 0.
  state.session = state.next_session++ % state.sessions.size();
  state.started_us = now_us;
  state.host_pos = 0;
  state.next_step = 0;
  state.due_us.clear();
  state.silent = false;
  // Steps at host offset 0 go out without waiting for the host.
  return release_steps(state, now_us);
}

std::vector<ReplayAction> replay_host_bytes(ReplayState& state,
                                            const uint8_t* data, size_t len,
                                            uint64_t now_us,
                                            std::string* message) {
  // A silent session ignores everything until the next host arrives.
  if (!state.in_session || state.silent || len == 0) return {};
  const ReplaySession& s = state.sessions[state.session];
  for (size_t i = 0; i < len; ++i) {
    // Matching runs over the whole host stream, so how the host cuts its writes does not matter.
    if (state.host_pos < s.host.size() && s.host[state.host_pos] == data[i]) {
      ++state.host_pos;
      continue;
    }
    // What the host sent of this request, the byte at fault and what came
    // with it.
    const ReplayExchange* e = nullptr;
    const size_t index = exchange_at(s, state.host_pos);
    if (index < s.exchanges.size()) e = &s.exchanges[index];
    // The report shows this request's bytes matched so far, then the rest of this chunk from the
    // mismatching byte on; past the last exchange, only that rest.
    std::vector<uint8_t> received(
        s.host.begin() + static_cast<std::ptrdiff_t>(
                             e != nullptr ? e->begin : state.host_pos),
        s.host.begin() + static_cast<std::ptrdiff_t>(state.host_pos));
    received.insert(received.end(), data + i, data + len);
    *message = divergence_text(state, received);
    state.silent = true;
    // diverged lasts for the rest of the replay; silent is reset when the next host arrives.
    state.diverged = true;
    return {};
  }
  return release_steps(state, now_us);
}

void replay_host_left(ReplayState& state, uint64_t now_us,
                      std::string* message) {
  if (!state.in_session) return;
  state.in_session = false;
  // A silent session is neither counted as through nor reported again.
  if (state.silent) return;  // said when it diverged
  const ReplaySession& s = state.sessions[state.session];
  size_t missed = 0;
  // due_us never decreases, so this counts the steps handed out whose due time has passed by now.
  while (missed < state.due_us.size() && state.due_us[missed] <= now_us) {
    ++missed;
  }
  // A session is through only when the host sent all its bytes and every step had fallen due
  // before it left.
  if (state.host_pos == s.host.size() && missed == s.steps.size()) {
    ++state.through;
    return;
  }
  *message = unfinished_text(state, missed);
  state.unfinished = true;
}

int replay_status(const ReplayState& state, std::string* message) {
  // Divergence outranks an unfinished session; in both cases the message was already given when it
  // happened.
  if (state.diverged) return kReplayDivergedStatus;
  if (state.unfinished) return kReplayUnfinishedStatus;
  if (state.through == 0) {
    *message = "vr815-sim: replay of '" + state.capture_name +
               "': no host went through the capture";
    return kReplayUnfinishedStatus;
  }
  return 0;
}

}  // namespace vr815::sim
