#include "serving.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <utility>

#include "stop_request.h"

namespace vr815::sim {

namespace {

/// What is due to go out, in the order it falls due: one held back lets
/// those after it pass, and those due at the same time keep their order.
class Queue {
 public:
  void add(std::vector<Outgoing> items) {
    for (Outgoing& item : items) {
      const auto later = std::upper_bound(
          items_.begin(), items_.end(), item.due,
          [](Clock::time_point t, const Outgoing& o) { return t < o.due; });
      items_.insert(later, std::move(item));
    }
  }
  bool due(Clock::time_point now) const {
    return !items_.empty() && items_.front().due <= now;
  }
  Outgoing take() {
    Outgoing o = std::move(items_.front());
    items_.pop_front();
    return o;
  }
  /// How long the loop may wait before the next item falls due.
  int wait_ms(int tick) const {
    return items_.empty() ? tick
                          : std::min(tick, remaining_ms(items_.front().due));
  }
  void clear() { items_.clear(); }

 private:
  std::deque<Outgoing> items_;
};

}  // namespace

int serve(Transport& line, Answerer& answers, Recorder* recorder, bool once,
          ChildProcess* hosted) {
  Queue queue;
  const int tick = tick_ms(hosted);
  if (!line.shows_hosts()) queue.add(answers.host_arrived(Clock::now()));
  bool down = false;
  while (!stop_requested() && !hosted_ended(hosted)) {
    while (queue.due(Clock::now())) {
      const Outgoing o = queue.take();
      if (o.hang_up) {
        record(recorder, EntryKind::Hangup);
        line.hang_up();
        queue.clear();
        down = true;
        break;
      }
      record(recorder, EntryKind::ToHost, o.bytes.data(), o.bytes.size());
      line.send(o.bytes.data(), o.bytes.size(), kWriteTimeoutMs);
    }
    if (down && once) break;
    uint8_t buf[512];
    size_t got = 0;
    const IoResult r = line.receive(buf, sizeof buf, queue.wait_ms(tick), &got);
    const auto arrived = Clock::now();
    if (line.host_arrived()) {
      record(recorder, EntryKind::Open);
      queue.add(answers.host_arrived(arrived));
    }
    if (r == IoResult::LineError) {
      // The host left: what it had sent and not yet been answered goes too.
      record(recorder, EntryKind::Close);
      answers.host_left(arrived);
      queue.clear();
      if (once) return answers.status();
      continue;
    }
    if (r != IoResult::Ok) continue;
    record(recorder, EntryKind::ToDevice, buf, got);
    queue.add(answers.take(buf, got, arrived));
  }
  answers.host_left(Clock::now());
  return answers.status();
}

}  // namespace vr815::sim
