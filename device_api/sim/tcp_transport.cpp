// The device on a TCP port: one host at a time, as a serial port allows;
// a host that connects while another is served is closed at once.
#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>

#include "socket_address.h"
#include "tcp_line.h"
#include "transport.h"

namespace vr815::sim {

namespace {

/// Longest wait on the host before newcomers are turned away again.
constexpr int kRefuseEveryMs = 10;

class TcpTransport : public Transport {
 public:
  explicit TcpTransport(std::unique_ptr<TcpListener> listener)
      : listener_(std::move(listener)) {}

  IoResult receive(uint8_t* buf, size_t len, int timeout_ms,
                   size_t* got) override {
    *got = 0;
    if (listener_ == nullptr) return wait_on_dead_line(timeout_ms);
    if (host_ == nullptr) {
      std::unique_ptr<Line> host = listener_->accept(timeout_ms);
      arrived_ = host != nullptr;
      const std::lock_guard<std::mutex> lock(changing_);
      host_ = std::move(host);
      return IoResult::Timeout;
    }
    // A host that left and came back has closed before it connected again:
    // look for its leaving first, so that it is not turned away as a
    // newcomer.
    IoResult r = host_->read(buf, len, 0, got);
    if (r == IoResult::Timeout) {
      while (listener_->accept(0) != nullptr) {
      }
      r = host_->read(buf, len, std::min(timeout_ms, kRefuseEveryMs), got);
    }
    if (r == IoResult::LineError) {
      const std::lock_guard<std::mutex> lock(changing_);
      host_.reset();
    }
    return r;
  }

  IoResult send(const uint8_t* data, size_t len, int timeout_ms) override {
    const std::lock_guard<std::mutex> lock(changing_);
    if (host_ == nullptr) return IoResult::LineError;
    return host_->write(data, len, timeout_ms);
  }

  void hang_up() override {
    const std::lock_guard<std::mutex> lock(changing_);
    host_.reset();
    listener_.reset();
  }

  bool shows_hosts() const override { return true; }

  bool host_arrived() override { return std::exchange(arrived_, false); }

 private:
  std::unique_ptr<TcpListener> listener_;
  /// Held by a send and wherever the host changes: a send from another
  /// thread never meets a host that is gone. receive's thread is the only
  /// one to change it, so it reads without the lock.
  std::mutex changing_;
  std::unique_ptr<Line> host_;
  bool arrived_ = false;
};

}  // namespace

OpenedTransport open_tcp_transport(const SocketAddress& address,
                                   const std::string& shown) {
  OpenedTransport opened;
  SocketAddress bound;
  std::unique_ptr<TcpListener> listener = tcp_listen(address, &bound);
  if (listener == nullptr) {
    opened.error = "cannot listen on '" + shown + "'";
    return opened;
  }
  opened.name = socket_name(bound);
  opened.transport = std::make_unique<TcpTransport>(std::move(listener));
  return opened;
}

}  // namespace vr815::sim
