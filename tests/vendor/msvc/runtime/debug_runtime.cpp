// The debug runtime's own entry points, those <crtdbg.h> declares for
// _DEBUG builds, in the stand-in ucrtbased.dll; every other entry point of
// the DLL is forwarded to Wine's ucrtbase.dll, so that blocks are allocated
// and freed on one heap by release and debug modules alike. Built as the
// runtime builds itself, with the headers' declarations exporting what it
// defines: each definition here is exported as <crtdbg.h> declares it.
//
// The debug runtime's reports go to standard error, whatever mode is set: a
// run under Wine has no window for the report's dialog. The stand-in keeps
// no record of blocks, so it has no leaks or damaged blocks to tell of.
#include <crtdbg.h>
#include <stdarg.h>
#include <stdio.h>

namespace {

constexpr int kReportTypes = _CRT_ERRCNT;
// The mode and flag arguments that ask for the current value.
constexpr int kQuery = -1;
// Reports to a file, the mode the others stand for here.
constexpr int kModeFile = 0x1;
// The debug heap's default: blocks allocated through it.
constexpr int kAllocationFlag = 0x1;

int g_report_modes[kReportTypes] = {kModeFile, kModeFile, kModeFile};
int g_debug_flag = kAllocationFlag;
int g_break_allocation = -1;
void* g_dump_client = nullptr;

}  // namespace

extern "C" {

int WINAPIV _CrtDbgReport(int reportType, const char* filename, int linenumber,
                          const char* moduleName, const char* format, ...) {
  static_cast<void>(moduleName);
  if (reportType < 0 || reportType >= kReportTypes) return -1;
  if (filename != nullptr) fprintf(stderr, "%s(%d) : ", filename, linenumber);
  if (format != nullptr) {
    va_list arguments;
    va_start(arguments, format);
    vfprintf(stderr, format, arguments);
    va_end(arguments);
  }
  return 0;
}

int __cdecl _CrtSetReportMode(int reportType, int reportMode) {
  if (reportType < 0 || reportType >= kReportTypes) return -1;
  const int previous = g_report_modes[reportType];
  if (reportMode != kQuery) g_report_modes[reportType] = reportMode;
  return previous;
}

int __cdecl _CrtSetDbgFlag(int flag) {
  const int previous = g_debug_flag;
  if (flag != kQuery) g_debug_flag = flag;
  return previous;
}

int __cdecl _CrtSetBreakAlloc(int allocation) {
  const int previous = g_break_allocation;
  g_break_allocation = allocation;
  return previous;
}

void* __cdecl _CrtSetDumpClient(void* dumpClient) {
  void* const previous = g_dump_client;
  g_dump_client = dumpClient;
  return previous;
}

int __cdecl _CrtCheckMemory(void) { return 1; }

int __cdecl _CrtDumpMemoryLeaks(void) { return 0; }

}  // extern "C"
