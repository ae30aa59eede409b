// What the custom-application functions share: their column tables, the
// statements that add an application and a signature, and the creation of
// the two catalogue tables.
#ifndef MIRELUND_POLSETT_CUSTOMAPP_COLUMNS_H
#define MIRELUND_POLSETT_CUSTOMAPP_COLUMNS_H

#include <platform/win32.h>

#include "polsett/frame/columns.h"
#include "polsett/catalogues/customapp_records.h"
#include "polsett/frame/section_call.h"

namespace polsett {

// CUSTOMIZED_APPLICATION as the catalogue read fills it: ApplicationId,
// SubCategoryId, CategoryId, ApplicationName (NULL logged and left empty).
FieldTable CustomAppIdColumns();
// AppType and ProcessName, which an older catalogue lacks.
FieldTable CustomAppProcessColumns();
// SubCategoryId, CategoryId, ApplicationName, ApplicationPath, Description,
// Submit, ProcessName, AppType: the values of kInsertCustomApp.
FieldTable CustomAppInsertColumns();
// SubCategoryId, CategoryId, ApplicationName, ProcessName: the values of
// the catalogue writer's update.
FieldTable CustomAppUpdateColumns();
// Signature and Version, stored whole; a stored value longer than its
// field fails the read (the reader's code 9) instead of being cut.
FieldTable CustomAppSignatureColumns();
// CUSTOM_APP_ENTRY: ApplicationId, SubCategoryId, CategoryId,
// ApplicationName, ProcessName, AppType (NULL texts empty), the order of
// the "still matches its row" conditions of the entry exports.
FieldTable CustomAppEntryColumns();

// The database assigns the new ApplicationId.
extern const char kInsertCustomApp[];
extern const char kInsertCustomAppSignature[];

// Makes AppCtrlCustomApps and AppCtrlCustomAppsSignature when the first is
// missing; false (logged, the creator's code) when either cannot be made.
bool EnsureCustomAppTables(SectionCall& call);

// Stores one signature of the application.
void InsertCustomAppSignature(SectionCall& call, DWORD dwApplicationId,
                              const CUSTOM_APP_SIGNATURE& signature);

// The ApplicationId of the first application named like app (exact
// comparison of the stored form), or false when there is none. With
// bLogStatement the select is logged (level 1) before it runs.
bool FindCustomAppByName(SectionCall& call, const CUSTOMIZED_APPLICATION& app,
                         bool bLogStatement, DWORD* pdwApplicationId);

}  // namespace polsett

#endif
