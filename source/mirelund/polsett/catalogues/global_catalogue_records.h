// The caller records of the global catalogue exports: the application-control
// catalogue (categories, sub-categories, applications) and the web categories.
// Each export reads only the fields it stores.
#ifndef MIRELUND_POLSETT_GLOBAL_CATALOGUE_RECORDS_H
#define MIRELUND_POLSETT_GLOBAL_CATALOGUE_RECORDS_H

#include <platform/win32.h>

#pragma pack(push, 1)

struct GLOBAL_APPCTRL_CATEGORY {
  DWORD CategoryId = 0;
  WCHAR CategoryName[50] = {};
  BYTE Reserved[9] = {};  // not read by the catalogue export
};

struct GLOBAL_APPCTRL_SUBCATEGORY {
  DWORD CategoryId = 0;
  DWORD SubCategoryId = 0;
  WCHAR SubCategoryName[50] = {};
  BYTE Reserved[9] = {};
};

struct GLOBAL_APPCTRL_APPLICATION {
  DWORD CategoryId = 0;
  DWORD SubCategoryId = 0;
  DWORD ApplicationId = 0;
  WCHAR ApplicationName[50] = {};
  BYTE Reserved[9] = {};
};

struct GLOBAL_WEB_CATEGORY {
  WORD CategoryId = 0;
  WCHAR CategoryName[100] = {};
  WCHAR Description[200] = {};
  BYTE DefaultStatus = 0;
};

#pragma pack(pop)

static_assert(sizeof(GLOBAL_APPCTRL_CATEGORY) == 113, "GLOBAL_APPCTRL_CATEGORY");
static_assert(sizeof(GLOBAL_APPCTRL_SUBCATEGORY) == 117, "GLOBAL_APPCTRL_SUBCATEGORY");
static_assert(sizeof(GLOBAL_APPCTRL_APPLICATION) == 121, "GLOBAL_APPCTRL_APPLICATION");
static_assert(sizeof(GLOBAL_WEB_CATEGORY) == 603, "GLOBAL_WEB_CATEGORY");

#endif
