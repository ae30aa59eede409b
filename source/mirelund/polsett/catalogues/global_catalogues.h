// The exports that replace a global catalogue of "rizuvu.db" as a whole:
// the application-control catalogue (64), the web categories (65) and the
// device-control categories and device types (107).
//
// Each runs on a connection of its own in one "BEGIN IMMEDIATE
// TRANSACTION;": a failure rolls back and leaves the old catalogue whole,
// and no reader ever sees it half-built. Names are taken from the caller's
// wide fields up to their terminator, never past the field.
#ifndef MIRELUND_POLSETT_GLOBAL_CATALOGUES_H
#define MIRELUND_POLSETT_GLOBAL_CATALOGUES_H

#include <platform/win32.h>

#include <vector>

#include "polsett/sections/devctrl_records.h"
#include "polsett/catalogues/global_catalogue_records.h"

// Empties GlobalApplications, GlobalSubCategory and GlobalCategory and
// fills them from the three arrays (tables made when missing). A null
// array: FALSE with 1 (FALSE alone for a null pdwError); a database error:
// 1; a failed open or table creation keeps its code.
ORV_EXPORT bool WINAPI SetGlobalAppCtrlCategory(const GLOBAL_APPCTRL_CATEGORY* pCategories,
                                                DWORD dwCategoryCount,
                                                const GLOBAL_APPCTRL_SUBCATEGORY* pSubCategories,
                                                DWORD dwSubCategoryCount,
                                                const GLOBAL_APPCTRL_APPLICATION* pApplications,
                                                DWORD dwApplicationCount, DWORD* pdwError);

// Replaces GlobalWebCategory by the array; codes as above.
ORV_EXPORT bool WINAPI SetGlobalWebCategory(const GLOBAL_WEB_CATEGORY* pCategories,
                                            DWORD dwCount, DWORD* pdwError);

// Registers the device categories and their device types (ids and valid
// permissions; names stay a blank) with insert-or-replace, after making the
// device-control tables that are missing and resetting DcGlobalMisc. A
// device type 18 (Wi-Fi) clears the authorised access points of every
// policy. A null list: FALSE with 1; a database error: 1.
ORV_EXPORT bool WINAPI SetGlobalDevCategoryAndDevTypes(
    const std::vector<DC_DEVICE_CATEGORY>* pvtCategories, DWORD* pdwError);

#endif
