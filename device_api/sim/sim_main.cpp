// vr815-sim: the simulated device. Tells the name a host opens it by on the
// first line of standard output, then, on that line until asked to stop,
// answers the protocol, relays to a real device (--tap) or answers from a
// capture (--replay). With --run it hosts a program instead: starts it with
// the name, serves while it runs and exits with its status.
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "capture.h"
#include "child_process.h"
#include "line.h"
#include "recorder.h"
#include "relay.h"
#include "replay.h"
#include "serving.h"
#include "sim_options.h"
#include "socket_address.h"
#include "stop_request.h"
#include "transport.h"

namespace {

namespace sim = vr815::sim;
using sim::Options;

struct CloseFile {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
/// A file the device writes to, closed when the device ends.
using File = std::unique_ptr<std::FILE, CloseFile>;

/// What the device's end does while it serves: answer, relay or replay;
/// the hosted program, if any, is handed in. Its exit status.
using Serving = std::function<int(sim::ChildProcess* hosted)>;

/// Reads the whole file into *text: 0, or kCannotOpenStatus with the reason
/// on standard error. A file beyond the largest capture is read only that
/// far, for the reader to refuse.
int read_capture_file(const std::string& path, std::string* text) {
  const File file(std::fopen(path.c_str(), "rb"));
  if (file == nullptr) {
    std::fprintf(stderr, "vr815-sim: cannot open capture '%s'\n", path.c_str());
    return sim::kCannotOpenStatus;
  }
  char buf[65536];
  size_t n = 0;
  while (text->size() <= sim::kMaxCaptureBytes &&
         (n = std::fread(buf, 1, sizeof buf, file.get())) > 0) {
    text->append(buf, n);
  }
  if (std::ferror(file.get()) != 0) {
    std::fprintf(stderr, "vr815-sim: cannot read capture '%s'\n", path.c_str());
    return sim::kCannotOpenStatus;
  }
  return 0;
}

/// The capture of --replay, read whole before anything is served: 0, or the
/// exit status with one line on standard error naming the file, and the
/// line at fault.
int load_capture(const std::string& path, sim::Capture* capture) {
  std::string text;
  const int status = read_capture_file(path, &text);
  if (status != 0) return status;
  sim::CaptureRead read = sim::read_capture(text);
  if (!read.ok) {
    const std::string where =
        read.error_line == 0 ? path
                             : path + ":" + std::to_string(read.error_line);
    std::fprintf(stderr, "vr815-sim: %s: %s\n", where.c_str(),
                 read.error.c_str());
    return sim::kUsageStatus;
  }
  *capture = std::move(read.capture);
  return 0;
}

/// The header of the recording: which line the device's end was on, at
/// which rate, and who answered.
sim::CaptureHeader capture_header(const Options& options,
                                  const std::string& served) {
  sim::CaptureHeader h;
  const bool tap = options.end == Options::End::Tap;
  h.line = tap ? options.tap_line : served;
  if (tap) h.host = served;
  const bool serial = options.line == Options::Line::Port ||
                      (tap && !vr815::is_socket_name(options.tap_line));
  h.baud = serial ? std::to_string(options.baud) : "-";
  h.date = sim::capture_date_now();
  const char* const kDevices[] = {"simulated", "tap", "replay"};
  h.device = kDevices[static_cast<int>(options.end)];
  return h;
}

/// Hosts the program on the open line while the device serves: the
/// program's exit status, or the serving's when that is not 0 (a replay
/// that went otherwise than its capture). A stop request is passed on to
/// the program.
int host(const Options& options, const std::string& name,
         const Serving& serving) {
  sim::ignore_interrupts();
  sim::StartedChild started = sim::start_child(options.run, name);
  if (started.child == nullptr) {
    std::fprintf(stderr, "vr815-sim: %s\n", started.error.c_str());
    return sim::kCannotStartStatus;
  }
  sim::ChildProcess& child = *started.child;
  const int served = serving(&child);
  int status = 0;
  while (!child.ended(&status)) {
    if (sim::stop_requested()) {
      status = child.stop();
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(sim::kHostedTickMs));
  }
  return served != 0 ? served : status;
}

}  // namespace

int main(int argc, char** argv) {
  const sim::ParsedOptions parsed =
      sim::parse_options(std::vector<std::string>(argv + 1, argv + argc));
  switch (parsed.outcome) {
    case sim::ParseOutcome::Error:
      std::fprintf(stderr, "vr815-sim: %s (try --help)\n",
                   parsed.error.c_str());
      return sim::kUsageStatus;
    case sim::ParseOutcome::Help:
      std::fputs(sim::usage_text(), stdout);
      return 0;
    case sim::ParseOutcome::Version:
      std::printf("vr815-sim %s\n", VR815_VERSION);
      return 0;
    case sim::ParseOutcome::Run:
      break;
  }
  const Options& options = parsed.options;
  sim::Capture capture;
  if (options.end == Options::End::Replay) {
    const int status = load_capture(options.replay_path, &capture);
    if (status != 0) return status;
  }
  File log;
  if (!options.log_path.empty()) {
    log.reset(std::fopen(options.log_path.c_str(), "w"));
    if (log == nullptr) {
      std::fprintf(stderr, "vr815-sim: cannot open log file '%s'\n",
                   options.log_path.c_str());
      return sim::kCannotOpenStatus;
    }
  }
  std::unique_ptr<vr815::Line> device;
  if (options.end == Options::End::Tap) {
    device = vr815::line_open(options.tap_line.c_str(), options.baud);
    if (device == nullptr) {
      std::fprintf(stderr, "vr815-sim: cannot open the device's line '%s'\n",
                   options.tap_line.c_str());
      return sim::kCannotOpenStatus;
    }
  }
  sim::OpenedTransport opened = sim::open_transport(options);
  if (opened.transport == nullptr) {
    std::fprintf(stderr, "vr815-sim: %s\n", opened.error.c_str());
    return opened.exit_status;
  }
  sim::Transport& line = *opened.transport;
  // Opened once the lines are: a device that cannot start leaves no empty
  // capture behind.
  std::unique_ptr<sim::Recorder> recorder;
  if (!options.record_path.empty()) {
    std::string error;
    recorder = sim::Recorder::open(options.record_path, &error);
    if (recorder == nullptr) {
      std::fprintf(stderr, "vr815-sim: %s\n", error.c_str());
      return sim::kCannotOpenStatus;
    }
    recorder->begin(capture_header(options, opened.name));
  }

  std::unique_ptr<sim::Answerer> answers;
  if (options.end == Options::End::Simulated) {
    answers = sim::simulated_answerer(options.settings, log.get());
  } else if (options.end == Options::End::Replay) {
    answers = sim::replay_answerer(
        sim::new_replay(sim::replay_sessions(capture, !line.shows_hosts()),
                        options.replay_path, options.at_once));
  }
  const Serving serving = [&](sim::ChildProcess* hosted) {
    if (device != nullptr) {
      sim::relay(line, *device, recorder.get(), options.once, hosted);
      return 0;
    }
    return sim::serve(line, *answers, recorder.get(), options.once, hosted);
  };
  sim::catch_stop_requests();
  if (!options.run.empty()) {
    // Standard output is the program's: the name reaches it as an argument.
    return host(options, opened.name, serving);
  }
  std::printf("%s\n", opened.name.c_str());
  std::fflush(stdout);
  return serving(nullptr);
}
