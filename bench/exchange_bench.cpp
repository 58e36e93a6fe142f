// Times request-reply exchanges through the library: vr815_read_temperature
// on the line, again and again, a pause between calls so that each side is
// asleep when the request comes, as in a run. Prints each call's time in
// microseconds, one a line, for bench/run.sh to take the median of.
//
//   vr815-exchange-bench PORT CALLS PAUSE_MS
//
// Exit status: 0, 1 when the line cannot be opened or a call fails, 2 for
// bad arguments.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "VR815_DLL.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s PORT CALLS PAUSE_MS\n", argv[0]);
    return 2;
  }
  const long calls = std::strtol(argv[2], nullptr, 10);
  const long pause_ms = std::strtol(argv[3], nullptr, 10);
  if (calls <= 0 || pause_ms < 0) {
    std::fprintf(stderr, "%s: bad CALLS or PAUSE_MS\n", argv[0]);
    return 2;
  }
  void* device = vr815_init(argv[1], 115200);
  if (device == nullptr) {
    std::fprintf(stderr, "%s: cannot open '%s'\n", argv[0], argv[1]);
    return 1;
  }
  int status = 0;
  for (long i = 0; i < calls && status == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
    float celsius = 0.0f;
    const auto start = std::chrono::steady_clock::now();
    const int32_t r = vr815_read_temperature(device, &celsius);
    const auto took = std::chrono::steady_clock::now() - start;
    if (r != VR815_OK) {
      std::fprintf(stderr, "%s: call %ld failed with %d\n", argv[0], i + 1,
                   static_cast<int>(r));
      status = 1;
      break;
    }
    std::printf("%lld\n",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::microseconds>(took)
                        .count()));
  }
  vr815_close(device);
  return status;
}
