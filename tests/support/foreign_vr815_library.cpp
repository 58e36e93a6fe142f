// A stand-in for the maker's VR815_DLL built against our header: its device
// functions speak the maker's protocol of foreign_protocol.h on our line
// (device paths and socket://HOST:PORT), with its timeouts; its frame
// encoder gives stage 0 as our library prints it. The handle is the line.
//
// Failure codes are the header's: VR815_ERR_BAD_ARG for a null handle or out
// pointer or a value the device cannot take (nothing is sent),
// VR815_ERR_TIMEOUT for a request not written within kWriteTimeoutMs or no
// reply with its sequence within kReplyTimeoutMs, VR815_ERR_LINE for a line
// that fails or hangs up, VR815_ERR_BAD_REPLY for a reply with its sequence
// and another command, a body of the wrong length or a trigger mode it does
// not know; a device's status other than 0 comes back sign-extended.
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "VR815_DLL.h"
#include "deadline.h"
#include "foreign_protocol.h"
#include "frame_check_table.h"
#include "line.h"

static_assert(foreign::kCallTimeoutMs <= VR815_CALL_TIMEOUT_MS,
              "the interface's bound of every call");

namespace {

using vr815::IoResult;
using vr815::Line;

Line* line_of(void* handle) { return static_cast<Line*>(handle); }

bool valid_channel(int32_t channel) {
  return channel >= 1 && channel <= VR815_CHANNELS;
}

bool valid_enable(int32_t enable) { return enable == 0 || enable == 1; }

constexpr int64_t kPsPerNs = 1000;

int32_t io_status(IoResult r) {
  return r == IoResult::Timeout ? VR815_ERR_TIMEOUT : VR815_ERR_LINE;
}

uint8_t take_sequence() {
  static std::atomic<uint8_t> next{foreign::kFirstSequence};
  return next.fetch_add(1);
}

/// What the reply frame with the request's sequence means: the device's
/// status, VR815_ERR_BAD_REPLY, or VR815_OK with the values in *values
/// (when not null).
int32_t judge(const foreign::Frame& reply, const foreign::Command& command,
              std::vector<uint8_t>* values) {
  const size_t size = reply.body.size();
  if (reply.command != (command.code | foreign::kReplyFlag) ||
      size < foreign::kStatusSize) {
    return VR815_ERR_BAD_REPLY;
  }
  const auto status =
      static_cast<int16_t>(foreign::get(reply.body, 0, foreign::kStatusSize));
  if (status != 0) {
    return size == foreign::kStatusSize ? status : VR815_ERR_BAD_REPLY;
  }
  if (size != foreign::kStatusSize + command.reply_values) {
    return VR815_ERR_BAD_REPLY;
  }
  if (values != nullptr) {
    values->assign(reply.body.begin() + foreign::kStatusSize, reply.body.end());
  }
  return VR815_OK;
}

/// One request and its reply. Input from before the request is discarded;
/// bytes that make no reply frame, and replies with another sequence (late
/// answers to earlier calls), are skipped within the reply timeout.
int32_t exchange(void* handle, foreign::Code code,
                 const std::vector<uint8_t>& args,
                 std::vector<uint8_t>* values = nullptr) {
  Line* line = line_of(handle);
  const foreign::Command& command = *foreign::command_of(code);
  const uint8_t sequence = take_sequence();
  const std::vector<uint8_t> request =
      foreign::encode(foreign::kRequestSync, {sequence, code, args});
  line->discard_input();
  const IoResult written =
      line->write(request.data(), request.size(), foreign::kWriteTimeoutMs);
  if (written != IoResult::Ok) return io_status(written);

  const auto deadline = vr815::deadline_after(foreign::kReplyTimeoutMs);
  std::vector<uint8_t> received;
  for (;;) {
    uint8_t buf[64];
    size_t got = 0;
    const IoResult r =
        line->read(buf, sizeof buf, vr815::remaining_ms(deadline), &got);
    if (r != IoResult::Ok) return io_status(r);
    received.insert(received.end(), buf, buf + got);
    while (!received.empty()) {
      const foreign::Scanned s =
          foreign::scan(foreign::kReplySync, received.data(), received.size());
      if (s.outcome == foreign::Scan::kPartial) break;
      received.erase(received.begin(),
                     received.begin() + static_cast<ptrdiff_t>(s.size));
      if (s.outcome == foreign::Scan::kFrame && s.frame.sequence == sequence) {
        return judge(s.frame, command, values);
      }
    }
    // A line that keeps bringing bytes must not keep the call longer.
    if (vr815::remaining_ms(deadline) == 0) return VR815_ERR_TIMEOUT;
  }
}

/// Nanoseconds in picoseconds, false when negative or too large.
bool ps_from_ns(int64_t ns, uint64_t* ps) {
  if (ns < 0 || ns > INT64_MAX / kPsPerNs) return false;
  *ps = static_cast<uint64_t>(ns * kPsPerNs);
  return true;
}

int32_t send_time(void* handle, foreign::Code code, int32_t channel,
                  int64_t ns) {
  uint64_t ps = 0;
  if (handle == nullptr || !valid_channel(channel) || !ps_from_ns(ns, &ps)) {
    return VR815_ERR_BAD_ARG;
  }
  std::vector<uint8_t> args{static_cast<uint8_t>(channel)};
  foreign::put(args, ps, 8);
  return exchange(handle, code, args);
}

int64_t ns_at(const std::vector<uint8_t>& values, size_t at) {
  return static_cast<int64_t>(foreign::get(values, at, 8) /
                              static_cast<uint64_t>(kPsPerNs));
}

}  // namespace

extern "C" {

// The handle owns the line until vr815_close; the open sends nothing.
VR815_API void* vr815_init(const char* port, int32_t baud) {
  return vr815::line_open(port, baud).release();
}

VR815_API int32_t vr815_close(void* handle) {
  if (handle == nullptr) return VR815_ERR_BAD_ARG;
  delete line_of(handle);
  return VR815_OK;
}

VR815_API int32_t vr815_read_temperature(void* handle, float* celsius) {
  if (handle == nullptr || celsius == nullptr) return VR815_ERR_BAD_ARG;
  std::vector<uint8_t> values;
  const int32_t status =
      exchange(handle, foreign::kReadTemperature, {}, &values);
  if (status != VR815_OK) return status;
  const auto centi = static_cast<int16_t>(foreign::get(values, 0, 2));
  *celsius = static_cast<float>(centi) / 100.0f;
  return VR815_OK;
}

VR815_API int32_t vr815_read_timing_config(void* handle, int32_t channel,
                                           int64_t* delay_ns, int64_t* width_ns,
                                           int32_t* trig_mode,
                                           double* trig_freq_hz) {
  if (handle == nullptr || !valid_channel(channel) || delay_ns == nullptr ||
      width_ns == nullptr || trig_mode == nullptr || trig_freq_hz == nullptr) {
    return VR815_ERR_BAD_ARG;
  }
  std::vector<uint8_t> v;
  const int32_t status = exchange(handle, foreign::kReadTimingConfig,
                                  {static_cast<uint8_t>(channel)}, &v);
  if (status != VR815_OK) return status;
  int32_t mode = 0;
  switch (v[foreign::kModeAt]) {
    case foreign::kModeInternal:
      mode = VR815_TRIG_INTERNAL;
      break;
    case foreign::kModeExternal:
      mode = VR815_TRIG_EXTERNAL;
      break;
    case foreign::kModeSoftware:
      mode = VR815_TRIG_SOFTWARE;
      break;
    default:
      return VR815_ERR_BAD_REPLY;
  }
  *delay_ns = ns_at(v, foreign::kDelayAt);
  *width_ns = ns_at(v, foreign::kWidthAt);
  *trig_mode = mode;
  *trig_freq_hz =
      static_cast<double>(foreign::get(v, foreign::kFrequencyAt, 8)) / 1000.0;
  return VR815_OK;
}

VR815_API int32_t vr815_set_trigger(void* handle, int32_t mode) {
  static const uint8_t kModes[] = {
      foreign::kModeInternal, foreign::kModeExternal, foreign::kModeSoftware};
  if (handle == nullptr || mode < VR815_TRIG_INTERNAL ||
      mode > VR815_TRIG_SOFTWARE) {
    return VR815_ERR_BAD_ARG;
  }
  return exchange(handle, foreign::kSetTrigger, {kModes[mode]});
}

VR815_API int32_t vr815_set_trigger_freq(void* handle, double hz) {
  const double milli_hz = std::round(hz * 1000.0);
  if (handle == nullptr || !(milli_hz >= 1.0) ||
      milli_hz > static_cast<double>(foreign::kMaxMilliHz)) {
    return VR815_ERR_BAD_ARG;
  }
  std::vector<uint8_t> args;
  foreign::put(args, static_cast<uint64_t>(milli_hz), 8);
  return exchange(handle, foreign::kSetTriggerFreq, args);
}

VR815_API int32_t vr815_set_output_channel(void* handle, int32_t channel,
                                           int32_t enable) {
  if (handle == nullptr || !valid_channel(channel) || !valid_enable(enable)) {
    return VR815_ERR_BAD_ARG;
  }
  return exchange(
      handle, foreign::kSetOutputChannel,
      {static_cast<uint8_t>(channel), static_cast<uint8_t>(enable)});
}

VR815_API int32_t vr815_set_delay(void* handle, int32_t channel,
                                  int64_t delay_ns) {
  return send_time(handle, foreign::kSetDelay, channel, delay_ns);
}

VR815_API int32_t vr815_set_pulse_width(void* handle, int32_t channel,
                                        int64_t width_ns) {
  return send_time(handle, foreign::kSetPulseWidth, channel, width_ns);
}

VR815_API int32_t vr815_set_global_output(void* handle, int32_t enable) {
  if (handle == nullptr || !valid_enable(enable)) return VR815_ERR_BAD_ARG;
  return exchange(handle, foreign::kSetGlobalOutput,
                  {static_cast<uint8_t>(enable)});
}

VR815_API int32_t vr815_software_trigger(void* handle) {
  if (handle == nullptr) return VR815_ERR_BAD_ARG;
  return exchange(handle, foreign::kSoftwareTrigger, {});
}

}  // extern "C"

// The encoder builds our protocol's frames, as stage 0 expects them.
void VR815DDG::BuildFrame(uint8_t cmd, uint16_t param, const uint8_t* data,
                          int32_t len, std::vector<uint8_t>& frame) {
  std::vector<uint8_t> bytes;
  if (data != nullptr && len > 0) bytes.assign(data, data + len);
  const std::vector<uint8_t> built =
      vr815::test::known_frame_bytes(cmd, param, bytes);
  frame.insert(frame.end(), built.begin(), built.end());
}

void VR815DDG::BuildFrameU32(uint8_t cmd, uint16_t param,
                             const std::vector<uint32_t>& words,
                             std::vector<uint8_t>& frame) {
  BuildFrame(cmd, param, vr815::test::word_bytes(words).data(),
             static_cast<int32_t>(words.size() * 4), frame);
}

void VR815DDG::DumpFrame(const std::vector<uint8_t>& frame, const char* label) {
  vr815::test::print_frame(frame, label);
}
