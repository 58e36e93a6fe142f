/*
 * Writes a capture as text entries, each stamped with its time since begin and written and flushed
 * under mutex_, while a second thread started by the constructor hands the file to the disk. Each
 * write sets unsynced_ and signals written_; sync_loop wakes, clears the flag and syncs with the
 * lock released, so writers never wait on the disk. The destructor sets stopping_, wakes the
 * syncer, joins it and only then closes the file.
 */
#include "recorder.h"

#include <chrono>
#include <ctime>
#include <utility>

#include "file_sync.h"

namespace vr815::sim {

std::string capture_date_now() {
  const std::time_t now = std::time(nullptr);
  // Called before the device starts any thread of its own.
  const std::tm* utc = std::gmtime(&now);
  char text[32] = "";
  if (utc != nullptr)
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", utc);
  return text;
}

std::unique_ptr<Recorder> Recorder::open(const std::string& path,
                                         std::string* error) {
  // Binary: the same line ends on every system.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    *error = "cannot open capture file '" + path + "' for writing";
    return nullptr;
  }
  return std::unique_ptr<Recorder>(new Recorder(file, path));
}

Recorder::Recorder(std::FILE* file, std::string path)
    : file_(file), path_(std::move(path)) {
  // Every other member is already built when the thread starts, so sync_loop may lock mutex_ and
  // read file_ at once.
  syncer_ = std::thread([this] { sync_loop(); });
}

Recorder::~Recorder() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  written_.notify_one();
  // Joined before fclose, so sync_to_disk never runs on a closed file.
  syncer_.join();
  std::fclose(file_);
}

void Recorder::begin(const CaptureHeader& header) {
  const std::lock_guard<std::mutex> lock(mutex_);
  start_ = Clock::now();
  write_text(capture_header_text(header));
}

void Recorder::bytes(EntryKind kind, const uint8_t* data, size_t len) {
  CaptureEntry entry;
  entry.kind = kind;
  entry.bytes.assign(data, data + len);
  write(std::move(entry));
}

void Recorder::event(EntryKind kind) {
  CaptureEntry entry;
  entry.kind = kind;
  write(std::move(entry));
}

void Recorder::write(CaptureEntry entry) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Stamped under the same lock as the write, so times rise in file order even across threads.
    // Before begin, start_ is the construction time.
    entry.time_us = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() -
                                                              start_)
            .count());
    write_text(capture_entry_text(entry));
  }
  written_.notify_one();
}

void Recorder::write_text(const std::string& text) {
  // After one failure every later entry is dropped without another message.
  if (failed_) return;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() ||
      std::fflush(file_) != 0) {
    std::fprintf(stderr,
                 "vr815-sim: cannot write capture file '%s': it ends here\n",
                 path_.c_str());
    failed_ = true;
    return;
  }
  unsynced_ = true;
}

void Recorder::sync_loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    written_.wait(lock, [this] { return unsynced_ || stopping_; });
    // Woken by stopping_ with a write still unsynced, it syncs once more before returning.
    if (!unsynced_) return;
    unsynced_ = false;
    // Released during the sync so that writers on the line go on meanwhile.
    lock.unlock();
    sync_to_disk(file_);
    lock.lock();
  }
}

void record(Recorder* recorder, EntryKind kind, const uint8_t* data,
            size_t len) {
  if (recorder == nullptr) return;
  // Null data makes an event, whatever len is.
  if (data == nullptr) {
    recorder->event(kind);
  } else {
    recorder->bytes(kind, data, len);
  }
}

}  // namespace vr815::sim
