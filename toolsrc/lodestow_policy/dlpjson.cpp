// "dataLossPreventionSettings": the DLP switches, the selection state of
// every catalogue application, file type and confidential-data entry, and
// the selected dictionaries and white lists.
#include "lodestow_policy/dlplists.h"
#include "lodestow_policy/sections.h"
#include "lodestow_policy/sectionframe.h"

namespace {

// The frame for this section: the name its log lines carry, the key, and the messages for absent
// settings and for before and after writing.
const SECTION_FRAME kFrame = {u"GetDlpSettingInJson",
                              "dataLossPreventionSettings",
                              7,
                              u"NULL == pDLPSettings.",
                              u"Creating Json of Dlp Settings.",
                              u"After creating Json of Dlp Settings.",
                              TOOLLOG_PROGRESS};

// The status that marks an entry as chosen; white-list entries with any other status are left out.
const BYTE kSelected = 1;
const BYTE kPlatformWithPrefix = 3;
const DWORD kCustomFileTypes = 5;

// Flags are copied as stored; "fclsprmt" and "ocr" are always written as 0.
void WriteSwitches(CJsonOut& out, const DLP_SETTINGS& dlp) {
  out.BeginObject("msett");
  out.Number("dlp", dlp.EnableDLP);
  out.Number("dprtsc", dlp.DisablePrintScreen);
  out.Number("mrmdrv", dlp.MntrRemovableDrives);
  out.Number("mntwsr", dlp.MntrNetworkShare);
  out.Number("mcpbd", dlp.MntrClipboard);
  out.Number("mapp", dlp.MntrApplication);
  out.Number("mftp", dlp.MntrFileTypes);
  out.Number("mcfd", dlp.MntrConfData);
  out.Number("mdict", dlp.MntrDictionary);
  out.Number("dmww", dlp.MatchWholeWord);
  out.Number("dmc", dlp.MatchCase);
  out.Number("prmt", dlp.EnablePrompt);
  out.Number("edmn", dlp.EnableDomainWhiteList);
  out.Number("eappw", dlp.EnableAppWhiteList);
  out.Number("entwsr", dlp.EnableNetShareWhiteList);
  out.Number("mpact", dlp.MntrPrinter);
  out.Number("esos", dlp.EnableEmailScanOverSSL);
  out.Number("act", dlp.Action);
  out.Number("fclsprmt", 0);
  out.Number("ocr", 0);
  out.EndObject();
}

// Application ids of platform 3 that hold a "^" or "~" carry a one-character
// prefix the importer does not know.
std::string ApplicationIdText(BYTE byPlatform, const std::string& strId) {
  // Only the first character is dropped, wherever the marker sits. On platform 3, "^com.app"
  // becomes "com.app" and "a~b" becomes "~b". On any other platform, or with neither marker
  // present, the id is kept as it is.
  if (byPlatform == kPlatformWithPrefix && strId.find_first_of("^~") != std::string::npos)
    return strId.substr(1);
  return strId;
}

void WriteApplication(CJsonOut& out, const DLP_APPLICATION_STATUS& app) {
  out.BeginObject();
  // The application's identity goes in a nested "app" object, with its status "sts" beside it;
  // each id entry repeats the platform.
  out.BeginObject("app");
  out.Number("isnv", 0);
  out.Number("lapid", app.LocalAppId);
  out.Number("ptfm", app.Platform);
  out.BeginArray("apids");
  for (const std::string& strId : app.vtApplicationId) {
    out.BeginObject();
    out.Number("ptfm", app.Platform);
    out.Text("apid", ApplicationIdText(app.Platform, strId));
    out.EndObject();
  }
  out.EndArray();
  out.EndObject();
  out.Number("sts", app.status);
  out.EndObject();
}

// Each category is written as an "apcat" object with its id, followed by its "apps" list.
void WriteAppCategories(CJsonOut& out, const std::vector<DLP_APP_CATEGORY_STATUS>& vtCategories) {
  out.BeginArray("appct");
  for (const DLP_APP_CATEGORY_STATUS& category : vtCategories) {
    out.BeginObject();
    out.BeginObject("apcat");
    out.Number("isnv", 0);
    out.Number("ctid", category.CategoryId);
    out.EndObject();
    out.BeginArray("apps");
    // Every application is written with its status, whether it is selected or not.
    for (const DLP_APPLICATION_STATUS& app : category.vtApplications) WriteApplication(out, app);
    out.EndArray();
    out.EndObject();
  }
  out.EndArray();
}

// The custom file types (category 5) are known to the importer by name.
void WriteFileType(CJsonOut& out, DWORD dwCategoryId, const DLP_FILE_TYPE_STATUS& type) {
  out.BeginObject();
  out.BeginObject("ftyp");
  out.Number("isnv", 0);
  // A custom type carries "ftid" 0 and is identified by "ftpn"; a type of any other category is
  // identified by its id alone.
  if (dwCategoryId == kCustomFileTypes) {
    out.Number("ftid", 0);
    out.Text("ftpn", type.FileTypeName);
  } else {
    out.Number("ftid", type.FileTypeId);
  }
  out.TextArray("mtp", type.vtMimeTypes);
  out.EndObject();
  out.Number("sts", type.status);
  out.EndObject();
}

void WriteFileTypeCategories(CJsonOut& out, const std::vector<DLP_CATEGORY_STATUS>& vtCategories) {
  out.BeginArray("ftpct");
  for (const DLP_CATEGORY_STATUS& category : vtCategories) {
    out.BeginObject();
    out.BeginObject("ftcat");
    out.Number("isnv", 0);
    out.Number("ctid", category.Id);
    out.EndObject();
    out.BeginArray("ftyps");
    for (const DLP_FILE_TYPE_STATUS& type : category.vtFileTypes)
      WriteFileType(out, category.Id, type);
    out.EndArray();
    out.EndObject();
  }
  out.EndArray();
}

void WriteDomains(CJsonOut& out, const DLP_SETTINGS& dlp) {
  out.BeginArray("dmns");
  // When the domain white list is off, "dmns" is still written, as an empty array. The same holds
  // for the network-share and application lists below.
  if (dlp.EnableDomainWhiteList == 1) {
    for (const DLP_DOMAIN_WHITELIST_STATUS& domain : dlp.vtDomainWhiteList)
      if (domain.status == kSelected) out.TextElement(domain.domain_name);
  }
  out.EndArray();
}

void WriteNetShares(CJsonOut& out, const DLP_SETTINGS& dlp) {
  out.BeginArray("ntwksr");
  if (dlp.EnableNetShareWhiteList == 1) {
    for (const DLP_NETSHARE_WHITELIST_STATUS& share : dlp.vtNetShareWhiteList) {
      if (share.status != kSelected) continue;
      out.BeginObject();
      out.Text("path", share.folder_path);
      out.Number("sbfldr", share.subfolder_flag);
      out.EndObject();
    }
  }
  out.EndArray();
}

// An entry without an application id is written with "apid" "".
void WriteAppWhiteList(CJsonOut& out, const DLP_SETTINGS& dlp) {
  out.BeginArray("appw");
  if (dlp.EnableAppWhiteList == 1) {
    for (const DLP_APP_WHITELIST_STATUS& app : dlp.vtAppWhiteList) {
      if (app.status != kSelected) continue;
      out.BeginObject();
      // Only the first of an entry's application ids is written.
      out.Text("apid", app.vtApplicationId.empty() ? std::string() : app.vtApplicationId.front());
      out.Text("apnm", app.ApplicationName);
      out.Text("app", app.Application);
      out.EndObject();
    }
  }
  out.EndArray();
}

// The order of these calls fixes the key order of the section object.
void WriteSettings(CJsonOut& out, CToolLog& log, const DLP_SETTINGS& dlp) {
  WriteSwitches(out, dlp);
  WriteAppCategories(out, dlp.vtAppCategories);
  WriteFileTypeCategories(out, dlp.vtFileTypeCategories);
  // This section writes confidential-data countries without built-in rules.
  WriteCDataCategories(out, log, "cfct", dlp.vtCDataCategories, false);
  // Dictionaries are listed only when dictionary monitoring is exactly 1; otherwise "dict" is an
  // empty array.
  WriteDictionaries(out, "dict", dlp.vtDictionaries, dlp.MntrDictionary == 1);
  WriteDomains(out, dlp);
  WriteNetShares(out, dlp);
  WriteAppWhiteList(out, dlp);
}

}  // namespace

bool GetDlpSettingInJson(const DLP_SETTINGS* pDLPSettings, JsonWriter& writer) {
  // The body always returns true, so a false result comes from WriteSection, which is told only
  // whether the settings exist.
  return WriteSection(writer, kFrame, pDLPSettings != nullptr, [&](CJsonOut& out, CToolLog& log) {
    WriteSettings(out, log, *pDLPSettings);
    return true;
  });
}
