/*
 * Reads vr815-sim's command line against one table of options, and builds the --help text from
 * that same table. parse_options looks up each argument in kOptions and hands the row's setter its
 * value, or each remaining argument for a row that takes the rest. The setter writes into
 * ParsedOptions and reports a bad value. After all arguments are read, the set of given option
 * names is checked against kRules, and a recording that would overwrite the replayed capture is
 * refused. Numbers are checked by whole_number and celsius, which accept only the entire text and
 * only within a range.
 */
#include "sim_options.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>
#include <sstream>
#include <string_view>

#include "VR815_DLL.h"
#include "child_process.h"
#include "protocol.h"
#include "replay.h"

namespace vr815::sim {

namespace {

/// Longest answer delay: far beyond any reply timeout, short of a hang.
constexpr long kMaxDelayMs = 60000;
/// Temperatures the device can report.
constexpr double kMinCelsius = -273.15;
constexpr double kMaxCelsius = 1000.0;
/// Device statuses --fail takes: what a reply's 16 bits carry, but 0.
using Status = std::numeric_limits<int16_t>;

/// Whole decimal number, the entire text, within [lo, hi].
bool whole_number(const std::string& text, long long lo, long long hi,
                  long long* value) {
  // Refused up front: strtoll would read nothing from "" and leave end at its terminator, so the
  // checks below would pass it as 0.
  if (text.empty()) return false;
  char* end = nullptr;
  // Cleared first so that the ERANGE seen below comes from this call; strtoll clamps an
  // out-of-range number to the long long limits instead of failing.
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  // *end must be the terminator, so "12x" is refused, while a leading sign or leading white space,
  // which strtoll accepts, passes.
  if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
  *value = v;
  return true;
}

/// whole_number, stored as T; *value is only meaningful when it is true.
template <class T>
bool whole_number_as(const std::string& text, long long lo, long long hi,
                     T* value) {
  // The cast below narrows only values within [lo, hi], which each caller picks to fit T; on
  // failure the setter's false makes parse_options stop, so the stored value goes unused.
  long long n = 0;
  const bool good = whole_number(text, lo, hi, &n);
  *value = static_cast<T>(n);
  return good;
}

// Like whole_number, but for a decimal temperature checked against kMinCelsius..kMaxCelsius.
bool celsius(const std::string& text, double* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  // isfinite refuses "nan" and "inf", which strtod accepts as whole texts and which no range
  // comparison would reject.
  if (errno != 0 || *end != '\0' || !std::isfinite(v) || v < kMinCelsius ||
      v > kMaxCelsius) {
    return false;
  }
  *value = v;
  return true;
}

// "NAME=CODE" for --fail: NAME must be a protocol command and CODE a nonzero int16_t, e.g.
// "SET_DELAY=-3" stores -3 under that command's code; giving the same name again replaces the
// earlier code.
bool fail_entry(const std::string& text, FailTable* fails) {
  const size_t eq = text.find('=');
  if (eq == std::string::npos) return false;
  const protocol::Command* cmd =
      protocol::find_command(std::string_view(text).substr(0, eq));
  long long code = 0;
  if (cmd == nullptr ||
      !whole_number(text.substr(eq + 1), Status::min(), Status::max(), &code) ||
      code == 0) {
    return false;
  }
  (*fails)[cmd->code] = static_cast<int16_t>(code);
  return true;
}

/// "N=MS": the answer to frame N goes out MS later.
bool late_entry(const std::string& text, std::map<uint64_t, int>* late_ms) {
  // The frame number goes from 1 to the int32_t maximum and the delay from 0 to kMaxDelayMs; e.g.
  // "3=500" stores 500 under frame 3, and repeating a frame keeps the last delay given.
  const size_t eq = text.find('=');
  long long frame = 0;
  long long ms = 0;
  if (eq == std::string::npos ||
      !whole_number(text.substr(0, eq), 1, std::numeric_limits<int32_t>::max(),
                    &frame) ||
      !whole_number(text.substr(eq + 1), 0, kMaxDelayMs, &ms)) {
    return false;
  }
  (*late_ms)[static_cast<uint64_t>(frame)] = static_cast<int>(ms);
  return true;
}

/// What an option does with its value (empty for an option without one);
/// false when the value is bad.
using Setter = bool (*)(ParsedOptions& parsed, const std::string& value);

/// One option: its name, what its value is called in the usage text (null:
/// it takes none), its help text line by line, and what it sets. An option
/// that takes the rest gets every argument after it, each handed to its
/// setter in turn, and ends the options.
struct OptionRow {
  // Compared exactly with the argument, so "--baud=9600" is an unknown option, not --baud with a
  // value.
  const char* name;
  // Null here also tells parse_options to call the setter with an empty string without taking the
  // next argument.
  const char* value;
  std::vector<std::string> help;
  // A plain function pointer: the rows' lambdas capture nothing, so they convert to it.
  Setter set;
  // Set only for --run.
  bool takes_rest = false;
};

// One setter per DeviceSettings flag, picked by the member pointer, so the fault options share
// this code and still fit Setter.
template <bool DeviceSettings::*Flag>
bool set_fault(ParsedOptions& p, const std::string&) {
  p.options.settings.*Flag = true;
  return true;
}

// Only --help and --version use this; any outcome other than Run makes parse_options return at
// once.
template <ParseOutcome Outcome>
bool set_outcome(ParsedOptions& p, const std::string&) {
  p.outcome = Outcome;
  return true;
}

/// "LO..HI", as the usage text gives a range.
std::string range_text(long long lo, long long hi) {
  return std::to_string(lo) + ".." + std::to_string(hi);
}

/// "(CODE)": a failure code of the library, as the usage text quotes it.
std::string code_text(int32_t code) { return "(" + std::to_string(code) + ")"; }

/// Degrees Celsius as the usage text shows them, e.g. 25.5.
std::string degrees_text(double celsius) {
  // Default stream formatting, so -273.15 prints as -273.15 and a whole number prints without a
  // decimal point.
  std::ostringstream text;
  text << celsius;
  return text.str();
}

// Defined above kOptions so that it is built before the help lines that concatenate it; within one
// file, namespace-scope objects are initialised in order of definition.
const std::string kDelayRange = range_text(0, kMaxDelayMs);

// The order of the rows is the order --help lists them in.
const OptionRow kOptions[] = {
    {"--listen",
     "[HOST:]PORT",
     {
         "serve on TCP instead (HOST a numeric address,",
         "default " + std::string(kLoopbackHost) + "; PORT 0: a free port);",
         "prints socket://HOST:PORT; one host at a",
         "time, others are closed at once",
     },
     [](ParsedOptions& p, const std::string& v) {
       // The line and the text are stored before the address is read; when parsing fails, the
       // false return ends the parse with an error.
       p.options.line = Options::Line::Listen;
       p.options.listen = v;
       return parse_listen_address(v, &p.options.listen_address);
     }},
    {"--once",
     nullptr,
     {
         "with --listen: exit when the first host",
         "leaves",
     },
     [](ParsedOptions& p, const std::string&) {
       p.options.once = true;
       return true;
     }},
    {"--port",
     "NAME",
     {
         "act as the device on an existing serial",
         "port (COM name or device path); prints NAME",
     },
     [](ParsedOptions& p, const std::string& v) {
       p.options.line = Options::Line::Port;
       p.options.port = v;
       // An empty name is a bad value, as with the other options that take a path or a name.
       return !v.empty();
     }},
    {"--baud",
     "N",
     {
         "baud rate of --port and --tap (default",
         std::to_string(kDefaultBaud) + ")",
     },
     [](ParsedOptions& p, const std::string& v) {
       // Any positive int32_t is taken; whether the port accepts that rate is left to the opening
       // of the line.
       return whole_number_as(v, 1, std::numeric_limits<int32_t>::max(),
                              &p.options.baud);
     }},
    {"--tap",
     "LINE",
     {
         "relay instead of answering: pass every",
         "byte between the host and a device on",
         "LINE (COM name, device path or",
         "socket://HOST:PORT) unchanged, both ways;",
         "the device hanging up hangs up the host",
     },
     [](ParsedOptions& p, const std::string& v) {
       // Only chooses the end; --replay together with --tap is refused by kRules, not here.
       p.options.end = Options::End::Tap;
       p.options.tap_line = v;
       return !v.empty();
     }},
    {"--replay",
     "FILE",
     {
         "answer from the capture FILE: each answer",
         "once the host sent what the capture shows",
         "before it, after the pause it shows; each",
         "host from the capture's start, and at the",
         "first request it lacks, silence",
     },
     [](ParsedOptions& p, const std::string& v) {
       p.options.end = Options::End::Replay;
       p.options.replay_path = v;
       return !v.empty();
     }},
    {"--at-once",
     nullptr,
     {"with --replay: answer without the pauses"},
     [](ParsedOptions& p, const std::string&) {
       p.options.at_once = true;
       return true;
     }},
    {"--record",
     "FILE",
     {
         "write the conversation to FILE as it goes:",
         "each chunk with its time and direction,",
         "in hex; a host's coming and going and",
         "hang-ups where the line shows them",
     },
     [](ParsedOptions& p, const std::string& v) {
       p.options.record_path = v;
       return !v.empty();
     }},
    {"--silent",
     nullptr,
     {
         "read every frame, never answer: each call",
         "after the open times out " + code_text(VR815_ERR_TIMEOUT),
     },
     set_fault<&DeviceSettings::silent>},
    {"--fail",
     "NAME=CODE",
     {
         "answer command NAME (e.g. SET_DELAY) with",
         "device status CODE (" + range_text(Status::min(), Status::max()) +
             ", not 0),",
         "which that call returns; repeatable",
     },
     [](ParsedOptions& p, const std::string& v) {
       return fail_entry(v, &p.options.settings.fails);
     }},
    {"--corrupt",
     nullptr,
     {
         "every answer carries a bad checksum: each",
         "call fails with a bad reply " + code_text(VR815_ERR_BAD_REPLY),
     },
     set_fault<&DeviceSettings::corrupt>},
    {"--noise",
     nullptr,
     {
         "send a few bytes of noise before each",
         "answer: each call fails with a bad reply",
         code_text(VR815_ERR_BAD_REPLY),
     },
     set_fault<&DeviceSettings::noise>},
    {"--delay-ms",
     "N",
     {
         "answer N ms after the request (" + kDelayRange + ");",
         "beyond the reply timeout each call times",
         "out " + code_text(VR815_ERR_TIMEOUT),
     },
     [](ParsedOptions& p, const std::string& v) {
       // Bounded by kMaxDelayMs, the same limit late_entry puts on a single frame's extra delay.
       return whole_number_as(v, 0, kMaxDelayMs, &p.options.settings.delay_ms);
     }},
    {"--late",
     "N=MS",
     {
         "answer frame N (counted from 1) MS ms later",
         "than the others (" + kDelayRange + "), so that its",
         "reply can come during a later call, which",
         "drops it; repeatable",
     },
     [](ParsedOptions& p, const std::string& v) {
       return late_entry(v, &p.options.settings.late_ms);
     }},
    {"--hangup-after",
     "N",
     {
         "close the line when frame N arrives,",
         "without answering it: that call and later",
         "ones fail with a line error " + code_text(VR815_ERR_LINE) + ";",
         "0: the line is down from the start: a",
         "host's open fails, or on --port its calls",
         "go unanswered",
     },
     [](ParsedOptions& p, const std::string& v) {
       // 0 is a valid value here and means the line is down from the start, as the help text says.
       uint64_t n = 0;
       const bool good =
           whole_number_as(v, 0, std::numeric_limits<int32_t>::max(), &n);
       p.options.settings.hangup_after = n;
       return good;
     }},
    {"--temperature",
     "C",
     {
         "temperature to report (" + degrees_text(kMinCelsius) + ".." +
             degrees_text(kMaxCelsius) + ",",
         "default " +
             degrees_text(static_cast<double>(protocol::kPowerOnMilliCelsius) /
                          protocol::kMilliCelsiusPerCelsius) +
             ")",
     },
     [](ParsedOptions& p, const std::string& v) {
       double c = 0.0;
       const bool good = celsius(v, &c);
       // Rounded to the nearest milli-degree, not truncated, so a value such as 25.5 is kept
       // exactly.
       p.options.settings.milli_celsius = static_cast<int32_t>(
           std::lround(c * protocol::kMilliCelsiusPerCelsius));
       return good;
     }},
    {"--log",
     "FILE",
     {
         "write each frame received to FILE, one line",
         "of hex pairs per frame, then tag=N when its",
         "tag N is not 0",
     },
     [](ParsedOptions& p, const std::string& v) {
       p.options.log_path = v;
       return !v.empty();
     }},
    {"--run",
     "PROGRAM [ARGS]",
     {
         "host PROGRAM: start it with ARGS once the",
         "line is open, the line's name in place of",
         "an argument {} (appended when none is {}),",
         "serve until it ends, and exit with its",
         "status; the name is not printed. Takes",
         "the rest of the command line",
     },
     [](ParsedOptions& p, const std::string& v) {
       // Every argument after --run lands here, including ones that look like options: "--run prog
       // --once" gives run {"prog", "--once"} and leaves once unset.
       p.options.run.push_back(v);
       return true;
     },
     true},
    {"--version",
     nullptr,
     {"print the version"},
     set_outcome<ParseOutcome::Version>},
    {"--help", nullptr, {"print this text"}, set_outcome<ParseOutcome::Help>},
};

/// How options given together must relate: each of options needs one of
/// others, or goes with none of them.
struct Rule {
  // An option in this list that is not given does not trigger the rule.
  std::vector<const char*> options;
  std::vector<const char*> others;
  // True: at least one of others must also be given. False: none of them may be given.
  bool needs;
  const char* why = nullptr;  ///< said after the rule, when it needs saying
};

/// Options of the simulated device's own answers, which a relay or a
/// replay has no use for.
const std::vector<const char*> kAnswerOptions = {
    "--silent", "--fail",         "--corrupt",     "--noise", "--delay-ms",
    "--late",   "--hangup-after", "--temperature", "--log",
};

// Checked in this order. For example, --at-once alone yields "--at-once needs --replay", and
// --silent with --tap yields "--silent and --tap exclude each other: they shape the simulated
// device's own answers".
const Rule kRules[] = {
    {{"--listen"}, {"--port"}, false},
    {{"--once"}, {"--listen"}, true},
    {{"--baud"}, {"--port", "--tap"}, true},
    {{"--replay"}, {"--tap"}, false},
    {kAnswerOptions,
     {"--tap", "--replay"},
     false,
     "they shape the simulated device's own answers"},
    {{"--at-once"}, {"--replay"}, true},
};

const OptionRow* find_option(std::string_view name) {
  for (const OptionRow& row : kOptions) {
    if (name == row.name) return &row;
  }
  return nullptr;
}

// Options are left at their defaults; callers are expected to read only error when the outcome is
// Error.
ParsedOptions error(std::string text) {
  ParsedOptions p;
  p.outcome = ParseOutcome::Error;
  p.error = std::move(text);
  return p;
}

/// The first rule the given options break, as an error text; empty if none.
std::string broken_rule(const std::set<std::string_view>& given) {
  // Returns only the first broken rule, so a command line that breaks several rules is reported
  // one rule at a time.
  for (const Rule& rule : kRules) {
    const std::string why =
        rule.why == nullptr ? "" : std::string(": ") + rule.why;
    for (const char* option : rule.options) {
      if (given.count(option) == 0) continue;
      std::string others;
      for (const char* other : rule.others) {
        // An exclusion is reported on the first conflicting other in the rule's order.
        if (!rule.needs && given.count(other) != 0) {
          return std::string(option) + " and " + other + " exclude each other" +
                 why;
        }
        // The list is joined for the "needs" message, e.g. "--port or --tap" for --baud.
        others += (others.empty() ? "" : " or ") + std::string(other);
      }
      if (rule.needs && std::none_of(rule.others.begin(), rule.others.end(),
                                     [&](const char* other) {
                                       return given.count(other) != 0;
                                     })) {
        return std::string(option) + " needs " + others + why;
      }
    }
  }
  return {};
}

/// The lines, each with its line end.
std::string text_of_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + '\n';
  return text;
}

std::string make_usage() {
  // Heads are padded to this column, or kept two spaces past the name when longer; e.g. "
  // --hangup-after N" (18 characters) is padded to 24, and each further help line starts at column
  // 24.
  constexpr size_t kHelpColumn = 24;
  // Integer division: a grace period that is not a whole number of seconds is shown rounded down.
  const std::string grace_s = std::to_string(kStopGraceMs / 1000);
  std::string text = text_of_lines({
      "usage: vr815-sim [options] [--run PROGRAM [ARGS]]",
      "Simulated VR815. Prints the port name a host opens as its first",
      "line, then answers the protocol until SIGTERM, SIGHUP or SIGINT",
      "(Ctrl-C); with --tap it relays to a real device instead, with",
      "--replay it answers from a capture. Without --listen or --port it",
      "serves on a pseudo-terminal of its own (not on Windows) and prints",
      "the terminal's path.",
      "With --run it serves while PROGRAM runs, on the console's standard",
      "streams: Ctrl-C reaches PROGRAM, and the device ends when PROGRAM",
      "does; SIGTERM or SIGHUP is passed on to PROGRAM (on Windows: it is",
      "ended with the programs it started), which gets " + grace_s +
          " s before it is",
      "killed.",
      "",
  });
  for (const OptionRow& row : kOptions) {
    std::string head = std::string("  ") + row.name;
    if (row.value != nullptr) head += std::string(" ") + row.value;
    head.resize(std::max(head.size() + 2, kHelpColumn), ' ');
    for (const std::string& line : row.help) {
      text += head + line + '\n';
      // Only the first help line carries the option's name; the rest are indented to the help
      // column.
      head.assign(kHelpColumn, ' ');
    }
  }
  text += text_of_lines({
      "",
      "Exit status: 0 after SIGTERM, SIGHUP or SIGINT, --once's host",
      "leaving, --help or --version; " + std::to_string(kCannotOpenStatus) +
          " when a line or a file cannot be",
      "opened; " + std::to_string(kUsageStatus) +
          " for a bad option or capture, or no line to serve on.",
      "With --run: PROGRAM's exit status (" +
          std::to_string(kSignalStatusBase) + " + the signal when a signal",
      "ended it), or " + std::to_string(kCannotStartStatus) +
          " when PROGRAM cannot be started.",
      "A replay ends otherwise, with or without --run: " +
          std::to_string(kReplayDivergedStatus) + " when a host",
      "sent a request the capture lacks, " +
          std::to_string(kReplayUnfinishedStatus) + " when a host left before",
      "the capture's end, or none went through it.",
  });
  return text;
}

}  // namespace

ParsedOptions parse_options(const std::vector<std::string>& args) {
  ParsedOptions parsed;
  // The views point at the rows' string literals, not at args, so they stay valid for the whole
  // parse.
  std::set<std::string_view> given;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const OptionRow* row = find_option(arg);
    if (row == nullptr) return error("unknown option '" + arg + "'");
    given.insert(row->name);
    if (row->takes_rest) {
      // --run with nothing after it is refused here, since the loop below would hand the setter no
      // program.
      if (i + 1 == args.size()) return error(arg + " needs a program");
      while (++i < args.size()) row->set(parsed, args[i]);
      // The arguments are used up, so the loop ends; the rules are still checked below.
      break;
    }
    if (row->value == nullptr) {
      row->set(parsed, std::string());
      // --help and --version return here, skipping the later arguments and the rule checks, so
      // "--help --bogus" still prints the help text.
      if (parsed.outcome != ParseOutcome::Run) return parsed;
      continue;
    }
    // A value-taking option as the last argument has no value to take.
    if (i + 1 == args.size()) return error(arg + " needs a value");
    const std::string& value = args[++i];
    if (!row->set(parsed, value)) {
      return error("bad value '" + value + "' for " + arg);
    }
  }
  const std::string broken = broken_rule(given);
  if (!broken.empty()) return error(broken);
  const Options& o = parsed.options;
  // An empty record path is excluded from the comparison, because two empty paths would otherwise
  // count as a match.
  if (!o.record_path.empty() && o.record_path == o.replay_path) {
    return error("--record and --replay name the same file");
  }
  return parsed;
}

const char* usage_text() {
  // Built on the first call only; the static keeps the returned pointer valid for the rest of the
  // program.
  static const std::string text = make_usage();
  return text.c_str();
}

}  // namespace vr815::sim
