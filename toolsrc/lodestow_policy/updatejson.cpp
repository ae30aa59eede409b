// "updateSettings": when and how often endpoints update. The update mode
// and the update managers are not carried over: the importing release sets
// its own ("mod" 1, "ums" empty).
#include "lodestow_policy/sections.h"
#include "lodestow_policy/sectionframe.h"

namespace {

const SECTION_FRAME kFrame = {u"GetUpdateSettingInJson",
                              "updateSettings",
                              8,
                              u"NULL == pUpdateSetting.",
                              u"Creating Json of Update Settings.",
                              u"After creating Json of Update Settings.",
                              TOOLLOG_ERROR};

}  // namespace

bool GetUpdateSettingInJson(JsonWriter& writer, const UPDATE_SETTINGS* pUpdateSetting) {
  return WriteSection(writer, kFrame, pUpdateSetting != nullptr, [&](CJsonOut& out, CToolLog&) {
    out.Number("updt", pUpdateSetting->AutomaticUpdate);
    out.Number("ntfy", pUpdateSetting->UpdateNotifyWindow);
    out.Number("freq", pUpdateSetting->UpdateFrequency);
    out.Number("hh", pUpdateSetting->UpdateStartTimeHr);
    out.Number("mm", pUpdateSetting->UpdateStartTimeMin);
    out.Number("rep", pUpdateSetting->UpdateRepeatHr);
    out.Number("mod", 1);
    out.EmptyArray("ums");
    return true;
  });
}
