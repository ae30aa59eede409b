// Section 8: application control, the policy's access status for every
// category, sub-category and application of the global catalogue.
#ifndef MIRELUND_POLSETT_APPCTRL_RECORDS_H
#define MIRELUND_POLSETT_APPCTRL_RECORDS_H

#include <platform/win32.h>

#include <vector>

#include "polsett/frame/layout.h"

#pragma pack(push, 1)

// An application: 0 authorised, 1 unauthorised.
struct APPCTRL_APPLICATION_STATUS {
  DWORD dwId = 0;
  WCHAR wszName[50] = {};
  BYTE AccessStatus = 0;
};

#pragma pack(pop)

// A sub-category and its applications (sub-category 1 holds the custom ones).
struct APPCTRL_SUBCATEGORY_STATUS {
  DWORD dwId = 0;
  WCHAR wszName[50] = {};
  BYTE AccessStatus = 0;
  std::vector<APPCTRL_APPLICATION_STATUS> vtApplications;
};

// A category and its sub-categories; a status other than 0 and 1 means the
// policy decides below the category.
struct APPCTRL_CATEGORY_STATUS {
  DWORD dwId = 0;
  WCHAR wszName[50] = {};
  BYTE AccessStatus = 0;
  std::vector<APPCTRL_SUBCATEGORY_STATUS> vtSubCategories;
};

// Main table AppCtrlSettings.
struct APPLICATION_CONTROL_SETTINGS {
  BYTE BlockUnauthApps = 0;
  BYTE NotifyUser = 0;
  std::vector<APPCTRL_CATEGORY_STATUS> vtCategories;
};

static_assert(sizeof(APPCTRL_APPLICATION_STATUS) == 105, "APPCTRL_APPLICATION_STATUS");
static_assert(polsett::FieldBytes(sizeof(APPCTRL_CATEGORY_STATUS::dwId),
                                  sizeof(APPCTRL_CATEGORY_STATUS::wszName),
                                  sizeof(APPCTRL_CATEGORY_STATUS::AccessStatus)) == 105,
              "APPCTRL_CATEGORY_STATUS fixed part");

#endif
