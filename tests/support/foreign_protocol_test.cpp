// Every frame of the maker's protocol carries each byte that a line may act
// on, and any such act loses the frame: what passes it on must pass it
// untouched.
#include "foreign_protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using foreign::Frame;
using foreign::Sync;

/// XON, XOFF, CR, LF, NUL, DEL, FF.
const std::vector<uint8_t> kLineBytes = {0x11, 0x13, 0x0D, 0x0A,
                                         0x00, 0x7F, 0xFF};

struct Sent {
  std::string name;
  Sync sync;
  Frame frame;
};

/// A request and a reply of status 0 of every command, their fields 0x42.
std::vector<Sent> every_frame() {
  std::vector<Sent> sent;
  for (const foreign::Command& c : foreign::commands()) {
    sent.push_back(
        {std::string("request ") + c.function,
         foreign::kRequestSync,
         {0x42, c.code, std::vector<uint8_t>(c.request_body, 0x42)}});
    std::vector<uint8_t> reply(foreign::kStatusSize, 0);
    reply.resize(reply.size() + c.reply_values, 0x42);
    sent.push_back(
        {std::string("reply ") + c.function,
         foreign::kReplySync,
         {0x42, static_cast<uint8_t>(c.code | foreign::kReplyFlag), reply}});
  }
  return sent;
}

/// The frames a receiver reads in the bytes, skipping what makes none.
std::vector<Frame> frames_in(const Sync& sync, std::vector<uint8_t> bytes) {
  std::vector<Frame> frames;
  while (!bytes.empty()) {
    const foreign::Scanned s = foreign::scan(sync, bytes.data(), bytes.size());
    if (s.outcome == foreign::Scan::kPartial) break;
    if (s.outcome == foreign::Scan::kFrame) frames.push_back(s.frame);
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<long>(s.size));
  }
  return frames;
}

TEST(ForeignProtocol, EveryFrameCarriesEachLineByteAndReadsBackAsSent) {
  for (const Sent& s : every_frame()) {
    const std::vector<uint8_t> bytes = foreign::encode(s.sync, s.frame);
    for (const uint8_t b : kLineBytes) {
      EXPECT_NE(std::count(bytes.begin(), bytes.end(), b), 0)
          << s.name << " lacks " << int{b};
    }
    const foreign::Scanned read =
        foreign::scan(s.sync, bytes.data(), bytes.size());
    EXPECT_EQ(read.outcome, foreign::Scan::kFrame) << s.name;
    EXPECT_EQ(read.size, bytes.size()) << s.name;
    EXPECT_EQ(read.frame, s.frame) << s.name;
  }
}

TEST(ForeignProtocol, AnyActOfTheLineOnThoseBytesLosesTheFrame) {
  struct Act {
    const char* name;
    uint8_t from;
    std::vector<uint8_t> to;
  };
  const Act kActs[] = {
      {"CR read as LF", 0x0D, {0x0A}},
      {"LF written as CR LF", 0x0A, {0x0D, 0x0A}},
      {"XON taken by flow control", 0x11, {}},
      {"XOFF taken by flow control", 0x13, {}},
      {"NUL dropped", 0x00, {}},
      {"DEL dropped", 0x7F, {}},
      {"FF stuffed", 0xFF, {0xFF, 0xFF}},
  };
  for (const Sent& s : every_frame()) {
    const std::vector<uint8_t> bytes = foreign::encode(s.sync, s.frame);
    ASSERT_EQ(frames_in(s.sync, bytes), std::vector<Frame>{s.frame});
    for (const Act& act : kActs) {
      std::vector<uint8_t> passed;
      for (const uint8_t b : bytes) {
        if (b == act.from) {
          passed.insert(passed.end(), act.to.begin(), act.to.end());
        } else {
          passed.push_back(b);
        }
      }
      EXPECT_TRUE(frames_in(s.sync, passed).empty())
          << s.name << ", " << act.name;
    }
  }
}

}  // namespace
