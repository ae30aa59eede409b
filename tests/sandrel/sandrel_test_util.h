// Helpers of the log library's tests: temporary folders, file bytes, the
// configuration file beside the library, the reload event and a second
// process.
#pragma once

#include <platform/win32.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace sandreltest {

namespace fs = std::filesystem;

// A fresh folder, removed with everything in it at the end of the scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const fs::path& path() const { return m_path; }
  fs::path operator/(const std::string& name) const { return m_path / name; }

 private:
  fs::path m_path;
};

std::u16string U16(const fs::path& p);
std::string ReadBytes(const fs::path& p);
void WriteBytes(const fs::path& p, const std::string& bytes);
// UTF-16LE bytes as UTF-8 text (so expectations read plainly).
std::string DecodeUtf16Le(const std::string& bytes);
std::vector<std::string> SplitLines(const std::string& text);  // at "\r\n"
std::vector<std::string> FileNames(const fs::path& folder);

// The folder the library takes for its own (ORV_MODULE_DIR of the test).
fs::path ModuleDir();
// Writes "orvlogcfg.ini" beside the library ([LOG_CONFIG] and the given
// key = value lines), or removes it when `lines` is empty.
void WriteLogConfig(const std::vector<std::string>& lines);

// Makes this process re-read the configuration now: sets the reload event
// and makes a log call, which consumes it.
void ReloadLogConfig();
// True when the reload event is signalled (this does not reset it).
bool IsReloadSignalled();
void SignalReload();

// Runs the log child program with the given commands; `env` adds or
// replaces environment variables. Returns its exit code (-1 if it could not
// be run).
int RunLogChild(const std::vector<std::string>& args,
                const std::map<std::string, std::string>& env = {});
// The same in two steps, for a child that runs beside the test: the process
// id (-1 if it could not be started), then its exit code.
int SpawnLogChild(const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& env = {});
int WaitLogChild(int pid);

}  // namespace sandreltest
