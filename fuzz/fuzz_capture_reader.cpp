// Arbitrary text read as a capture. What reads is written again and reads
// back the same, and a replay of it fed the host's own bytes, cut into
// writes of varying size, goes through to its end.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "capture.h"
#include "replay.h"

using namespace vr815;

namespace {

// Line numbers are left out of the comparison, so entries still match when the rewritten text puts
// them on other lines.
bool same_entries(const sim::Capture& a, const sim::Capture& b) {
  if (a.entries.size() != b.entries.size()) return false;
  for (size_t i = 0; i < a.entries.size(); ++i) {
    const sim::CaptureEntry& x = a.entries[i];
    const sim::CaptureEntry& y = b.entries[i];
    if (x.time_us != y.time_us || x.kind != y.kind || x.bytes != y.bytes) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const sim::CaptureRead read = sim::read_capture(
      std::string_view(reinterpret_cast<const char*>(data), size));
  if (!read.ok) {
    // A refused input must still give a non-empty error that fits on one line.
    if (read.error.empty() || read.error.find('\n') != std::string::npos) {
      __builtin_trap();
    }
    return 0;
  }
  const sim::Capture& capture = read.capture;
  uint64_t last_us = 0;
  for (const sim::CaptureEntry& e : capture.entries) {
    const bool bytes =
        e.kind == sim::EntryKind::ToDevice || e.kind == sim::EntryKind::ToHost;
    if (e.time_us < last_us || bytes == e.bytes.empty() || e.line < 2) {
      __builtin_trap();
    }
    last_us = e.time_us;
  }

  // The capture is written out from its header and entries, read again, and must give the same
  // entries, header line and date.
  std::string text = sim::capture_header_text(capture.header);
  for (const sim::CaptureEntry& e : capture.entries) {
    text += sim::capture_entry_text(e);
  }
  const sim::CaptureRead again = sim::read_capture(text);
  if (!again.ok || !same_entries(capture, again.capture) ||
      again.capture.header.line != capture.header.line ||
      again.capture.header.date != capture.header.date) {
    __builtin_trap();
  }

  // Every session of the capture, replayed with its own host bytes.
  sim::ReplayState replay =
      sim::new_replay(sim::replay_sessions(capture, size % 2 == 0), "f", false);
  // The parity of the input's size picks replay_sessions' flag, so both settings get exercised.
  const size_t sessions = replay.sessions.size();
  uint64_t now = 0;
  for (size_t s = 0; s < sessions; ++s) {
    sim::replay_host_arrived(replay, now);
    // A copy, so the loop reads bytes that the replay calls cannot change.
    const std::vector<uint8_t> host = replay.sessions[s].host;
    size_t chunk = 1;
    for (size_t pos = 0; pos < host.size(); pos += chunk) {
      // Starting from 1, the sizes cycle 6, 5, 13, 1; pos advances by the new size, so each write
      // follows straight on from the last.
      chunk = chunk * 5 % 13 + 1;
      const size_t n = std::min(chunk, host.size() - pos);
      std::string message;
      for (const sim::ReplayAction& a : sim::replay_host_bytes(
               replay, host.data() + pos, n, ++now, &message)) {
        if (a.due_us < now) __builtin_trap();
      }
      if (!message.empty()) __builtin_trap();
    }
    std::string message;
    sim::replay_host_left(replay, UINT64_MAX, &message);
    if (!message.empty()) __builtin_trap();
  }
  std::string message;
  if (sim::replay_status(replay, &message) != 0) __builtin_trap();
  return 0;
}
