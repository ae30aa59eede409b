#include "lodestow_policy/driver.h"

#include <sys/stat.h>
#include <unistd.h>

#include <platform/files.h>
#include <platform/sync.h>
#include <platform/text.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <string>

#include "common/textconv.h"
#include "lodestow_policy/console.h"
#include "lodestow_policy/exportrun.h"
#include "lodestow_policy/folderpath.h"
#include "lodestow_policy/librarylog.h"
#include "lodestow_policy/options.h"
#include "lodestow_policy/rootlib.h"
#include "lodestow_policy/tempfiles.h"
#include "lodestow_policy/toollog.h"

namespace {

// The single-instance mutex, held for the whole run; a killed run's mutex
// goes with its process.
class InstanceMutex {
 public:
  InstanceMutex() : m_hMutex(CreateMutexA(nullptr, FALSE, "lodestow_tool")) {
    m_bFirst = m_hMutex != nullptr && GetLastError() != ERROR_ALREADY_EXISTS;
  }
  InstanceMutex(const InstanceMutex&) = delete;
  InstanceMutex& operator=(const InstanceMutex&) = delete;
  ~InstanceMutex() {
    if (m_hMutex != nullptr) CloseHandle(m_hMutex);
  }
  bool Made() const { return m_hMutex != nullptr; }
  bool First() const { return m_bFirst; }

 private:
  HANDLE m_hMutex;
  bool m_bFirst = false;
};

// The y/n prompt: 'y' or 'n', or 0 at the end of input.
char AskChangeFolder() {
  for (;;) {
    Print("Do you want to change export path? [y/n]:");
    std::string line;
    if (!std::getline(std::cin, line)) return 0;
    if (line == "n" || line == "N") return 'n';
    if (line == "y" || line == "Y") return 'y';
    Print("Invalid input.\n");
  }
}

bool IsFolder(const std::string& path, bool* pbExists) {
  struct stat st;
  *pbExists = stat(path.c_str(), &st) == 0;
  return *pbExists && S_ISDIR(st.st_mode);
}

// The folder the user types, without its double quotes; empty (after the
// error lines) when it is no usable folder.
std::string TypedFolder(CToolLog& log, std::string* pstrError) {
  Print("Enter the folder path:");
  std::string line;
  if (!(std::cin >> std::ws) || !std::getline(std::cin, line)) {
    *pstrError = "Error: Directory is not accessible.\n";
    return std::string();
  }
  std::string path;
  for (char ch : line)
    if (ch != '"') path += ch;
  bool bExists = false;
  if (!IsFolder(path, &bExists)) {
    log.Write(TOOLLOG_ERROR, bExists ? u"Provided directory path is not vaild."
                                     : u"Provided directory is not accessible.");
    *pstrError = bExists ? "Error: Directory path is not vaild.\n"
                         : "Error: Directory is not accessible.\n";
    return std::string();
  }
  log.Write(TOOLLOG_PROGRESS, u"Provided directory path is vaild.");
  return AbsoluteFolder(path);
}

// The default folder, made (one level, owner only) when it is missing.
bool MakeDefaultFolder(CToolLog& log, const std::string& folder) {
  bool bExists = false;
  if (IsFolder(folder, &bExists)) return true;
  if (!bExists && mkdir(folder.c_str(), S_IRWXU) == 0) return true;
  log.Write(TOOLLOG_PROGRESS, u"CreateDirectory failed for:%hs", folder.c_str());
  return false;
}

// Creates and removes a file of a new name: never touches a file that is
// there already.
bool CanWrite(const std::string& folder) {
  std::string name = folder + ".lodestow-write-test.XXXXXX";
  const int fd = mkstemp(&name[0]);
  if (fd < 0) return false;
  close(fd);
  unlink(name.c_str());
  return true;
}

// The export folder the user chose, or empty after an error line.
std::string ChooseExportFolder(CToolLog& log, const std::string& defaultFolder,
                               std::string* pstrError) {
  Print("Default export path: " + defaultFolder + "\n");
  const char chAnswer = AskChangeFolder();
  std::string folder;
  if (chAnswer == 0) {
    *pstrError = "\nError: No answer given.\n";
  } else if (chAnswer == 'y') {
    folder = TypedFolder(log, pstrError);
  } else if (MakeDefaultFolder(log, defaultFolder)) {
    folder = AbsoluteFolder(defaultFolder);
  } else {
    *pstrError = "Error: Failed to create default folder path.\n";
  }
  if (folder.empty()) return folder;
  if (!CanWrite(folder)) {
    *pstrError = "Error: No write permission to directory.\n";
    return std::string();
  }
  Print("Data will be exported at:\n" + folder + "\n\n");
  return folder;
}

int ErrorExit(const std::string& line) {
  PrintError(line);
  Print("Press Enter to exit.");
  std::getchar();
  return EXPORT_EXIT_FAILED;
}

// --help, --version or a refused argument: what to print and the status.
int AnswerCommandLine(const ToolCommand& command) {
  switch (command.action) {
    case ToolAction::Help:
      Print(UsageText());
      return EXPORT_EXIT_DONE;
    case ToolAction::Version:
      Print(VersionText());
      return EXPORT_EXIT_DONE;
    case ToolAction::Refused:
      PrintError("lodestow: unknown option \"" + command.strRefused + "\"\n\n" + UsageText());
      return EXPORT_EXIT_USAGE;
    case ToolAction::Export:
      break;
  }
  return EXPORT_EXIT_DONE;
}

}  // namespace

int RunExportTool(int argc, const char* const* argv) {
  const ToolCommand command = ParseCommandLine(argc, argv);
  if (command.action != ToolAction::Export) return AnswerCommandLine(command);
  CToolLog log(u"main");
  log.Write(TOOLLOG_PROGRESS, u"Entry.");
  InstanceMutex instance;
  if (!instance.Made()) {
    log.Write(TOOLLOG_ERROR, u"CreateMutex failed(%lu).", static_cast<unsigned long>(GetLastError()));
    PrintError("Error: ORV Migration export tool could not start.\n");
    return EXPORT_EXIT_FAILED;
  }
  if (!instance.First()) {
    log.Write(TOOLLOG_PROGRESS, u"second instance. so exiting...");
    PrintError("ORV Migration export tool is already running.\n");
    return EXPORT_EXIT_RUNNING;
  }
  log.Write(TOOLLOG_PROGRESS, u"first instance");
  Print("This utility will help you to export data from ORV 7.4 server.\n\n");
  // The database library's own error texts reach a file of this process.
  OpenLibraryLog(log);
  WCHAR wszRoot[MAX_PATH] = {};
  std::string strRoot;
  if (!GetAdminRootDir(wszRoot) || !ConvertWideCharToUTF8(wszRoot, strRoot)) {
    log.Write(TOOLLOG_PROGRESS, u"GetAdminRootDir Failed.");
    PrintError(RootFolderFailureText());
    return EXPORT_EXIT_NO_SERVER;
  }
  std::string strError;
  const std::string folder = ChooseExportFolder(log, strRoot + "Export/", &strError);
  if (folder.empty()) return ErrorExit(strError);
  RemoveDeadRunFiles(log, folder);

  CExportRun run(log, folder);
  if (!run.ExportAll(&strError)) return ErrorExit(strError);
  const bool bComplete = run.Finish();
  log.Write(TOOLLOG_PROGRESS, u"Exit.");
  // A complete run leaves no log behind; one that failed somewhere keeps it.
  const std::u16string wstrLog = GetToolLogPath();
  if (bComplete && !wstrLog.empty()) unlink(plat::NativePath(wstrLog).c_str());
  Print("Press Enter to exit.");
  sleep(1);
  std::getchar();
  return bComplete ? EXPORT_EXIT_DONE : EXPORT_EXIT_INCOMPLETE;
}
