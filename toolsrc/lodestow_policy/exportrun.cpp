/*
 * Runs one export into one folder as a chain of steps, each fetching a text from the server
 * library and writing it as a file under m_folder. Every file that is written is added to
 * m_written, and Archive later zips exactly that list. Each step first puts its own console line
 * into *pstrError. A failed file or folder write also fills m_strCause, and ExportAll appends
 * either that cause or the database text. ExportAll runs the fixed sequence of steps up to the
 * policies; Finish then exports the users and builds the archive.
 */
#include "lodestow_policy/exportrun.h"

#include <sys/stat.h>

#include <platform/text.h>

#include <cerrno>
#include <cstdio>
#include <set>

#include "lodestow_policy/adminjson.h"
#include "lodestow_policy/archive.h"
#include "lodestow_policy/catalogjson.h"
#include "lodestow_policy/clientjson.h"
#include "lodestow_policy/console.h"
#include "lodestow_policy/dictjson.h"
#include "lodestow_policy/failuretext.h"
#include "lodestow_policy/groupjson.h"
#include "lodestow_policy/jsonfile.h"
#include "lodestow_policy/ownerfile.h"
#include "lodestow_policy/policyexport.h"

namespace {

// One shared failure line for the policy phase: Devices, Dictionaries, CustomApps, DlpCustomApps
// and Policies.
const char kPoliciesFailed[] = "Error: Failed to export Policies from the ORV server.\n";

}  // namespace

// An empty text counts as success and adds nothing to m_written, so the archive never lists a file
// that was not created; a write failure sets m_strCause so ExportAll reports the folder instead of
// the database.
bool CExportRun::WriteJson(const char* pszName, const std::string& strJson) {
  if (strJson.empty()) return true;  // nothing to export: no file
  if (!WriteJsonFile(plat::ToU16(m_folder + pszName), strJson)) {
    m_log.Write(TOOLLOG_ERROR, u"%hs could not be written.", pszName);
    m_strCause = "Error: " + std::string(pszName) + " could not be written into " + m_folder + ".\n" +
                 LogFilesText();
    return false;
  }
  m_written.push_back(pszName);
  return true;
}

// dwError starts at 1 so a failure that leaves it untouched still logs a nonzero code; *pstrError
// is set before the call so every false return carries this step's line.
bool CExportRun::Groups(std::string* pstrError) {
  Print("Exporting Groups from ORV server...\n");
  DWORD dwCount = 0, dwError = 1;
  std::string strJson;
  *pstrError = "Error: Failed to export Groups from the ORV server.\n";
  if (!GetGroupJsonFromORVServer(&dwCount, &strJson, &dwError)) {
    m_log.Write(TOOLLOG_ERROR, u"GetGroupJsonFromORVServer failed. Error(%d)", dwError);
    return false;
  }
  m_log.Write(TOOLLOG_PROGRESS, u"dwGrpCount:%d", dwCount);
  // Above 1000 groups the console only warns, and the export continues.
  if (dwCount > 1000)
    PrintError("Warning: No. of Groups are more than 1000 on ORV 7.4 sever.\n"
          "Maximum 1000 groups can be imported on ORV 8.3.\n"
          "For more information, please refer Migration Help on console.\n");
  // Checked here as well as in WriteJson so an empty tree also skips the success line.
  if (strJson.empty()) return true;
  if (!WriteJson("Group.dat", strJson)) return false;
  Print("Groups have been exported successfully.\n\n");
  return true;
}

bool CExportRun::Clients(std::string* pstrError) {
  Print("Exporting Clients from ORV server...\n");
  DWORD dwError = 1;
  std::string strJson;
  std::set<DWORD> unsupported;
  *pstrError = "Error: Failed to export Clients from the ORV server.\n";
  if (!GetClientJsonFromORVServer(&strJson, &dwError, &unsupported)) {
    m_log.Write(TOOLLOG_ERROR, u"GetClientJsonFromORVServer failed. Error(%d)", dwError);
    return false;
  }
  // An empty text means only the default client exists: no file is written and the step still
  // succeeds.
  if (strJson.empty()) {
    Print("Default client cannot be exported.\n\n");
  } else {
    if (!WriteJson("Client.dat", strJson)) return false;
    // The blank line is dropped when the unsupported list follows, because that list ends with its
    // own "\n".
    Print(unsupported.empty() ? "Clients have been exported successfully.\n\n"
                              : "Clients have been exported successfully.\n");
  }
  m_log.Write(TOOLLOG_PROGRESS, u"Unsupported os count: %d", static_cast<int>(unsupported.size()));
  if (unsupported.empty()) return true;
  // std::set yields each unsupported platform code once, in ascending order.
  for (DWORD dwCode : unsupported) PrintError(UnsupportedPlatformLine(dwCode));
  PrintError("\n");
  return true;
}

// Prints the "Exporting Policies" header once for the whole policy phase; Devices and the
// following steps print no line of their own until Policies.
bool CExportRun::Notifications(std::string* pstrError) {
  Print("Exporting Policies from ORV server...\n");
  DWORD dwError = 1;
  std::string strJson;
  *pstrError = "Error: Failed to export Admin notification settings from the ORV server.\n";
  if (!GetAdminNotifiSettingInJson(&strJson, &dwError)) {
    m_log.Write(TOOLLOG_ERROR, u"GetAdminNotifiSettingInJson failed. Error(%d)", dwError);
    return false;
  }
  if (!WriteJson("AdmNotifiSet.dat", strJson)) return false;
  m_log.Write(TOOLLOG_ERROR, u"Successfully export Admin notification settings from the ORV server.");
  return true;
}

bool CExportRun::Devices(std::string* pstrError) {
  DWORD dwError = 1;
  std::string strJson;
  *pstrError = kPoliciesFailed;
  if (!GetGlobalDeviceJsonFromORVServer(&strJson, &dwError)) {
    m_log.Write(TOOLLOG_ERROR, u"GetGlobalDeviceJsonFromORVServer failed. Error(%d)", dwError);
    return false;
  }
  m_log.Write(TOOLLOG_ERROR, u"strDevice.size(%d)", static_cast<int>(strJson.size()));
  return WriteJson("Device.dat", strJson);
}

bool CExportRun::Dictionaries(std::string* pstrError) {
  DWORD dwError = 1;
  std::string strJson;
  *pstrError = kPoliciesFailed;
  if (!GetDlpGlobalDictJsonFromORVServer(&dwError, &strJson)) {
    m_log.Write(TOOLLOG_ERROR, u"GetDlpGlobalDictJsonFromORVServer failed. Error(%d)", dwError);
    return false;
  }
  return WriteJson("Dlpdict.dat", strJson);
}

bool CExportRun::CustomApps(std::string* pstrError) {
  DWORD dwError = 1;
  std::string strJson;
  *pstrError = kPoliciesFailed;
  if (!GetGlobalCustAppJsonFromORVServer(&strJson, &dwError)) {
    m_log.Write(TOOLLOG_ERROR, u"GetGlobalCustAppJsonFromORVServer failed. Error(%d)", dwError);
    return false;
  }
  return WriteJson("Custapp.dat", strJson);
}

bool CExportRun::DlpCustomApps(std::string* pstrError) {
  DWORD dwError = 1;
  std::string strJson;
  *pstrError = kPoliciesFailed;
  if (!GetDlpCustAppJsonFromORVServer(&strJson, &dwError)) {
    m_log.Write(TOOLLOG_ERROR, u"GetDlpCustAppJsonFromORVServer failed. Error(%d)", dwError);
    return false;
  }
  return WriteJson("Dlpcustapp.dat", strJson);
}

// A missing Policy subfolder is created owner-only; an existing path passes stat and is used as it
// is.
bool CExportRun::Policies(std::string* pstrError) {
  const std::string folder = m_folder + "Policy/";
  struct stat st;
  if (stat(folder.c_str(), &st) != 0 && mkdir(folder.c_str(), S_IRWXU) != 0) {
    m_log.Write(TOOLLOG_PROGRESS, u"CreateDirectory failed for:%hs", folder.c_str());
    *pstrError = "Error: Failed to create policy folder path.\n";
    m_strCause = "Error: The folder " + folder + " could not be created.\n";
    return false;
  }
  Print("Please wait, exporting the policies may take some time.\n");
  DWORD dwError = 1;
  std::vector<std::u16string> vtFiles;
  const bool bOk = GetPolicyJsonFromORVServer(folder.c_str(), &dwError, &vtFiles);
  // The library's files are recorded before bOk is checked, so Written() also lists the policy
  // files of a failed run.
  for (const std::u16string& file : vtFiles) m_written.push_back("Policy/" + plat::ToUtf8(file));
  if (!bOk) {
    *pstrError = kPoliciesFailed;
    return false;
  }
  Print("All policies have been exported successfully.\n\n");
  return true;
}

// && stops at the first step that fails; the later steps never run, and *pstrError keeps the
// failed step's own line.
bool CExportRun::ExportAll(std::string* pstrError) {
  if (Groups(pstrError) && Clients(pstrError) && Notifications(pstrError) &&
      Devices(pstrError) && Dictionaries(pstrError) && CustomApps(pstrError) &&
      DlpCustomApps(pstrError) && Policies(pstrError))
    return true;
  // Under the step's own line: what failed, or else the database the step
  // was reading, and where the details are.
  *pstrError += m_strCause.empty() ? DatabaseFailureText() : m_strCause;
  return false;
}

// A failure here only warns and returns false to Finish; User.csv goes through WriteOwnerOnlyFile,
// unlike the .dat files, and an empty CSV writes no file.
bool CExportRun::Users() {
  DWORD dwError = 1;
  std::string strCsv;
  if (!GetUserDataFromORVServer(&dwError, &strCsv)) {
    m_log.Write(TOOLLOG_ERROR, u"GetUserDataFromORVServer failed. Error(%d)", dwError);
    PrintError("Warning: Failed to export the web-console users; User.csv is not part of the "
               "export.\n" + DatabaseFailureText());
    return false;
  }
  if (strCsv.empty()) return true;
  if (WriteOwnerOnlyFile(plat::ToU16(m_folder + "User.csv"), strCsv.data(), strCsv.size()) !=
      FileWriteResult::Written) {
    m_log.Write(TOOLLOG_ERROR, u"User.csv could not be written.");
    PrintError("Warning: Failed to write User.csv; it is not part of the export.\n");
    return false;
  }
  m_written.push_back("User.csv");
  return true;
}

// Only the files in m_written go into the archive; when it fails they stay in the folder.
bool CExportRun::Archive() {
  Print("Creating Export.zip...\n");
  if (!CompressExportedFiles(plat::ToU16(m_folder).c_str(), m_written)) {
    m_log.Write(TOOLLOG_PROGRESS, u"CompressExportedFiles failed...");
    PrintError("Warning: Export.zip could not be created; the exported files stay in the export "
               "folder.\n" + LogFilesText());
    return false;
  }
  Print("Exported data: " + m_folder + "Export.zip\n");
  Print("The archive holds the policies' passwords encrypted under the export key; keep it "
        "private.\n\n");
  return true;
}

bool CExportRun::Finish() {
  // Users runs first so that User.csv is in m_written before the archive is built, and its result
  // is held so that Archive still runs; for example, users failing and the archive succeeding
  // gives false.
  const bool bUsers = Users();
  return Archive() && bUsers;
}
