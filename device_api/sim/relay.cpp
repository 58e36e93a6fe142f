#include "relay.h"

#include <atomic>
#include <thread>

#include "serving.h"
#include "stop_request.h"

namespace vr815::sim {

namespace {

/// Longest wait of the device's side before it looks whether the relay
/// ends.
constexpr int kDeviceTickMs = 20;
constexpr size_t kChunk = 512;

}  // namespace

void relay(Transport& host, Line& device, Recorder* recorder, bool once,
           ChildProcess* hosted) {
  std::atomic<bool> done{false};
  std::atomic<bool> device_down{false};
  // The device's side on a thread of its own, so that what the device says
  // goes on at once while this thread waits for the host.
  std::thread from_device([&] {
    uint8_t buf[kChunk];
    while (!done) {
      size_t got = 0;
      const IoResult r = device.read(buf, sizeof buf, kDeviceTickMs, &got);
      if (r == IoResult::LineError) {
        device_down = true;
        return;
      }
      if (r != IoResult::Ok) continue;
      record(recorder, EntryKind::ToHost, buf, got);
      host.send(buf, got, kWriteTimeoutMs);
    }
  });
  const int tick = tick_ms(hosted);
  bool host_down = false;
  while (!stop_requested() && !hosted_ended(hosted)) {
    if (device_down && !host_down) {
      record(recorder, EntryKind::Hangup);
      host.hang_up();
      host_down = true;
      if (once) break;
    }
    uint8_t buf[kChunk];
    size_t got = 0;
    const IoResult r = host.receive(buf, sizeof buf, tick, &got);
    if (host.host_arrived()) record(recorder, EntryKind::Open);
    if (r == IoResult::LineError) {
      record(recorder, EntryKind::Close);
      if (once) break;
      continue;
    }
    if (r != IoResult::Ok) continue;
    record(recorder, EntryKind::ToDevice, buf, got);
    if (!device_down &&
        device.write(buf, got, kWriteTimeoutMs) == IoResult::LineError) {
      device_down = true;
    }
  }
  done = true;
  from_device.join();
}

}  // namespace vr815::sim
