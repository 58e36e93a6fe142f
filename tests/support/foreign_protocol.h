// A maker's serial protocol, spoken by the stand-in maker's library
// (foreign_vr815_library.cpp) and its device (foreign_device.cpp). It is
// deliberately unlike ours (docs/protocol.md): whatever stands between the
// harness and a device on this protocol can know nothing of its frames.
//
// Frames, in both directions; multi-byte fields are big-endian:
//
//   offset  size  field
//   0       8     sync: 96 FF 11 0D 0A 00 13 7F from host to device,
//                       69 FF 13 0A 0D 00 11 7F from device to host
//   8       1     sequence: the host's count; a reply carries its request's
//   9       1     command code; a reply's has kReplyFlag (0x80) added
//   10      1     body length n, at most kMaxBody
//   11      n     body: a request's arguments; a reply's status (signed,
//                 16 bits), then, when it is 0, the values read
//   11+n    2     check: Fletcher-16 of bytes 8 to 10+n (two sums modulo
//                 255 from 0; the second sum first)
//
// The sync holds XON, XOFF, CR, LF, NUL, DEL and FF, so every frame does:
// a line that acts on any of them (software flow control, CR/LF
// translation, stuffing or dropping bytes) breaks every exchange. None of
// them comes first, so that not even a byte stuffed before the frame leaves
// it whole.
//
// Commands, with their request bodies and the values of a reply of status
// 0, each field's size in bytes in brackets:
//
//   21 read_temperature    -                      temperature in 0.01 C,
//                                                 signed (2)
//   22 read_timing_config  channel 1 to 4 (1)     delay in ps (8), width in
//                                                 ps (8), trigger mode (1),
//                                                 frequency in mHz (8)
//   41 set_trigger         mode (1): 'I' internal, 'E' external,
//                          'S' software
//   42 set_trigger_freq    frequency in mHz, 1 mHz to 250 MHz (8)
//   43 set_output_channel  channel (1), enable 0 or 1 (1)
//   44 set_delay           channel (1), delay in ps (8)
//   45 set_pulse_width     channel (1), width in ps (8)
//   46 set_global_output   enable 0 or 1 (1)
//   47 software_trigger    -
//
// The device answers every frame it reads; it refuses a request with
// kUnknownCommand (0x0101), kBadLength (0x0102) or kBadValue (0x0103), or
// with the status it is told to give. Bytes that make no frame (wrong sync,
// bad check, a body longer than kMaxBody) are skipped a byte at a time, at
// both ends.
//
// The host numbers its requests from kFirstSequence, one more each time (255
// is followed by 0), counted for the whole process, so that two identical
// runs put identical bytes on the line. It writes a request within
// kWriteTimeoutMs (100 ms) and waits kReplyTimeoutMs (400 ms) for the reply
// with its sequence, skipping anything else meanwhile: no call takes longer
// than kCallTimeoutMs (500 ms). Opening and closing the line send nothing.
// The device drops a partial frame after a gap of kGapMs (50 ms).
#ifndef VR815_TEST_FOREIGN_PROTOCOL_H
#define VR815_TEST_FOREIGN_PROTOCOL_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace foreign {

constexpr size_t kSyncSize = 8;
using Sync = std::array<uint8_t, kSyncSize>;
constexpr Sync kRequestSync = {0x96, 0xFF, 0x11, 0x0D, 0x0A, 0x00, 0x13, 0x7F};
constexpr Sync kReplySync = {0x69, 0xFF, 0x13, 0x0A, 0x0D, 0x00, 0x11, 0x7F};

/// Sync, sequence, command, body length.
constexpr size_t kHeaderSize = kSyncSize + 3;
constexpr size_t kCheckSize = 2;
constexpr size_t kMaxBody = 32;
constexpr uint8_t kReplyFlag = 0x80;
/// A reply's status before its values.
constexpr size_t kStatusSize = 2;

constexpr int kWriteTimeoutMs = 100;
constexpr int kReplyTimeoutMs = 400;
constexpr int kCallTimeoutMs = kWriteTimeoutMs + kReplyTimeoutMs;
constexpr int kGapMs = 50;

constexpr uint8_t kFirstSequence = 1;

enum Code : uint8_t {
  kReadTemperature = 0x21,
  kReadTimingConfig = 0x22,
  kSetTrigger = 0x41,
  kSetTriggerFreq = 0x42,
  kSetOutputChannel = 0x43,
  kSetDelay = 0x44,
  kSetPulseWidth = 0x45,
  kSetGlobalOutput = 0x46,
  kSoftwareTrigger = 0x47,
};

/// The device's statuses of its own.
constexpr int16_t kUnknownCommand = 0x0101;
constexpr int16_t kBadLength = 0x0102;
constexpr int16_t kBadValue = 0x0103;

/// Trigger modes on the line.
constexpr uint8_t kModeInternal = 'I';
constexpr uint8_t kModeExternal = 'E';
constexpr uint8_t kModeSoftware = 'S';

/// Channels are numbered 1 to kChannels.
constexpr uint8_t kChannels = 4;

/// The fastest trigger the device makes, 250 MHz, in mHz.
constexpr uint64_t kMaxMilliHz = 250000000000;

/// The values of a reply to READ_TIMING_CONFIG, by their offset after the
/// status.
constexpr size_t kDelayAt = 0;
constexpr size_t kWidthAt = 8;
constexpr size_t kModeAt = 16;
constexpr size_t kFrequencyAt = 17;

struct Command {
  Code code;
  const char* function;  ///< the library's call, without "vr815_"
  size_t request_body;
  size_t reply_values;  ///< after the status, when it is 0
};

/// Every command, in the order of the table above.
const std::vector<Command>& commands();
/// The command of the code or of the function; null when there is none.
const Command* command_of(uint8_t code);
const Command* command_named(std::string_view function);

struct Frame {
  uint8_t sequence = 0;
  uint8_t command = 0;
  std::vector<uint8_t> body;

  bool operator==(const Frame& other) const {
    return sequence == other.sequence && command == other.command &&
           body == other.body;
  }
};

/// Fletcher-16 of the bytes: the second sum in the high byte.
uint16_t fletcher16(const uint8_t* data, size_t len);

/// The frame's bytes behind the sync; empty when its body is longer than
/// kMaxBody.
std::vector<uint8_t> encode(const Sync& sync, const Frame& frame);

enum class Scan {
  kFrame,      ///< a whole frame; size is its length
  kPartial,    ///< a frame so far; more bytes are needed
  kNotAFrame,  ///< no frame starts here: skip one byte (size 1)
};

struct Scanned {
  Scan outcome;
  size_t size;
  Frame frame;  ///< kFrame only
};

/// Reads a frame behind the sync from the start of the len bytes.
Scanned scan(const Sync& sync, const uint8_t* data, size_t len);

/// Appends the value's low `bytes` bytes, most significant first.
void put(std::vector<uint8_t>& body, uint64_t value, size_t bytes);
/// The value of `bytes` bytes at `at`, most significant first.
uint64_t get(const std::vector<uint8_t>& body, size_t at, size_t bytes);

}  // namespace foreign

#endif  // VR815_TEST_FOREIGN_PROTOCOL_H
