// The custom applications of application control (AppCtrlCustomApps and
// AppCtrlCustomAppsSignature), a global catalogue.
#ifndef MIRELUND_POLSETT_CUSTOMAPP_RECORDS_H
#define MIRELUND_POLSETT_CUSTOMAPP_RECORDS_H

#include <platform/win32.h>

#include <vector>

#include "polsett/frame/layout.h"

#pragma pack(push, 1)

// One signature of a custom application. Both fields are filled by the
// endpoint side; the library stores and returns the bytes unchanged.
struct CUSTOM_APP_SIGNATURE {
  BYTE Signature[49] = {};
  BYTE Version[260] = {};
};

// A custom application as the management server's catalogue exports hand it
// over: no path, description, submit flag or signatures.
struct CUSTOM_APP_ENTRY {
  DWORD ApplicationId = 0;
  DWORD SubCategoryId = 0;
  DWORD CategoryId = 0;
  DWORD dwAppType = 1;              // column AppType
  WCHAR ApplicationName[50] = {};   // blob columns, as in CUSTOMIZED_APPLICATION
  WCHAR wszProcessName[1024] = {};  // column ProcessName
};

#pragma pack(pop)

struct CUSTOMIZED_APPLICATION {
  DWORD ApplicationId = 0;
  DWORD SubCategoryId = 0;
  DWORD CategoryId = 0;
  BYTE Submit = 0;
  DWORD dwAppType = 1;             // column AppType
  WCHAR ApplicationName[50] = {};  // the wide texts are blob columns
  WCHAR wszProcessName[1024] = {}; // column ProcessName
  WCHAR ApplicationPath[260] = {};
  WCHAR Description[1025] = {};
  std::vector<CUSTOM_APP_SIGNATURE> vtSignatures;  // rows with this ApplicationId
};

static_assert(sizeof(CUSTOM_APP_SIGNATURE) == 309, "CUSTOM_APP_SIGNATURE");
static_assert(sizeof(CUSTOM_APP_ENTRY) == 2164, "CUSTOM_APP_ENTRY");
static_assert(polsett::FieldBytes(sizeof(CUSTOMIZED_APPLICATION::ApplicationId),
                                  sizeof(CUSTOMIZED_APPLICATION::SubCategoryId),
                                  sizeof(CUSTOMIZED_APPLICATION::CategoryId),
                                  sizeof(CUSTOMIZED_APPLICATION::Submit),
                                  sizeof(CUSTOMIZED_APPLICATION::dwAppType),
                                  sizeof(CUSTOMIZED_APPLICATION::ApplicationName),
                                  sizeof(CUSTOMIZED_APPLICATION::wszProcessName),
                                  sizeof(CUSTOMIZED_APPLICATION::ApplicationPath),
                                  sizeof(CUSTOMIZED_APPLICATION::Description)) == 4735,
              "CUSTOMIZED_APPLICATION fixed part");

#endif
