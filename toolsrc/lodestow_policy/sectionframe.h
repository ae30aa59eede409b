// The frame every section builder of the policy document shares: its log
// lines, the section object with "fpGUID", "fpPolicyVersion",
// "policyFeatureId" and "settings", and the catch of anything thrown while
// writing. A builder gives only its frame and the content of "settings":
//
//   const SECTION_FRAME kFrame = {u"GetEmailSettingInJson", "emailSettings", 2, ...};
//   return WriteSection(writer, kFrame, pEmailSetting != nullptr,
//                       [&](CJsonOut& out, CToolLog& log) { ...; return true; });
#ifndef LODESTOW_SECTIONFRAME_H
#define LODESTOW_SECTIONFRAME_H

#include <functional>

#include "lodestow_policy/jsonfields.h"
#include "lodestow_policy/toollog.h"

struct SECTION_FRAME {
  const WCHAR* pwszBuilder;   // the builder's name, which its log lines carry
  const char* pszKey;         // the section's key in the document
  int nFeatureId;             // "policyFeatureId"
  const WCHAR* pwszNullText;  // logged when a record is missing
  const WCHAR* pwszCreating;  // logged before the section is written...
  const WCHAR* pwszAfter;     // ...and after it
  DWORD dwCreatingLevel;      // the level of the "Creating" line
};

// Writes the settings through writeSettings, which may log through the
// builder's log and returns false to fail the section (having logged why).
typedef std::function<bool(CJsonOut& out, CToolLog& log)> SettingsWriter;

// Logs "Start"; without the records (bRecordsPresent false) logs the null
// text and gives false. Otherwise writes the key and the section object and
// gives true, or false when writeSettings fails or anything thrown while
// writing is caught ("Exception generated."); the writer is then left in
// the middle of the section and the document must be discarded.
bool WriteSection(JsonWriter& writer, const SECTION_FRAME& frame, bool bRecordsPresent,
                  const SettingsWriter& writeSettings);

#endif
