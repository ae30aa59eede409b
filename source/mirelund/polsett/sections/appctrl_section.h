// Section 8, application control: the policy's access status for the
// categories, sub-categories and applications of the global catalogue
// (GlobalCategory, GlobalSubCategory, GlobalApplications) and for the
// custom applications (AppCtrlCustomApps), which every category shows as
// its sub-category 1. Statuses the policy has not stored read as 0; the
// writers update or add statuses and never delete one.
#ifndef MIRELUND_POLSETT_APPCTRL_SECTION_H
#define MIRELUND_POLSETT_APPCTRL_SECTION_H

#include <platform/win32.h>

#include "polsett/sections/appctrl_records.h"
#include "wrappers/CppSQLite3.h"

// The switches and every catalogue category (by name, category 1 last)
// with the policy's status; the categories' trees stay empty. Without
// GlobalCategory the list is empty.
BOOL GetAppCtrlSetting(APPLICATION_CONTROL_SETTINGS* pSettings, WORD wPolicyId, DWORD* pdwError);

// One category as a tree: its catalogue sub-categories by name with their
// applications, then, when the category has custom applications, the
// sub-category 1 holding them (named by string 140 of "dorwin.dll", or
// "User Added Applications"). Makes AppCtrlSubCategory and AppCtrlApps
// when they are missing.
BOOL GetAppCtrlCategorySettings(APPCTRL_CATEGORY_STATUS* pCategory, WORD wPolicyId,
                                DWORD dwCategoryId, DWORD* pdwError);

// The switches, then each category's status and tree, inside the caller's
// transaction (the caller has made AppCtrlSettings).
BOOL SetAppCtrlSetting(CppSQLite3DB* pDB, const APPLICATION_CONTROL_SETTINGS* pSettings,
                       WORD wPolicyId, DWORD* pdwError);

// The statuses of one category's sub-categories and applications (not the
// category's own), inside the caller's transaction.
BOOL SetAppCtrlCategorySettings(CppSQLite3DB* pDB, const APPCTRL_CATEGORY_STATUS* pCategory,
                                WORD wPolicyId, DWORD dwCategoryId, DWORD* pdwError);

#endif
