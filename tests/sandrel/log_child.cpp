// A second process for the log library's tests: it loads the shared library
// like any server process and runs the commands of its command line in
// order. Exit code 0 when every command succeeded, else the number of the
// first command that failed.
//
//   open <log> <backup> <mask> <max>   SetEventLoggerOptions
//   log <level> <module> <text>        WriteToLogExA
//   reset <mask>                       ResetLogLevelAndLogSize
//   hold <ready-event> <go-event>      sets the first named event, then waits
//                                      for the second (at most 60 s)
#include <platform/win32.h>
#include <sandrel/sandrel.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

DWORD Number(const char* text) { return static_cast<DWORD>(std::strtoul(text, nullptr, 0)); }

// Returns how many arguments the command took, 0 on failure.
int Run(int argc, char** argv, int i) {
  std::string cmd = argv[i];
  auto has = [&](int n) { return i + n < argc; };
  if (cmd == "open" && has(4)) {
    std::u16string log = plat::ToU16(argv[i + 1]);
    std::u16string backup = plat::ToU16(argv[i + 2]);
    return SetEventLoggerOptions(log.c_str(), backup.c_str(), Number(argv[i + 3]),
                                 Number(argv[i + 4]))
               ? 5
               : 0;
  }
  if (cmd == "log" && has(3)) {
    return WriteToLogExA(Number(argv[i + 1]), argv[i + 2], "ChildMain", "tests\\log_child.cpp",
                         7, "%s", argv[i + 3])
               ? 4
               : 0;
  }
  if (cmd == "reset" && has(1)) return ResetLogLevelAndLogSize(Number(argv[i + 1]), 0) ? 2 : 0;
  if (cmd == "hold" && has(2)) {
    plat::UniqueHandle ready(CreateEventW(nullptr, TRUE, FALSE, plat::ToU16(argv[i + 1]).c_str()));
    plat::UniqueHandle go(CreateEventW(nullptr, TRUE, FALSE, plat::ToU16(argv[i + 2]).c_str()));
    if (!ready || !go || !SetEvent(ready.get())) return 0;
    return WaitForSingleObject(go.get(), 60000) == WAIT_OBJECT_0 ? 3 : 0;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int command = 1;
  for (int i = 1; i < argc; ++command) {
    int taken = Run(argc, argv, i);
    if (taken == 0) {
      std::fprintf(stderr, "log_child: command %d (%s) failed\n", command, argv[i]);
      return command;
    }
    i += taken;
  }
  return 0;
}
