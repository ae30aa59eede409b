// "miscellaneousSettings": client protection (its password enciphered),
// news, safe mode, backup and browsing options, and the fixed SNMP and
// backup defaults the importing release expects.
#include "lodestow_policy/passwordfield.h"
#include "lodestow_policy/sections.h"
#include "lodestow_policy/sectionframe.h"

namespace {

// Frame handed to WriteSection: the log name, the "miscellaneousSettings" key, the null-record
// message and the log lines.
const SECTION_FRAME kFrame = {u"GetGeneralSettingInJson",
                              "miscellaneousSettings",
                              10,
                              u"NULL == pGeneralSetting.",
                              u"Creating Json of General Settings.",
                              u"After creating Json of General Settings.",
                              TOOLLOG_ERROR};

// One backup file-type label with its extension list.
struct BackupFileTypes {
  const char* pszType;
  std::vector<std::string> vtExtensions;
};

// Fixed defaults, written the same way for every policy; nothing here comes from the record.
const BackupFileTypes kBackupDefaults[] = {
    {"FT1", {"txt"}},
    {"FT2", {"eml"}},
    {"FT3", {"doc", "docx", "xls", "xlsx", "ppt", "pptx", "pdf", "wps", "wpt", "rtf", "et",
             "docm", "xlsm", "pptm", "ett", "dpt", "dps", "ods", "odp", "odg", "odt"}},
    {"FT4", {"tcp", "900", "tsf", "001", "247", "500", "989", "tsm"}},
};

// A constant SNMP object: an empty address and one module (id 1) with one event (id 1, "ntt" 0).
void WriteSnmp(CJsonOut& out) {
  out.BeginObject("snmp");
  out.Text("ipaddr", "");
  out.BeginArray("mdls");
  out.BeginObject();
  out.Number("mid", 1);
  out.BeginArray("evts");
  out.BeginObject();
  out.Number("evtid", 1);
  out.Number("ntt", 0);
  out.EndObject();
  out.EndArray();
  out.EndObject();
  out.EndArray();
  out.EndObject();
}

// Backup location type 0, empty paths and credentials, the default type list from kBackupDefaults,
// and empty custom and exclusion lists.
void WriteBackup(CJsonOut& out) {
  out.BeginObject("bkupsett");
  out.Number("bkploctyp", 0);
  out.Text("newpth", "");
  out.Text("nwkpth", "");
  out.Text("bkpunm", "");
  out.Text("bkppwd", "");
  out.BeginArray("bkpdeflst");
  for (const BackupFileTypes& types : kBackupDefaults) {
    out.BeginObject();
    out.Text("typ", types.pszType);
    out.TextArray("ext", types.vtExtensions);
    out.EndObject();
  }
  out.EndArray();
  out.EmptyArray("bkpcustlst");
  out.EmptyArray("bkpcustexcl");
  out.EndObject();
}

// Returns false only when the password field cannot be written, and the fields before it are
// already out by then; the password is read as at most 20 characters.
bool WriteSettings(CJsonOut& out, CToolLog& log, const GENERAL_SETTINGS& general) {
  out.Number("pwdprt", general.PasswordProtForClient);
  if (!WritePasswordField(out, log, "pwd", general.Password, 20)) return false;
  out.Number("slfprt", general.SelfProtection);
  out.Number("nwsalt", general.NewsAlert);
  out.Number("sfmd", general.SafeModeProtection);
  out.Number("bkp", general.ARWBkup);
  WriteSnmp(out);
  WriteBackup(out);
  out.Number("safebnk", general.SafeBanking);
  out.Number("secbrws", general.SecureBrowse);
  out.Number("vdbval", general.ChangeTrayIconColorAfter);
  return true;
}

}  // namespace

// The lambda passes on WriteSettings' result, so a failed password field fails the whole section.
bool GetGeneralSettingInJson(const GENERAL_SETTINGS* pGeneralSetting, JsonWriter& writer) {
  return WriteSection(writer, kFrame, pGeneralSetting != nullptr,
                      [&](CJsonOut& out, CToolLog& log) {
                        return WriteSettings(out, log, *pGeneralSetting);
                      });
}
