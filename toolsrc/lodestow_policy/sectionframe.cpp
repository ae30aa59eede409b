/*
 * Wraps a builder's settings in the shared section object: WriteSection checks the records and
 * logs around a write done inside a catch-all, and WriteSectionObject writes the fixed fields
 * around "settings".
 */
#include "lodestow_policy/sectionframe.h"

namespace {

bool WriteSectionObject(CJsonOut& out, CToolLog& log, const SECTION_FRAME& frame,
                        const SettingsWriter& writeSettings) {
  out.BeginObject(frame.pszKey);
  // "fpGUID" is always empty and the version is always "1.2".
  out.Text("fpGUID", "");
  out.Text("fpPolicyVersion", "1.2");
  out.Number("policyFeatureId", frame.nFeatureId);
  out.BeginObject("settings");
  // A failing writer returns here with "settings" and the section object still open.
  if (!writeSettings(out, log)) return false;
  out.EndObject();
  out.EndObject();
  return true;
}

}  // namespace

bool WriteSection(JsonWriter& writer, const SECTION_FRAME& frame, bool bRecordsPresent,
                  const SettingsWriter& writeSettings) {
  CToolLog log(frame.pwszBuilder);
  log.Write(TOOLLOG_PROGRESS, u"Start");
  if (!bRecordsPresent) {
    log.Write(TOOLLOG_ERROR, u"%s", frame.pwszNullText);
    return false;
  }
  try {
    log.Write(frame.dwCreatingLevel, u"%s", frame.pwszCreating);
    // Built inside the try, so anything its construction throws is caught too.
    CJsonOut out(writer);
    if (!WriteSectionObject(out, log, frame, writeSettings)) return false;
    log.Write(TOOLLOG_PROGRESS, u"%s", frame.pwszAfter);
    log.Write(TOOLLOG_PROGRESS, u"Exit.");
    return true;
  } catch (...) {
    log.Write(TOOLLOG_ERROR, u"Exception generated.");
    return false;
  }
}
