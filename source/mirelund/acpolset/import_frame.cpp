#include "acpolset/import_frame.h"

#include <cstring>
#include <vector>

#include "acpolset/policy_import.h"
#include "polimport/polimport.h"
#include "orvaltum/orvaltum.h"
#include "polsett/catalogues/catalogues.h"
#include "polsett/devices/devices.h"
#include "polsett/exports/exports.h"
#include "polsett/polsett.h"

namespace acpolset {

namespace {

constexpr char kDetach[] = "detach database ImportedDB;";

}  // namespace

ImportFrame::ImportFrame(const mirelund_log::Site& site, DWORD* pdwError, ImportWait& wait)
    : m_call(site, &m_file, pdwError), m_wait(wait) {}

ImportFrame::~ImportFrame() { Close(); }

bool ImportFrame::Open(const WCHAR* pcwszFile, const ImportRules& rules) {
  if (_waccess(pcwszFile, rules.nAccessMode) != 0) {
    m_call.LogWide(DBLOG_ERROR, "DB file does not exist: %S", pcwszFile);
    m_call.SetError(ERR_MIRELUND_INVALID_PARAM);
    return false;
  }
  if (!m_rizuvu.Open(DB_TYPE_RIZUVU, ErrorCode())) {
    m_call.Log(DBLOG_ERROR, "OpenDatabase failed.");
    return false;
  }
  if (!CheckFile(pcwszFile, rules) || !Attach()) return false;
  m_pTransaction = std::make_unique<dbscope::CSqliteTransaction>(&Rizuvu());
  // What an import killed at the start of its commit left: no other
  // commit of "rizuvu.db" can be under way now.
  Rizuvu().removeStaleSuperJournals();
  return CheckJournalMode();
}

bool ImportFrame::CheckFile(const WCHAR* pcwszFile, const ImportRules& rules) {
  if (!polsett::ImportPathUtf8(m_call, pcwszFile, m_strFile)) return false;
  polsett::ImportCheckRules checks;
  checks.dwExportType = rules.dwExportType;
  checks.eVersions = polsett::VersionRules::Settings;
  checks.bMarkerByTableExists = true;
  checks.bTestVersionColumn = rules.bTestVersionColumn;
  checks.pszNewerRefused = rules.pszNewerRefused;
  polsett::ImportVersions versions;
  if (!polsett::CheckImportFile(m_call, m_strFile, checks, versions)) return false;
  if (versions.bFileOlder) {
    if (rules.pszOlderLine != nullptr) m_call.Log(DBLOG_WARN, "%s", rules.pszOlderLine);
    if (rules.eOlder == OlderFile::Refuse) {
      m_call.Log(DBLOG_ERROR, "ORV version check:: file is not from latest ORV. so returning...");
      m_call.SetError(ERR_MIRELUND_INVALID_PARAM);
      return false;
    }
    if (rules.eOlder == OlderFile::Convert && !ConvertOnCopies(versions.strFile))
      return false;
  }
  FillRecord(versions.strFile, versions.bPasswordsPlain);
  return true;
}

void ImportFrame::FillRecord(const std::string& strVersion, bool bPasswordsPlain) {
  if (!GetSetImportPolicyMySQLData(&m_record, ErrorCode(), &m_file))
    m_call.Log(DBLOG_ERROR, "GetSetImportPolicyMySQLData failed Error(%lu)",
               static_cast<unsigned long>(*ErrorCode()));
  m_record.bPasswordsEncrypted = bPasswordsPlain ? 0 : 1;
  std::strncpy(m_record.szORVImportVersion, strVersion.c_str(),
               sizeof(m_record.szORVImportVersion) - 1);
}

bool ImportFrame::CheckCatalogues(const ImportRules& rules) {
  // The DLP lists merge as whole texts: a text past the field the DLP list
  // import reads it into (and refuses it past) would be stored all the
  // same, an id or flag past its width cut. The custom applications' and
  // the devices' readers would cut a value past its field, and a device id
  // cut to 16 bits would be another device, a device exception's policy id
  // another policy.
  DWORD dwTableError = 0;
  const bool bOlderDevices = rules.bOlderDeviceTable &&
                             IsTableExists(&m_file, &dwTableError, "DcGlobalDevices") < 0;
  for (polimport::FileTables eTables :
       {polimport::FileTables::DlpLists, polimport::FileTables::CustomApps,
        bOlderDevices ? polimport::FileTables::OlderDevices : polimport::FileTables::Devices})
    if (!polimport::CheckFileFields(Rizuvu(), kImportedSchema, eTables, ErrorCode()))
      return false;
  return true;
}

bool ImportFrame::MergeCatalogues(const ImportRules& rules) {
  // Checked before any merge writes.
  if (!CheckCatalogues(rules)) return false;
  // Policies except devices by catalogue id: a merge that failed would
  // leave the imported ids naming other devices.
  if (!MergeDevices(rules)) return false;
  // The policies' selections follow the merged applications' ids: a merge
  // that failed would leave them naming other applications.
  if (!MergeCustomApplications(rules)) return false;
  if (!ImportDlpGlobalSettingsFromDB(ErrorCode(), &m_file, &Rizuvu(), kImportedSchema)) {
    m_call.Log(DBLOG_ERROR, "ImportDlpGlobalSettingsFromDB Failed, Error: %lu",
               static_cast<unsigned long>(*ErrorCode()));
    return false;
  }
  return true;
}

bool ImportFrame::MergeDevices(const ImportRules& rules) {
  std::vector<DC_GLOBAL_DEVICE_INFO> vtDevices;
  DWORD dwTableError = 0;
  if (IsTableExists(&m_file, &dwTableError, "DcGlobalDevices") < 0) {
    if (!rules.bOlderDeviceTable) {
      m_call.Log(DBLOG_WARN, "TABLE_NAME_DC_GLOBAL_DEVICES not exist. so no device to merge.");
      return true;
    }
    m_call.Log(DBLOG_INFO,
               "TABLE_NAME_DC_GLOBAL_DEVICES not exist. so checking for "
               "TABLE_NAME_DEVCTRL_DEVINFO table.");
    if (IsTableExists(&m_file, &dwTableError, "DevCtrlDevInfo") <= 0) return true;
    if (!GetGlobalDevInfoFrmLwrVersionOfORV(vtDevices, ErrorCode(), m_file))
      return FailMerge(rules, "GetGlobalDevInfoFrmLwrVersionOfORV");
    if (!vtDevices.empty() && !AddDevInfoFrmLwrVersionOfORV(Rizuvu(), vtDevices, ErrorCode()))
      return FailMerge(rules, "AddDevInfoFrmLwrVersionOfORV");
    return true;
  }
  if (!GetGlobalDeviceInfoEx(m_file, vtDevices, ErrorCode()))
    return FailMerge(rules, "GetGlobalDeviceInfoEx");
  if (vtDevices.empty()) return true;
  if (!AddDeviceInfoEx(Rizuvu(), vtDevices, ErrorCode()))
    return FailMerge(rules, "AddDeviceInfoEx");
  if (!ChangeDeviceInfoEx(ErrorCode(), Rizuvu(), kImportedSchema, vtDevices))
    return FailMerge(rules, "ChangeDeviceInfoEx");
  return true;
}

bool ImportFrame::MergeCustomApplications(const ImportRules& rules) {
  DWORD dwTableError = 0;
  if (IsTableExists(&m_file, &dwTableError, "AppCtrlCustomApps") < 0) {
    m_call.Log(DBLOG_WARN, "AppCtrlCustomApps not exist. so no custom application to merge.");
    return true;
  }
  std::vector<CUSTOMIZED_APPLICATION> vtApps;
  if (!GetGlobalCustomAppCtrlData(&m_file, &vtApps, ErrorCode()))
    return FailMerge(rules, "GetGlobalCustomAppCtrlData");
  if (!AddCustomApplicationEx(&Rizuvu(), &vtApps, kImportedSchema, ErrorCode()))
    return FailMerge(rules, "AddCustomApplicationEx");
  return true;
}

bool ImportFrame::FailMerge(const ImportRules& rules, const char* pszFunction) {
  m_call.Log(rules.dwCatalogueLevel, "%s failed Error(%lu)", pszFunction,
             static_cast<unsigned long>(*ErrorCode()));
  if (*ErrorCode() == ERR_MIRELUND_SUCCESS) m_call.SetError(ERR_MIRELUND_INVALID_PARAM);
  return false;
}

void ImportFrame::Commit() {
  m_pTransaction->Commit();
  m_pTransaction.reset();
  Rizuvu().runStatement(kDetach);
  m_bAttached = false;
  m_rizuvu.Close();
  try {
    m_file.close();
  } catch (const CppSQLite3Exception& e) {
    // The import is committed; a file that will not close changes nothing.
    m_call.Log(DBLOG_ERROR, "CppSQLite3Exception (ImpDB.close):: %s", e.message());
  }
}

void ImportFrame::Close() noexcept {
  m_pTransaction.reset();
  if (m_bAttached) {
    try {
      Rizuvu().runStatement(kDetach);
    } catch (...) {
      // Closing the connection detaches the file all the same.
    }
    m_bAttached = false;
  }
  m_rizuvu.Close();
  polsett::CloseExportFile(m_file);
}

}  // namespace acpolset
