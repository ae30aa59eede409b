// "applicationControlSettings": the categories the policy restricts and,
// below a category it decides in parts, its sub-categories and applications.
#include "lodestow_policy/sections.h"
#include "lodestow_policy/sectionframe.h"

namespace {

// Given to WriteSection along with the null test of the argument: the section's key, the line
// logged when the settings are missing and the two progress lines around the writing.
const SECTION_FRAME kFrame = {u"GetAppControlSettingInJson",
                              "applicationControlSettings",
                              13,
                              u"NULL == pAppCtrlSetting.",
                              u"Creating Json of Application control Settings.",
                              u"After creating Json of Application Control Settings.",
                              TOOLLOG_ERROR};

// AccessStatus: 0 authorised (not written), 1 unauthorised, 2 decided below.
const BYTE kAuthorized = 0;
const BYTE kUnauthorized = 1;
const BYTE kCustom = 2;

// Writes an "apps" array of a custom sub-category, leaving out authorised applications: statuses
// 0, 1, 2 give two entries, with "sts" 1 and 2.
void WriteApplications(CJsonOut& out, const std::vector<APPCTRL_APPLICATION_STATUS>& vtApps) {
  out.BeginArray("apps");
  for (const APPCTRL_APPLICATION_STATUS& app : vtApps) {
    if (app.AccessStatus == kAuthorized) continue;
    out.BeginObject();
    out.Number("appid", app.dwId);
    out.Wide("nm", app.wszName, 50);
    out.Number("sts", app.AccessStatus);
    out.EndObject();
  }
  out.EndArray();
}

// Only unauthorised and custom sub-categories are written.
void WriteSubCategory(CJsonOut& out, const APPCTRL_SUBCATEGORY_STATUS& sub) {
  // Any other status, authorised included, writes nothing at all, not even an empty object, so
  // "sbct" can be an empty array.
  if (sub.AccessStatus != kUnauthorized && sub.AccessStatus != kCustom) return;
  out.BeginObject();
  // Each sub-category carries "cid" 0, not the id of its parent category.
  out.Number("cid", 0);
  out.Number("sbctid", sub.dwId);
  out.Wide("nm", sub.wszName, 50);
  out.Number("sts", sub.AccessStatus);
  // Only a custom sub-category lists its applications, so an unauthorised one is blocked as a
  // whole.
  if (sub.AccessStatus == kCustom) WriteApplications(out, sub.vtApplications);
  out.EndObject();
}

void WriteCategory(CJsonOut& out, const APPCTRL_CATEGORY_STATUS& category) {
  out.BeginObject();
  out.Number("cid", category.dwId);
  out.Number("sts", category.AccessStatus);
  // An unauthorised category is blocked whole and gets no "sbct". Any other status that reaches
  // here (the caller drops authorised ones) lists its sub-categories, so a category with status 2
  // writes an "sbct" array.
  if (category.AccessStatus != kUnauthorized) {
    out.BeginArray("sbct");
    for (const APPCTRL_SUBCATEGORY_STATUS& sub : category.vtSubCategories)
      WriteSubCategory(out, sub);
    out.EndArray();
  }
  out.EndObject();
}

void WriteSettings(CJsonOut& out, const APPLICATION_CONTROL_SETTINGS& appCtrl) {
  // The two switches come first, then "cat" with only the categories that are not authorised.
  out.Number("prot", appCtrl.BlockUnauthApps);
  out.Number("ntusr", appCtrl.NotifyUser);
  out.BeginArray("cat");
  for (const APPCTRL_CATEGORY_STATUS& category : appCtrl.vtCategories)
    if (category.AccessStatus != kAuthorized) WriteCategory(out, category);
  out.EndArray();
}

}  // namespace

bool GetAppControlSettingInJson(const APPLICATION_CONTROL_SETTINGS* pAppCtrlSetting,
                                JsonWriter& writer) {
  // The lambda dereferences pAppCtrlSetting, so it may only run when the non-null test passed.
  return WriteSection(writer, kFrame, pAppCtrlSetting != nullptr, [&](CJsonOut& out, CToolLog&) {
    WriteSettings(out, *pAppCtrlSetting);
    return true;
  });
}
