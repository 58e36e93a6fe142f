/*
 * Reads captures from text and writes them back as text. read_capture cuts the text into lines,
 * strips one CR before each LF and refuses any control byte but tab. It checks the first line for
 * the format and version and gives every later line to a Reader. The Reader dispatches on each
 * line's first character to a header field, a timed entry or a continuation. Between lines it
 * keeps whether an entry has been read, the last entry's time and the fields already seen. The
 * writers use fixed columns and split a long chunk over continuation lines, which the Reader joins
 * back into one entry.
 */
#include "capture.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "protocol.h"

namespace vr815::sim {

namespace {

/// Width of the time column; times up to 99999 s keep it.
constexpr size_t kTimeColumn = 12;
/// Width of the hex column of a full line: kCaptureBytesPerLine pairs.
constexpr size_t kHexColumn = kCaptureBytesPerLine * 3 - 1;
/// Whole seconds a time may have: over thirty years.
constexpr size_t kMaxSecondDigits = 9;
/// Decimals a time may have; what is beyond the microsecond is dropped.
constexpr size_t kMaxDecimals = 9;
constexpr uint64_t kMicrosPerSecond = 1000000;

struct EventName {
  EntryKind kind;
  const char* name;
};

// The events written as a word after the time. Both the writer and the reader look kinds up here,
// so capture_entry_text writes any kind not listed as bytes.
constexpr EventName kEvents[] = {
    {EntryKind::Open, "open"},
    {EntryKind::Close, "close"},
    {EntryKind::Hangup, "hangup"},
};

/// The header's fields in the order written, with where each is kept.
struct FieldName {
  const char* name;
  // A pointer to member, so one table drives both the writing of fields in capture_header_text and
  // their reading in header_field.
  std::string CaptureHeader::*field;
};

const FieldName kFields[] = {
    {"line", &CaptureHeader::line},     {"host", &CaptureHeader::host},
    {"baud", &CaptureHeader::baud},     {"date", &CaptureHeader::date},
    {"device", &CaptureHeader::device},
};

// Any kind other than ToDevice gives '<'. Only ToDevice and ToHost reach this: the writer has
// already handled events, and continuation checks last_was_bytes_ first.
char direction_sign(EntryKind kind) {
  return kind == EntryKind::ToDevice ? '>' : '<';
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Only a lowercase letter starts a header field; a line starting with an uppercase letter falls to
// the "neither a field, an entry nor a comment" error.
bool is_letter(char c) { return c >= 'a' && c <= 'z'; }

// -1 marks a character that is not hex. read_bytes checks every character of a word before it uses
// any value.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string_view trim_front(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && is_blank(s[i])) ++i;
  return s.substr(i);
}

/// The next blank-separated word of *rest, taken off it; empty at the end.
std::string_view next_word(std::string_view* rest) {
  // Example: for *rest "  ab cd" this returns "ab" and leaves " cd" in *rest.
  const std::string_view s = trim_front(*rest);
  size_t end = 0;
  while (end < s.size() && !is_blank(s[end])) ++end;
  *rest = s.substr(end);
  return s.substr(0, end);
}

/// A byte that has no place in a text file, or npos.
size_t binary_at(std::string_view line) {
  for (size_t i = 0; i < line.size(); ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    // Tab is the only control byte allowed, and DEL is refused too. read_capture strips a line's
    // final CR before calling this, so only a CR inside a line is refused.
    if ((c < 0x20 && c != '\t') || c == 0x7F) return i;
  }
  return std::string_view::npos;
}

std::string byte_text(unsigned char c) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", c);
  return text;
}

/// Printable characters as they are, every other byte as a dot.
std::string printable_text(const uint8_t* data, size_t len) {
  std::string text;
  for (size_t i = 0; i < len; ++i) {
    const uint8_t b = data[i];
    // Bytes 0x20 to 0x7E show as themselves, a space included. Example: 41 00 42 gives "A.B".
    text += b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.';
  }
  return text;
}

/// A field's value as written: one line, without a byte the reader refuses.
std::string field_text(const std::string& value) {
  std::string text = value;
  for (char& c : text) {
    // Each character is checked alone: a tab stays, while a newline or any other refused byte
    // becomes '?'. This keeps a field's value on its one line.
    if (binary_at(std::string_view(&c, 1)) == 0) c = '?';
  }
  return text;
}

/// Reads "S[.D]" into microseconds; false with *error when it is no time.
bool read_time(std::string_view word, uint64_t* time_us, std::string* error) {
  // Example: "3.04512" splits into whole "3" and decimals "04512". The loop below pads the
  // decimals to six digits, 045120, so *time_us is 3045120. Decimals beyond the sixth pass the
  // checks but are dropped.
  const size_t dot = word.find('.');
  const std::string_view whole = word.substr(0, dot);
  const std::string_view decimals =
      dot == std::string_view::npos ? std::string_view() : word.substr(dot + 1);
  const bool digits_only =
      std::all_of(whole.begin(), whole.end(), is_digit) &&
      std::all_of(decimals.begin(), decimals.end(), is_digit);
  // A trailing dot ("3.") and a leading dot (".5") are both refused.
  if (whole.empty() || !digits_only ||
      (dot != std::string_view::npos && decimals.empty())) {
    *error = "'" + std::string(word) + "' is no time in seconds";
    return false;
  }
  // At most nine second digits keep the seconds below 10^9, so seconds times 10^6 stays below
  // 10^15, well inside uint64_t.
  if (whole.size() > kMaxSecondDigits || decimals.size() > kMaxDecimals) {
    *error = "time '" + std::string(word) + "' has too many digits";
    return false;
  }
  uint64_t seconds = 0;
  for (const char c : whole) seconds = seconds * 10 + uint64_t(c - '0');
  uint64_t micros = 0;
  for (size_t i = 0; i < 6; ++i) {
    micros =
        micros * 10 + (i < decimals.size() ? uint64_t(decimals[i] - '0') : 0);
  }
  *time_us = seconds * kMicrosPerSecond + micros;
  return true;
}

/// Appends the bytes of the hex words of rest, up to the printable text
/// after a bar; false with *error when a word is not hex pairs or there are
/// none.
bool read_bytes(std::string_view rest, std::vector<uint8_t>* bytes,
                std::string* error) {
  // Counting from the size on entry lets a continuation append to a chunk that already has bytes,
  // while still requiring at least one byte of its own.
  const size_t before = bytes->size();
  for (std::string_view word = next_word(&rest); !word.empty();
       word = next_word(&rest)) {
    // A word starting with a bar begins the printable column, which is not read back. A bar later
    // in a word leaves it to the hex check, which refuses it.
    if (word.front() == '|') break;
    for (const char c : word) {
      if (hex_value(c) < 0) {
        *error = "'" + std::string(word) + "' is not hex";
        return false;
      }
    }
    // Pairs may share a word: "0102" and "01 02" give the same bytes, while "012" is refused.
    if (word.size() % 2 != 0) {
      *error = "hex of odd length '" + std::string(word) + "'";
      return false;
    }
    for (size_t i = 0; i < word.size(); i += 2) {
      bytes->push_back(static_cast<uint8_t>(hex_value(word[i]) * 16 +
                                            hex_value(word[i + 1])));
    }
  }
  if (bytes->size() == before) {
    *error = "no bytes after the direction";
    return false;
  }
  return true;
}

/// The reader's state between lines.
class Reader {
 public:
  /// Takes one line (without its line end) of the body: after the first.
  bool take(std::string_view line, size_t number);

  Capture capture;
  // Set by the step that refused a line when take returns false.
  std::string error;

 private:
  bool header_field(std::string_view line);
  bool timed_entry(std::string_view line, size_t number);
  bool continuation(std::string_view line);

  bool in_body_ = false;         ///< an entry has been read
  bool last_was_bytes_ = false;  ///< the last entry takes continuations
  // Only an earlier time is refused, so two entries may have the same time.
  uint64_t last_time_us_ = 0;
  // Compared as pointers into kFields; this is enough because every name pushed here comes from
  // that table.
  std::vector<const char*> fields_seen_;
};

// Blank and '#' lines are skipped, a digit starts a timed entry and '<' or '>' starts a
// continuation. A lowercase letter starts a header field, but only before the first entry.
bool Reader::take(std::string_view line, size_t number) {
  const std::string_view s = trim_front(line);
  if (s.empty() || s.front() == '#') return true;
  if (is_digit(s.front())) return timed_entry(s, number);
  if (s.front() == '<' || s.front() == '>') return continuation(s);
  if (is_letter(s.front()) && !in_body_) return header_field(s);
  // next_word trims leading blanks itself, so it still finds the first word of the untrimmed line.
  error = is_letter(s.front())
              ? "'" + std::string(next_word(&line)) + "' after the first entry"
              : "a line that is neither a field, an entry nor a comment";
  return false;
}

// Any name not in kFields is refused. The value is the rest of the line after leading blanks, with
// any trailing blanks kept.
bool Reader::header_field(std::string_view line) {
  std::string_view rest = line;
  const std::string_view name = next_word(&rest);
  const std::string_view value = trim_front(rest);
  for (const FieldName& f : kFields) {
    if (name != f.name) continue;
    if (std::find(fields_seen_.begin(), fields_seen_.end(), f.name) !=
        fields_seen_.end()) {
      error = "header field '" + std::string(name) + "' given twice";
      return false;
    }
    if (value.empty()) {
      error = "header field '" + std::string(name) + "' without a value";
      return false;
    }
    fields_seen_.push_back(f.name);
    capture.header.*f.field = std::string(value);
    return true;
  }
  error = "unknown header field '" + std::string(name) + "'";
  return false;
}

// Example: "3.045120 > 01 02  |..|" gives a ToDevice entry at 3045120 us holding 01 02. "4.0 open"
// gives an Open entry, and any word after an event is refused.
bool Reader::timed_entry(std::string_view line, size_t number) {
  std::string_view rest = line;
  CaptureEntry entry;
  entry.line = number;
  const std::string_view time_word = next_word(&rest);
  if (!read_time(time_word, &entry.time_us, &error)) return false;
  if (entry.time_us < last_time_us_) {
    error = "time goes back: " + capture_time_text(entry.time_us) +
            " s after " + capture_time_text(last_time_us_) + " s";
    return false;
  }
  const std::string_view what = next_word(&rest);
  if (what == ">" || what == "<") {
    entry.kind = what == ">" ? EntryKind::ToDevice : EntryKind::ToHost;
    if (!read_bytes(rest, &entry.bytes, &error)) return false;
  } else {
    const auto* event =
        std::find_if(std::begin(kEvents), std::end(kEvents),
                     [&](const EventName& e) { return what == e.name; });
    if (event == std::end(kEvents)) {
      error = what.empty() ? "a time without an entry"
                           : "'" + std::string(what) +
                                 "' is neither a direction (> or <) nor an "
                                 "event (open, close, hangup)";
      return false;
    }
    if (!trim_front(rest).empty()) {
      error = "text after '" + std::string(what) + "'";
      return false;
    }
    entry.kind = event->kind;
  }
  // The body flag, the time bound and the continuation flag change only once a line has been fully
  // accepted.
  in_body_ = true;
  last_time_us_ = entry.time_us;
  // Events clear this, so a continuation after an open, close or hangup is refused.
  last_was_bytes_ =
      entry.kind == EntryKind::ToDevice || entry.kind == EntryKind::ToHost;
  capture.entries.push_back(std::move(entry));
  return true;
}

// A continuation needs the last entry to be bytes of the same direction; its bytes join that
// entry. Example: an entry "> 01" followed by the line "< 02" is refused.
bool Reader::continuation(std::string_view line) {
  std::string_view rest = line;
  const std::string_view sign = next_word(&rest);
  if (sign != ">" && sign != "<") {
    error = "'" + std::string(sign) + "' is no direction (> or <)";
    return false;
  }
  if (!last_was_bytes_ ||
      direction_sign(capture.entries.back().kind) != sign.front()) {
    error =
        "a continuation without a time that follows no bytes of its "
        "direction";
    return false;
  }
  return read_bytes(rest, &capture.entries.back().bytes, &error);
}

/// The first line: the format's name and the version.
bool read_first_line(std::string_view line, std::string* error) {
  std::string_view rest = line;
  const std::string magic = std::string(kCaptureMagic);
  const std::string_view first = next_word(&rest);
  const std::string_view version = next_word(&rest);
  // The version is checked in separate steps, so a missing or non-numeric version and an unknown
  // number get different messages.
  if (first != magic) {
    *error = "not a capture: the first line is not '" + magic + " " +
             std::to_string(kCaptureVersion) + "'";
    return false;
  }
  if (version.empty() ||
      !std::all_of(version.begin(), version.end(), is_digit) ||
      !trim_front(rest).empty()) {
    *error = "the first line gives no version: '" + std::string(line) + "'";
    return false;
  }
  if (version != std::to_string(kCaptureVersion)) {
    *error = "version " + std::string(version) +
             " is not known: this program reads version " +
             std::to_string(kCaptureVersion);
    return false;
  }
  return true;
}

// A result with ok still false, carrying the line at fault and its message.
CaptureRead failure(size_t line, std::string error) {
  CaptureRead r;
  r.error_line = line;
  r.error = std::move(error);
  return r;
}

}  // namespace

// Lines count from 1. The first line that fails ends the read with its number, and error_line 0
// marks a fault of the whole text: too large or empty.
CaptureRead read_capture(std::string_view text) {
  if (text.size() > kMaxCaptureBytes) {
    // The limit is shown in MiB: (64 << 20) >> 20 gives 64.
    return failure(0, "larger than " + std::to_string(kMaxCaptureBytes >> 20) +
                          " MiB: not a capture this program reads");
  }
  // Text of nothing but blanks and line ends counts as empty before any line is read.
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    return failure(0, "empty: not a capture");
  }
  Reader reader;
  size_t number = 0;
  // A final LF ends the loop without adding an empty line. Text without one yields its last line
  // with ended false.
  for (size_t start = 0; start < text.size();) {
    ++number;
    const size_t end = text.find('\n', start);
    const bool ended = end != std::string_view::npos;
    std::string_view line =
        text.substr(start, ended ? end - start : std::string_view::npos);
    start = ended ? end + 1 : text.size();
    // Only one CR before the LF is removed, so CR CR LF leaves a CR inside the line, which
    // binary_at refuses.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t bad = binary_at(line);
    if (bad != std::string_view::npos) {
      return failure(number,
                     "binary: byte " +
                         byte_text(static_cast<unsigned char>(line[bad])) +
                         " at column " + std::to_string(bad + 1));
    }
    std::string error;
    const bool good =
        number == 1 ? read_first_line(line, &error) : reader.take(line, number);
    if (!good) {
      // The Reader keeps its own error string; the local one is filled only by read_first_line.
      if (number > 1) error = reader.error;
      // A last line without its end that does not read was cut short.
      return failure(number, ended ? error : "cut short: " + error);
    }
  }
  CaptureRead r;
  r.ok = true;
  r.capture = std::move(reader.capture);
  return r;
}

// Empty fields are left out, since header_field refuses a field without a value. Each value goes
// through field_text so that it cannot break its line.
std::string capture_header_text(const CaptureHeader& header) {
  std::string text = std::string(kCaptureMagic) + " " +
                     std::to_string(kCaptureVersion) + "\n" +
                     "# time: seconds since the recording began; > host to "
                     "device, < device to host;\n"
                     "# the bytes in hex, their printable characters between "
                     "bars.\n";
  for (const FieldName& f : kFields) {
    const std::string& value = header.*f.field;
    if (!value.empty())
      text += std::string(f.name) + " " + field_text(value) + "\n";
  }
  return text;
}

// Example: 3045120 us gives "3.045120"; 32 characters hold the text for any uint64_t.
std::string capture_time_text(uint64_t time_us) {
  char text[32];
  std::snprintf(text, sizeof text, "%llu.%06llu",
                static_cast<unsigned long long>(time_us / kMicrosPerSecond),
                static_cast<unsigned long long>(time_us % kMicrosPerSecond));
  return text;
}

std::string capture_entry_text(const CaptureEntry& entry) {
  std::string time = capture_time_text(entry.time_us);
  // The time is right-aligned in a 12-wide column; a time over 99999 s is longer and simply widens
  // its line.
  if (time.size() < kTimeColumn) time.insert(0, kTimeColumn - time.size(), ' ');
  for (const EventName& e : kEvents) {
    if (e.kind == entry.kind) return time + " " + e.name + "\n";
  }
  std::string text;
  const char sign = direction_sign(entry.kind);
  // Example: 20 bytes give a first line with the time and 16 bytes, then a continuation line with
  // 4, indented by kTimeColumn blanks. The reader joins them back into one entry. An entry with no
  // bytes writes nothing.
  for (size_t at = 0; at < entry.bytes.size(); at += kCaptureBytesPerLine) {
    const size_t n = std::min(kCaptureBytesPerLine, entry.bytes.size() - at);
    std::string hex = protocol::hex_text(entry.bytes.data() + at, n);
    // Padding or cutting to kHexColumn (47 for 16 bytes) keeps the bar column in the same place on
    // a short last part.
    hex.resize(kHexColumn, ' ');
    text += (at == 0 ? time : std::string(kTimeColumn, ' ')) + " " + sign +
            " " + hex + "  |" + printable_text(entry.bytes.data() + at, n) +
            "|\n";
  }
  return text;
}

}  // namespace vr815::sim
