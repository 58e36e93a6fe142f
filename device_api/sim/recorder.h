// A capture as it is written: every chunk reaches the file, as one write,
// before the device passes it on, so that a device killed mid-run leaves a
// capture of all it passed on; a thread of its own then hands each write to
// the disk, so that a machine losing power keeps all but the last few
// milliseconds without the line waiting for the disk.
#ifndef VR815_SIM_RECORDER_H
#define VR815_SIM_RECORDER_H

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "capture.h"
#include "deadline.h"

namespace vr815::sim {

/// The date as a capture's header gives it, UTC: "2026-12-13T06:35:48Z".
std::string capture_date_now();

class Recorder {
 public:
  /// Opens the file for writing, emptying it; null with *error (one line)
  /// when it cannot be opened.
  static std::unique_ptr<Recorder> open(const std::string& path,
                                        std::string* error);
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  /// Writes the header; the entries' times count from now.
  void begin(const CaptureHeader& header);
  /// Bytes that cross the line now, in the direction of kind (ToDevice or
  /// ToHost). Safe from any thread: entries get their time and reach the
  /// file in one order.
  void bytes(EntryKind kind, const uint8_t* data, size_t len);
  /// An open, a close or a hang-up now.
  void event(EntryKind kind);

 private:
  Recorder(std::FILE* file, std::string path);
  void write(CaptureEntry entry);
  void write_text(const std::string& text);
  void sync_loop();

  std::FILE* file_;
  const std::string path_;
  Clock::time_point start_ = Clock::now();
  std::mutex mutex_;
  std::condition_variable written_;
  bool unsynced_ = false;
  bool stopping_ = false;
  bool failed_ = false;  ///< a write failed: said once, nothing more written
  std::thread syncer_;
};

/// Records bytes (data not null) or an event, when recorder is not null.
void record(Recorder* recorder, EntryKind kind, const uint8_t* data = nullptr,
            size_t len = 0);

}  // namespace vr815::sim

#endif  // VR815_SIM_RECORDER_H
