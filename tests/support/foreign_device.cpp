// vr815-foreign-device: the device behind the stand-in maker's library, on
// the maker's protocol (foreign_protocol.h). Opens a raw pseudo-terminal of
// its own, as vr815-sim does, tells its path on the first line of standard
// output and answers until SIGTERM, SIGINT or SIGHUP (status 0). At
// power-on it reads as vr815-sim does: 25.50 degrees, every channel off
// with delay and width 0, internal triggering at 1 kHz, outputs off.
//
//   --log FILE          every byte received, as hex pairs: one line per
//                       request frame, bytes that make none on lines of
//                       their own; each line flushed before the answer
//   --delay-ms N        answer N ms (0 to 60000) after each request
//   --fail FUNCTION=CODE  refuse the call (its name without "vr815_") with
//                       CODE, -32768 to 32767 but 0; repeatable
//   --split             write each reply in two writes 2 ms apart
//
// A bad option: one line on standard error, status 2; no pseudo-terminal or
// log file: status 1.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "deadline.h"
#include "foreign_protocol.h"
#include "frame_check_table.h"
#include "stop_request.h"
#include "transport.h"

namespace {

constexpr int kMaxDelayMs = 60000;
/// Longest wait before the device looks at a stop request again.
constexpr int kTickMs = 50;
constexpr int kSendTimeoutMs = 1000;
constexpr int kSplitPauseMs = 2;

struct Options {
  std::string log_path;
  int delay_ms = 0;
  std::map<uint8_t, int16_t> fails;  ///< status by command code
  bool split = false;
};

/// The whole text as a number from lo to hi.
bool number(const std::string& text, long lo, long hi, long* value) {
  char* end = nullptr;
  errno = 0;
  *value = std::strtol(text.c_str(), &end, 10);
  return !text.empty() && *end == '\0' && errno == 0 && *value >= lo &&
         *value <= hi;
}

/// The options, or the one line that says what is wrong with them.
bool parse(const std::vector<std::string>& args, Options* options,
           std::string* error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    if (name == "--split") {
      options->split = true;
      continue;
    }
    if (name != "--log" && name != "--delay-ms" && name != "--fail") {
      *error = "unknown option '" + name + "'";
      return false;
    }
    if (i + 1 == args.size()) {
      *error = name + " needs a value";
      return false;
    }
    const std::string& value = args[++i];
    long n = 0;
    if (name == "--log") {
      options->log_path = value;
    } else if (name == "--delay-ms") {
      if (!number(value, 0, kMaxDelayMs, &n)) {
        *error = "--delay-ms takes 0 to 60000, not '" + value + "'";
        return false;
      }
      options->delay_ms = static_cast<int>(n);
    } else {
      const size_t eq = value.find('=');
      const foreign::Command* command =
          foreign::command_named(value.substr(0, eq));
      if (eq == std::string::npos || command == nullptr ||
          !number(value.substr(eq + 1), INT16_MIN, INT16_MAX, &n) || n == 0) {
        *error =
            "--fail takes FUNCTION=CODE, a call such as set_delay and "
            "a code from -32768 to 32767 but 0, not '" +
            value + "'";
        return false;
      }
      options->fails[command->code] = static_cast<int16_t>(n);
    }
  }
  return true;
}

struct Channel {
  uint64_t delay_ps = 0;
  uint64_t width_ps = 0;
  uint8_t enabled = 0;
};

struct Device {
  int16_t centi_celsius = 2550;
  uint8_t mode = foreign::kModeInternal;
  uint64_t milli_hz = 1000000;
  Channel channels[foreign::kChannels];
  uint8_t outputs = 0;
};

bool is_mode(uint8_t mode) {
  return mode == foreign::kModeInternal || mode == foreign::kModeExternal ||
         mode == foreign::kModeSoftware;
}

/// Carries out the request: the status, and the values read into *values.
int16_t carry_out(Device& device, uint8_t code, const std::vector<uint8_t>& b,
                  std::vector<uint8_t>* values) {
  const bool channel_ok = !b.empty() && b[0] >= 1 && b[0] <= foreign::kChannels;
  Channel* channel = channel_ok ? &device.channels[b[0] - 1] : nullptr;
  switch (code) {
    case foreign::kReadTemperature:
      foreign::put(*values, static_cast<uint16_t>(device.centi_celsius), 2);
      return 0;
    case foreign::kReadTimingConfig:
      if (channel == nullptr) return foreign::kBadValue;
      foreign::put(*values, channel->delay_ps, 8);
      foreign::put(*values, channel->width_ps, 8);
      foreign::put(*values, device.mode, 1);
      foreign::put(*values, device.milli_hz, 8);
      return 0;
    case foreign::kSetTrigger:
      if (!is_mode(b[0])) return foreign::kBadValue;
      device.mode = b[0];
      return 0;
    case foreign::kSetTriggerFreq: {
      const uint64_t milli_hz = foreign::get(b, 0, 8);
      if (milli_hz == 0 || milli_hz > foreign::kMaxMilliHz) {
        return foreign::kBadValue;
      }
      device.milli_hz = milli_hz;
      return 0;
    }
    case foreign::kSetOutputChannel:
      if (channel == nullptr || b[1] > 1) return foreign::kBadValue;
      channel->enabled = b[1];
      return 0;
    case foreign::kSetDelay:
    case foreign::kSetPulseWidth:
      if (channel == nullptr) return foreign::kBadValue;
      (code == foreign::kSetDelay ? channel->delay_ps : channel->width_ps) =
          foreign::get(b, 1, 8);
      return 0;
    case foreign::kSetGlobalOutput:
      if (b[0] > 1) return foreign::kBadValue;
      device.outputs = b[0];
      return 0;
    default:  // kSoftwareTrigger
      return 0;
  }
}

/// The reply's body: a status, and the values when it is 0.
std::vector<uint8_t> answer(Device& device, const Options& options,
                            const foreign::Frame& request) {
  const foreign::Command* command = foreign::command_of(request.command);
  const auto fail = options.fails.find(request.command);
  std::vector<uint8_t> values;
  int16_t status = 0;
  if (command == nullptr) {
    status = foreign::kUnknownCommand;
  } else if (request.body.size() != command->request_body) {
    status = foreign::kBadLength;
  } else if (fail != options.fails.end()) {
    status = fail->second;
  } else {
    status = carry_out(device, request.command, request.body, &values);
  }
  std::vector<uint8_t> body;
  foreign::put(body, static_cast<uint16_t>(status), foreign::kStatusSize);
  if (status == 0) body.insert(body.end(), values.begin(), values.end());
  return body;
}

struct CloseFile {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using LogFile = std::unique_ptr<std::FILE, CloseFile>;

/// Writes the bytes as a line of the log, flushed; nothing for none.
void log_line(std::FILE* log, const std::vector<uint8_t>& bytes) {
  if (log == nullptr || bytes.empty()) return;
  std::fprintf(log, "%s\n", vr815::test::hex_of(bytes).c_str());
  std::fflush(log);
}

/// Waits ms, or less when a stop is requested.
void pause(int ms) {
  const auto deadline = vr815::deadline_after(ms);
  for (int left = ms; left > 0 && !vr815::sim::stop_requested();
       left = vr815::remaining_ms(deadline)) {
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::min(left, kTickMs)));
  }
}

void reply(vr815::sim::Transport& line, const Options& options,
           const std::vector<uint8_t>& bytes) {
  pause(options.delay_ms);
  if (vr815::sim::stop_requested()) return;
  const size_t first = options.split ? bytes.size() / 2 : bytes.size();
  line.send(bytes.data(), first, kSendTimeoutMs);
  if (first == bytes.size()) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(kSplitPauseMs));
  line.send(bytes.data() + first, bytes.size() - first, kSendTimeoutMs);
}

void serve(vr815::sim::Transport& line, const Options& options,
           std::FILE* log) {
  Device device;
  std::vector<uint8_t> pending;  // received, not yet a whole frame
  auto last_byte = vr815::Clock::now();
  while (!vr815::sim::stop_requested()) {
    uint8_t buf[256];
    size_t got = 0;
    const vr815::IoResult r = line.receive(buf, sizeof buf, kTickMs, &got);
    if (r != vr815::IoResult::Ok) {
      // A host that left, or one that stopped in the middle of a frame.
      if (r == vr815::IoResult::LineError ||
          vr815::Clock::now() - last_byte >
              std::chrono::milliseconds(foreign::kGapMs)) {
        log_line(log, pending);
        pending.clear();
      }
      continue;
    }
    last_byte = vr815::Clock::now();
    pending.insert(pending.end(), buf, buf + got);
    std::vector<uint8_t> skipped;
    while (!pending.empty() && !vr815::sim::stop_requested()) {
      const foreign::Scanned s =
          foreign::scan(foreign::kRequestSync, pending.data(), pending.size());
      if (s.outcome == foreign::Scan::kPartial) break;
      const auto end = pending.begin() + static_cast<ptrdiff_t>(s.size);
      if (s.outcome == foreign::Scan::kNotAFrame) {
        skipped.insert(skipped.end(), pending.begin(), end);
      } else {
        log_line(log, skipped);
        skipped.clear();
        log_line(log, std::vector<uint8_t>(pending.begin(), end));
        reply(line, options,
              foreign::encode(
                  foreign::kReplySync,
                  {s.frame.sequence,
                   static_cast<uint8_t>(s.frame.command | foreign::kReplyFlag),
                   answer(device, options, s.frame)}));
      }
      pending.erase(pending.begin(), end);
    }
    log_line(log, skipped);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string error;
  if (!parse(std::vector<std::string>(argv + 1, argv + argc), &options,
             &error)) {
    std::fprintf(stderr, "vr815-foreign-device: %s\n", error.c_str());
    return vr815::sim::kUsageStatus;
  }
  LogFile log;
  if (!options.log_path.empty()) {
    log.reset(std::fopen(options.log_path.c_str(), "w"));
    if (log == nullptr) {
      std::fprintf(stderr, "vr815-foreign-device: cannot open log file '%s'\n",
                   options.log_path.c_str());
      return vr815::sim::kCannotOpenStatus;
    }
  }
  vr815::sim::OpenedTransport opened = vr815::sim::open_pty_transport();
  if (opened.transport == nullptr) {
    std::fprintf(stderr, "vr815-foreign-device: %s\n", opened.error.c_str());
    return vr815::sim::kCannotOpenStatus;
  }
  vr815::sim::catch_stop_requests();
  std::printf("%s\n", opened.name.c_str());
  std::fflush(stdout);
  serve(*opened.transport, options, log.get());
  return 0;
}
