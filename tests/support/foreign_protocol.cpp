#include "foreign_protocol.h"

#include <algorithm>

namespace foreign {

const std::vector<Command>& commands() {
  // Built on the first call; command_of and command_named return pointers into it that stay valid
  // until the program ends.
  static const std::vector<Command> kCommands = {
      {kReadTemperature, "read_temperature", 0, 2},
      {kReadTimingConfig, "read_timing_config", 1, 25},
      {kSetTrigger, "set_trigger", 1, 0},
      {kSetTriggerFreq, "set_trigger_freq", 8, 0},
      {kSetOutputChannel, "set_output_channel", 2, 0},
      {kSetDelay, "set_delay", 9, 0},
      {kSetPulseWidth, "set_pulse_width", 9, 0},
      {kSetGlobalOutput, "set_global_output", 1, 0},
      {kSoftwareTrigger, "software_trigger", 0, 0},
  };
  return kCommands;
}

const Command* command_of(uint8_t code) {
  for (const Command& c : commands()) {
    if (c.code == code) return &c;
  }
  return nullptr;
}

const Command* command_named(std::string_view function) {
  for (const Command& c : commands()) {
    if (function == c.function) return &c;
  }
  return nullptr;
}

uint16_t fletcher16(const uint8_t* data, size_t len) {
  unsigned first = 0;
  unsigned second = 0;
  for (size_t i = 0; i < len; ++i) {
    // Worked example: bytes 01 02 give first 1 and second 1, then first 3 and second 4, so the
    // result is 0x0403.
    first = (first + data[i]) % 255;
    second = (second + first) % 255;
  }
  return static_cast<uint16_t>(second << 8 | first);
}

std::vector<uint8_t> encode(const Sync& sync, const Frame& frame) {
  if (frame.body.size() > kMaxBody) return {};
  std::vector<uint8_t> bytes(sync.begin(), sync.end());
  bytes.push_back(frame.sequence);
  bytes.push_back(frame.command);
  bytes.push_back(static_cast<uint8_t>(frame.body.size()));
  bytes.insert(bytes.end(), frame.body.begin(), frame.body.end());
  put(bytes, fletcher16(bytes.data() + kSyncSize, bytes.size() - kSyncSize),
      kCheckSize);
  return bytes;
}

Scanned scan(const Sync& sync, const uint8_t* data, size_t len) {
  const Scanned not_a_frame{Scan::kNotAFrame, 1, {}};
  const Scanned partial{Scan::kPartial, 0, {}};
  // Only the sync bytes received so far are compared, so a short prefix such as 96 FF 11 is
  // partial, not rejected; no bytes at all are partial too.
  if (!std::equal(data, data + std::min(len, kSyncSize), sync.begin())) {
    return not_a_frame;
  }
  if (len < kHeaderSize) return partial;
  const size_t body = data[kHeaderSize - 1];
  // A length byte over kMaxBody is rejected at once instead of waiting for up to 255 more bytes.
  if (body > kMaxBody) return not_a_frame;
  // A body of 2 gives 11 + 2 + 2 = 15 bytes.
  const size_t size = kHeaderSize + body + kCheckSize;
  if (len < size) return partial;
  const std::vector<uint8_t> check(data + size - kCheckSize, data + size);
  // A mismatch skips only one byte, so a real sync later in the bytes is still found.
  if (fletcher16(data + kSyncSize, size - kSyncSize - kCheckSize) !=
      get(check, 0, kCheckSize)) {
    return not_a_frame;
  }
  Frame frame;
  frame.sequence = data[kSyncSize];
  frame.command = data[kSyncSize + 1];
  frame.body.assign(data + kHeaderSize, data + kHeaderSize + body);
  return {Scan::kFrame, size, frame};
}

void put(std::vector<uint8_t>& body, uint64_t value, size_t bytes) {
  // i runs from bytes-1 down to 0, so put(v, 0x1234, 2) appends 12 34.
  for (size_t i = bytes; i-- > 0;) {
    body.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
}

uint64_t get(const std::vector<uint8_t>& body, size_t at, size_t bytes) {
  uint64_t value = 0;
  // body.at throws std::out_of_range when the field runs past the end.
  for (size_t i = 0; i < bytes; ++i) value = value << 8 | body.at(at + i);
  return value;
}

}  // namespace foreign
