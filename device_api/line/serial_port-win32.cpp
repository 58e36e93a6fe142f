// The serial line on Windows: a COM port opened through the device
// namespace, raw 8N1, no flow control, with the timeouts of each call set as
// the port's COMMTIMEOUTS so that every ReadFile and WriteFile returns within
// the time the caller gave. The port is opened for overlapped I/O, each call
// waiting for its own end, so that a read waiting on one thread does not hold
// up a write on another (Windows runs the calls on a port opened otherwise
// one after the other).
#include "serial_port.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>

namespace vr815 {

namespace {

// "COM10" and above open only through the device namespace, and so does
// every other device name; a name already in that namespace is taken as is.
std::string device_path(const char* name) {
  const std::string given(name);
  const std::string prefix = "\\\\.\\";
  if (given.compare(0, prefix.size(), prefix) == 0) return given;
  return prefix + given;
}

bool set_line(HANDLE handle, int32_t baud) {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(handle, &dcb)) return false;  // not a serial device
  dcb.BaudRate = static_cast<DWORD>(baud);
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fBinary = TRUE;
  dcb.fParity = FALSE;
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fErrorChar = FALSE;
  dcb.fNull = FALSE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  dcb.fAbortOnError = FALSE;
  return SetCommState(handle, &dcb) != 0;
}

DWORD to_dword_ms(int timeout_ms) {
  return timeout_ms > 0 ? static_cast<DWORD>(timeout_ms) : 0;
}

// A read waits up to timeout_ms for the first byte and returns once the
// line has been quiet for kReadIntervalMs after the last one, or when the
// buffer is full, never later than timeout_ms. (With the documented "return
// at the first byte" setting, MAXDWORD/MAXDWORD/constant, Wine waits out the
// whole constant; an interval timeout behaves the same everywhere.) With no
// time to wait it returns at once with what is there.
constexpr DWORD kReadIntervalMs = 5;

COMMTIMEOUTS read_timeouts(const COMMTIMEOUTS& current, int timeout_ms) {
  COMMTIMEOUTS t = current;
  t.ReadTotalTimeoutMultiplier = 0;
  if (timeout_ms > 0) {
    t.ReadIntervalTimeout = kReadIntervalMs;
    t.ReadTotalTimeoutConstant = to_dword_ms(timeout_ms);
  } else {
    t.ReadIntervalTimeout = MAXDWORD;
    t.ReadTotalTimeoutConstant = 0;
  }
  return t;
}

// A write of any length ends after timeout_ms, the whole call's bound as on
// every other line; zero would mean no limit.
COMMTIMEOUTS write_timeouts(const COMMTIMEOUTS& current, int timeout_ms) {
  COMMTIMEOUTS t = current;
  t.WriteTotalTimeoutMultiplier = 0;
  t.WriteTotalTimeoutConstant = std::max<DWORD>(to_dword_ms(timeout_ms), 1);
  return t;
}

/// Whether the error of a ReadFile or WriteFile is the port's timeout, as
/// Windows and Wine give it.
bool timed_out(DWORD error) {
  return error == ERROR_SEM_TIMEOUT || error == ERROR_TIMEOUT ||
         error == WAIT_TIMEOUT;
}

/// A manual-reset event for the overlapped calls of one direction.
class Event {
 public:
  Event() : handle_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
  ~Event() {
    if (handle_ != nullptr) CloseHandle(handle_);
  }
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

/// Starts a ReadFile or WriteFile (call) on the port and waits for its end,
/// which the port's timeouts bound: the bytes it moved, or false with
/// GetLastError() when it failed.
template <class Call>
bool overlapped(HANDLE port, const Event& event, DWORD* moved, Call call) {
  OVERLAPPED ov{};
  ov.hEvent = event.get();
  if (ov.hEvent == nullptr) return false;
  if (!call(&ov) && GetLastError() != ERROR_IO_PENDING) return false;
  return GetOverlappedResult(port, &ov, moved, TRUE) != 0;
}

class SerialPort final : public Line {
 public:
  explicit SerialPort(HANDLE handle) : handle_(handle) {}
  ~SerialPort() override { CloseHandle(handle_); }

  /// Sets the line and the first timeouts; false when the port refuses.
  bool set_up(int32_t baud);

  void discard_input() override { PurgeComm(handle_, PURGE_RXCLEAR); }
  IoResult write(const uint8_t* data, size_t len, int timeout_ms) override;
  IoResult read(uint8_t* buf, size_t len, int timeout_ms, size_t* got) override;

 private:
  /// The timeouts a read (or a write) of timeout_ms needs, set on the port
  /// when they differ from those set last.
  bool apply_timeouts(COMMTIMEOUTS (*make)(const COMMTIMEOUTS&, int),
                      int timeout_ms);

  HANDLE handle_;
  Event read_event_;
  Event write_event_;
  /// One thread may read while another writes (the simulated device's tap
  /// does): each sets only its own half of the port's timeouts, one at a
  /// time.
  std::mutex setting_;
  COMMTIMEOUTS timeouts_{};  // as last set on the port
};

bool SerialPort::set_up(int32_t baud) {
  // Start from "return at once" so that no call can ever wait unbounded.
  COMMTIMEOUTS initial{};
  initial.ReadIntervalTimeout = MAXDWORD;
  initial.WriteTotalTimeoutConstant = 1;
  if (!set_line(handle_, baud) || !SetCommTimeouts(handle_, &initial)) {
    return false;
  }
  timeouts_ = initial;
  PurgeComm(handle_, PURGE_RXCLEAR | PURGE_TXCLEAR);
  return true;
}

bool SerialPort::apply_timeouts(COMMTIMEOUTS (*make)(const COMMTIMEOUTS&, int),
                                int timeout_ms) {
  const std::lock_guard<std::mutex> lock(setting_);
  const COMMTIMEOUTS wanted = make(timeouts_, timeout_ms);
  const COMMTIMEOUTS& now = timeouts_;
  if (now.ReadIntervalTimeout == wanted.ReadIntervalTimeout &&
      now.ReadTotalTimeoutMultiplier == wanted.ReadTotalTimeoutMultiplier &&
      now.ReadTotalTimeoutConstant == wanted.ReadTotalTimeoutConstant &&
      now.WriteTotalTimeoutMultiplier == wanted.WriteTotalTimeoutMultiplier &&
      now.WriteTotalTimeoutConstant == wanted.WriteTotalTimeoutConstant) {
    return true;
  }
  COMMTIMEOUTS copy = wanted;
  if (!SetCommTimeouts(handle_, &copy)) return false;
  timeouts_ = wanted;
  return true;
}

IoResult SerialPort::write(const uint8_t* data, size_t len, int timeout_ms) {
  if (len == 0) return IoResult::Ok;
  if (data == nullptr || len > MAXDWORD) return IoResult::LineError;
  if (!apply_timeouts(write_timeouts, timeout_ms)) {
    return IoResult::LineError;
  }
  DWORD written = 0;
  if (!overlapped(handle_, write_event_, &written, [&](OVERLAPPED* ov) {
        return WriteFile(handle_, data, static_cast<DWORD>(len), nullptr, ov);
      })) {
    return timed_out(GetLastError()) ? IoResult::Timeout : IoResult::LineError;
  }
  return written == len ? IoResult::Ok : IoResult::Timeout;
}

IoResult SerialPort::read(uint8_t* buf, size_t len, int timeout_ms,
                          size_t* got) {
  if (got == nullptr) return IoResult::LineError;
  *got = 0;
  if (len == 0) return IoResult::Ok;
  if (buf == nullptr) return IoResult::LineError;
  if (!apply_timeouts(read_timeouts, timeout_ms)) {
    return IoResult::LineError;
  }
  DWORD n = 0;
  const DWORD want = static_cast<DWORD>(std::min<size_t>(len, MAXDWORD));
  if (!overlapped(handle_, read_event_, &n, [&](OVERLAPPED* ov) {
        return ReadFile(handle_, buf, want, nullptr, ov);
      })) {
    // Wine ends an overlapped read that timed out with an error, where
    // Windows ends it with the bytes it got; any other error includes a
    // line that hung up.
    if (!timed_out(GetLastError())) return IoResult::LineError;
    n = 0;
  }
  *got = n;
  if (n > 0) return IoResult::Ok;
  // A read that times out cannot tell a silent device from a line that is
  // gone; the port's error state can.
  DWORD errors = 0;
  COMSTAT status{};
  return ClearCommError(handle_, &errors, &status) ? IoResult::Timeout
                                                   : IoResult::LineError;
}

}  // namespace

std::unique_ptr<Line> serial_open(const char* name, int32_t baud) {
  if (name == nullptr || name[0] == '\0' || !serial_baud_supported(baud)) {
    return nullptr;
  }
  HANDLE handle = CreateFileA(
      device_path(name).c_str(), GENERIC_READ | GENERIC_WRITE,
      0 /* exclusive */, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  auto port = std::make_unique<SerialPort>(handle);
  if (!port->set_up(baud)) return nullptr;
  return port;
}

bool serial_baud_supported(int32_t baud) { return baud > 0; }

}  // namespace vr815
