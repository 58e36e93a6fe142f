// Captures: the conversation on a device's line written down as text, one
// line a chunk, that a person reads in an editor and the simulated device
// reads back to answer from it (docs/captures.md has the grammar). The
// format knows nothing of any protocol: bytes, their direction, their time.
#ifndef VR815_SIM_CAPTURE_H
#define VR815_SIM_CAPTURE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vr815::sim {

/// The first word of every capture, and the version this program writes
/// and reads; a capture of any other version is refused.
constexpr char kCaptureMagic[] = "vr815-capture";
constexpr int kCaptureVersion = 1;

/// Bytes on one line of the file; a longer chunk goes on in continuation
/// lines, and is read back as one chunk.
constexpr size_t kCaptureBytesPerLine = 16;

/// Largest capture read: far beyond any run, short of exhausting memory.
constexpr size_t kMaxCaptureBytes = 64u << 20;

/// What an entry of a capture is: bytes, or what happened to the line.
enum class EntryKind {
  ToDevice,  ///< bytes from the host to the device ('>')
  ToHost,    ///< bytes from the device to the host ('<')
  Open,      ///< a host opened the line
  Close,     ///< the host closed it
  Hangup,    ///< the device's end took the line down
};

struct CaptureEntry {
  uint64_t time_us = 0;  ///< since the recording began
  EntryKind kind = EntryKind::ToDevice;
  std::vector<uint8_t> bytes;  ///< ToDevice and ToHost only
  size_t line = 0;  ///< where it starts in the file, from 1; 0: not read
};

/// The header's fields, as text; empty when the capture has none.
struct CaptureHeader {
  std::string line;    ///< the device's line (a tap's LINE, or the served one)
  std::string host;    ///< with a tap: the line the host opened
  std::string baud;    ///< the rate, or "-" on a line without one
  std::string date;    ///< when the recording began, UTC, ISO 8601
  std::string device;  ///< who answered: "tap", "simulated" or "replay"
};

struct Capture {
  CaptureHeader header;
  std::vector<CaptureEntry> entries;  ///< in the order of the file
};

struct CaptureRead {
  bool ok = false;
  Capture capture;
  size_t error_line = 0;  ///< the line at fault, from 1
  std::string error;      ///< what is wrong there, one line
};

/// Reads a capture from the file's text. Takes CR LF line ends as LF, and a
/// last line without its line end when it is whole.
CaptureRead read_capture(std::string_view text);

/// The header as written at the start of a capture: the first line with the
/// format and version, a comment on the columns, the fields given.
std::string capture_header_text(const CaptureHeader& header);

/// One entry as written: for bytes, the time, the direction and the first
/// kCaptureBytesPerLine in hex with their printable characters beside them,
/// then a continuation line for each further part; every line ends with LF.
std::string capture_entry_text(const CaptureEntry& entry);

/// A time in seconds with six decimals, as the capture shows it: "3.045120".
std::string capture_time_text(uint64_t time_us);

}  // namespace vr815::sim

#endif  // VR815_SIM_CAPTURE_H
