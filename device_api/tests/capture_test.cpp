// Captures as text: what is written reads back the same, what a person may
// write by hand is taken, and what is no capture is refused at its line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture.h"

namespace {

namespace sim = vr815::sim;
using sim::EntryKind;

// Builds one entry for the tables below. The bytes default to none, which is what the open, hangup
// and close entries carry, and they are moved into the entry.
sim::CaptureEntry entry(uint64_t time_us, EntryKind kind,
                        std::vector<uint8_t> bytes = {}) {
  sim::CaptureEntry e;
  e.time_us = time_us;
  e.kind = kind;
  e.bytes = std::move(bytes);
  return e;
}

// Writes a header and six entries with the writer's own functions, reads the text back and
// compares it field by field. Two entries in a row share a time, which the reader accepts.
TEST(Capture, WhatIsWrittenReadsBackTheSame) {
  sim::CaptureHeader header;
  header.line = "COM3";
  // The line end inside this value must not start a new line of the file: h.host below reads it
  // back as '?', while the tab is kept.
  header.host = "/dev/pts/4 (a name\twith a tab\nand a line end)";
  header.baud = "115200";
  header.date = "2026-12-13T06:35:48Z";
  header.device = "tap";
  // Every byte a line may carry, longer than one line of the file.
  std::vector<uint8_t> all;
  // All 256 byte values, 0x00 to 0xFF, which fill sixteen rows of sixteen.
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<uint8_t>(b));
  const std::vector<sim::CaptureEntry> entries = {
      entry(0, EntryKind::Open),
      entry(12, EntryKind::ToDevice, {0x11, 0x13, 0x0D, 0x0A, 0x00, 0x7F}),
      entry(345678, EntryKind::ToHost, all),
      entry(345678, EntryKind::ToHost, {0xFF}),
      entry(1000000, EntryKind::Hangup),
      entry(123456789012, EntryKind::Close),
  };
  std::string text = sim::capture_header_text(header);
  for (const sim::CaptureEntry& e : entries) {
    text += sim::capture_entry_text(e);
  }
  const sim::CaptureRead read = sim::read_capture(text);
  // On failure the whole written text is printed, so the line named by error_line can be found in
  // it.
  ASSERT_TRUE(read.ok) << read.error_line << ": " << read.error << "\n" << text;
  const sim::CaptureHeader& h = read.capture.header;
  EXPECT_EQ(h.line, "COM3");
  EXPECT_EQ(h.host, "/dev/pts/4 (a name\twith a tab?and a line end)");
  EXPECT_EQ(h.baud, "115200");
  EXPECT_EQ(h.date, "2026-12-13T06:35:48Z");
  EXPECT_EQ(h.device, "tap");
  ASSERT_EQ(read.capture.entries.size(), entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(i);
    const sim::CaptureEntry& got = read.capture.entries[i];
    EXPECT_EQ(got.time_us, entries[i].time_us);
    EXPECT_EQ(got.kind, entries[i].kind);
    EXPECT_EQ(got.bytes, entries[i].bytes);
  }
  // Sixteen bytes a line, the time on the first only.
  EXPECT_EQ(text.find("    0.345678 < 00 01 02 03 04 05 06 07 08 09 0A 0B 0C "
                      "0D 0E 0F  |................|\n"
                      "             < 10 11"),
            text.find("    0.345678 <"))
      << text;
  // The check above puts the time on the first row only, and indents the next row by thirteen
  // spaces, the twelve-character time and its space. This check shows the text column printing a
  // dot for each of these high bytes.
  EXPECT_NE(text.find("< F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FA FB FC FD FE FF  "
                      "|................|\n"),
            std::string::npos);
  // 123456789012 µs is 123456 s and 789012 µs, written as seconds with six decimals.
  EXPECT_NE(text.find("123456.789012 close\n"), std::string::npos);
}

TEST(Capture, TakesWhatAPersonMayWriteByHand) {
  const std::string text =
      "vr815-capture 1\r\n"
      "# a comment\r\n"
      "\r\n"
      "line COM3\r\n"
      "1 > a5930000 00 |any text, even | bars|\r\n"
      "   # a comment between entries\n"
      "1.5 < 5A\n"
      "\t< 93  00\n"
      "2.25 close";  // the last line without its end
  const sim::CaptureRead read = sim::read_capture(text);
  ASSERT_TRUE(read.ok) << read.error_line << ": " << read.error;
  const auto& e = read.capture.entries;
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].time_us, 1000000u);
  // a5930000 splits into two-digit bytes and is joined by the 00 after it. The bars and everything
  // between them, a bar included, add no bytes.
  EXPECT_EQ(e[0].bytes, (std::vector<uint8_t>{0xA5, 0x93, 0x00, 0x00, 0x00}));
  EXPECT_EQ(e[0].line, 5u);
  EXPECT_EQ(e[1].time_us, 1500000u);
  // The tab-indented '< 93  00' continues the entry above it in the same direction, so its bytes
  // join 5A and no fourth entry is made.
  EXPECT_EQ(e[1].bytes, (std::vector<uint8_t>{0x5A, 0x93, 0x00}));
  EXPECT_EQ(e[2].kind, EntryKind::Close);
  EXPECT_EQ(e[2].time_us, 2250000u);
  EXPECT_EQ(read.capture.header.line, "COM3");
  // Decimals beyond the microsecond are dropped.
  const sim::CaptureRead fine =
      sim::read_capture("vr815-capture 1\n0.123456789 open\n");
  ASSERT_TRUE(fine.ok) << fine.error;
  // 0.123456789 keeps its first six decimals and gives 123456, not the 123457 that rounding would
  // give.
  EXPECT_EQ(fine.capture.entries[0].time_us, 123456u);
  // A capture of no entries at all: a tap killed before the first chunk.
  EXPECT_TRUE(sim::read_capture("vr815-capture 1\ndate x\n").ok);
}

// Each case gives the line at fault and a piece of the error text. The line is 0 where the text as
// a whole is at fault, when it is empty or too large. A CR inside a line counts as binary, though
// CRLF line ends are accepted.
TEST(Capture, RefusesWhatIsNoCaptureAtTheLineAtFault) {
  const std::string v1 = "vr815-capture 1\n";
  const struct {
    std::string text;
    size_t line;
    const char* error;  ///< part of the error text
  } cases[] = {
      {"", 0, "empty"},
      {"\n \r\n\t\n", 0, "empty"},
      {std::string(sim::kMaxCaptureBytes + 1, '#'), 0, "larger than 64 MiB"},
      {"PK\x03\x04\x14\x00", 1, "binary: byte 0x03 at column 3"},
      {v1 + "    0.1 > A5\n" + std::string("\x00\x01", 2) + "\n", 3,
       "binary: byte 0x00"},
      {v1 + "0.1 > A5\r00\n", 2, "binary: byte 0x0D"},
      {"hello\n", 1, "not a capture"},
      {"vr815-capture\n", 1, "gives no version"},
      {"vr815-capture 1.0\n", 1, "gives no version"},
      {"vr815-capture 2\n0.1 > 00\n", 1, "version 2 is not known"},
      {v1 + "0.1 > A59\n", 2, "hex of odd length 'A59'"},
      {v1 + "0.1 > A5 9\n", 2, "hex of odd length '9'"},
      {v1 + "0.1 > A5 G0\n", 2, "'G0' is not hex"},
      {v1 + "0.1 >\n", 2, "no bytes"},
      {v1 + "0.1 > |text only|\n", 2, "no bytes"},
      {v1 + "0.2 > 00\n0.1 < 00\n", 3, "time goes back"},
      {v1 + "0.1\n", 2, "a time without an entry"},
      {v1 + "0.1 sideways 00\n", 2, "neither a direction"},
      {v1 + "1.x > 00\n", 2, "no time"},
      {v1 + "1. > 00\n", 2, "no time"},
      {v1 + "1234567890.0 > 00\n", 2, "too many digits"},
      {v1 + "0.1 open now\n", 2, "text after 'open'"},
      {v1 + "  < 00\n", 2, "continuation"},
      {v1 + "0.1 > 00\n  < 01\n", 3, "continuation"},
      {v1 + "0.1 open\n  > 01\n", 3, "continuation"},
      {v1 + "speed 9600\n", 2, "unknown header field 'speed'"},
      {v1 + "line COM3\nline COM4\n", 3, "given twice"},
      {v1 + "line\n", 2, "without a value"},
      {v1 + "0.1 > 00\nline COM3\n", 3, "'line' after the first entry"},
      {v1 + "?\n", 2, "neither a field, an entry nor a comment"},
      // Cut short: a last line without its end that does not read.
      {v1 + "0.1 > 00\n0.2 < A5 9", 3, "cut short: hex of odd length"},
      {"vr815-capt", 1, "cut short: not a capture"},
  };
  for (const auto& c : cases) {
    // Only the first 60 characters are traced, because one case is more than 64 MiB long.
    SCOPED_TRACE(c.text.substr(0, 60));
    const sim::CaptureRead read = sim::read_capture(c.text);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.error_line, c.line);
    EXPECT_NE(read.error.find(c.error), std::string::npos) << read.error;
    // Every error is one line, with no line end inside it.
    EXPECT_EQ(read.error.find('\n'), std::string::npos) << read.error;
  }
}

}  // namespace
