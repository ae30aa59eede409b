/*
 * Helpers for the log library's tests: unique temporary folders, raw file bytes and UTF-16LE
 * decoding, the configuration file in ORV_MODULE_DIR, the named reload event, and spawning the
 * sandrel_log_child program. ReloadLogConfig depends on the order poll, signal, poll: the first
 * log call of a process only creates the event, so only the second poll consumes the signal.
 * Spawned children get this process's environment, with the entries named in `env` replaced or
 * added.
 */
#include "sandrel_test_util.h"
#include "test_paths.h"

#include <sandrel/sandrel.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace sandreltest {

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  // The process id and a per-process counter keep folders apart across concurrent test processes
  // and across several TempDirs in one test.
  m_path = fs::temp_directory_path() /
           ("sandrel-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  // Clears anything left under the same name by an earlier process that had this pid.
  fs::remove_all(m_path);
  fs::create_directories(m_path);
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing when removal fails.
  fs::remove_all(m_path, ec);
}

std::u16string U16(const fs::path& p) { return plat::ToU16(p.string()); }

std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string DecodeUtf16Le(const std::string& bytes) {
  // An odd length throws rather than silently dropping the last byte.
  if (bytes.size() % 2 != 0) throw std::runtime_error("odd number of bytes in a UTF-16 file");
  std::u16string units;
  for (size_t i = 0; i < bytes.size(); i += 2) {
    units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  return plat::ToUtf8(units);
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  // Text without a final "\r\n" still yields its last piece, while an empty string yields no
  // lines.
  if (start != text.size()) lines.push_back(text.substr(start));  // an unterminated tail
  return lines;
}

std::vector<std::string> FileNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  // Sorted so comparisons do not depend on directory iteration order.
  std::sort(names.begin(), names.end());
  return names;
}

fs::path ModuleDir() {
  const char* dir = std::getenv("ORV_MODULE_DIR");
  if (dir == nullptr) throw std::runtime_error("ORV_MODULE_DIR is not set for this test");
  fs::create_directories(dir);
  return dir;
}

void WriteLogConfig(const std::vector<std::string>& lines) {
  fs::path file = ModuleDir() / "orvlogcfg.ini";
  // An empty list removes the file; fs::remove on a missing file returns false without throwing.
  if (lines.empty()) {
    fs::remove(file);
    return;
  }
  std::string text = "[LOG_CONFIG]\r\n";
  for (const auto& line : lines) text += line + "\r\n";
  WriteBytes(file, text);
}

namespace {

HANDLE ReloadEvent() {
  // Created once per process as a manual-reset event, so it stays signalled until some log call
  // resets it.
  static HANDLE event = CreateEventW(nullptr, TRUE, FALSE, u"Global\\Orv_Eventlog_Reload_Event");
  if (event == nullptr) throw std::runtime_error("cannot open the reload event");
  return event;
}

// Level 0 matches no mask bit, so this normally writes nothing but still makes the library poll
// the event.
void PollFromThisProcess() { WriteToLogExA(0, "reload-poll", "Poll", "poll.cpp", 1, "poll"); }

}  // namespace

void SignalReload() { SetEvent(ReloadEvent()); }

bool IsReloadSignalled() { return WaitForSingleObject(ReloadEvent(), 0) == WAIT_OBJECT_0; }

void ReloadLogConfig() {
  PollFromThisProcess();  // the first call of a process only makes the event
  SignalReload();
  PollFromThisProcess();
  // Still signalled means the second poll did not consume it, so the reload cannot be relied on.
  if (IsReloadSignalled()) throw std::runtime_error("the reload was not consumed");
}

int RunLogChild(const std::vector<std::string>& args,
                const std::map<std::string, std::string>& env) {
  return WaitLogChild(SpawnLogChild(args, env));
}

int SpawnLogChild(const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& env) {
  std::string program = std::string(orvtest::TestBinDir()) + "/sandrel_log_child";
  std::vector<std::string> envText;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    // Drops inherited entries whose name `env` overrides; an entry without '=' is compared whole.
    if (env.count(entry.substr(0, entry.find('='))) == 0) envText.push_back(entry);
  }
  for (const auto& [name, value] : env) envText.push_back(name + "=" + value);

  // posix_spawn takes non-const pointers; the strings in `program` and `args` outlive the call.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = 0;
  // posix_spawn, not posix_spawnp, so the path from TestBinDir is used without a PATH search.
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
    return -1;
  return pid;
}

int WaitLogChild(int pid) {
  if (pid <= 0) return -1;
  int status = 0;
  // Returns -1 if waitpid fails or the child ended by a signal rather than exiting.
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace sandreltest
