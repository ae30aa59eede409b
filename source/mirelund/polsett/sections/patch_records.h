// The patch lists handed out for one client: which patches its
// patch-management server has it download or install. Made by this
// library, released only by DBClearPatchInfoList.
#ifndef MIRELUND_POLSETT_PATCH_RECORDS_H
#define MIRELUND_POLSETT_PATCH_RECORDS_H

#include <platform/win32.h>

#include <string>
#include <vector>

#pragma pack(push, 1)

// One patch of a list.
struct PATCH_INFO {
  DWORD patch_revision = 0;
  char patch_guid[40] = {};  // at most 39 characters
  BYTE scan_type = 0;
};

#pragma pack(pop)

static_assert(sizeof(PATCH_INFO) == 45, "PATCH_INFO");

// A client's patch list: the patch-management server that serves the
// client and the patches in the order the procedure gave them. It crosses
// the library boundary with its containers, so caller and library share one
// runtime.
struct PATCH_INFO_LIST {
  std::string pmserver_id;
  std::vector<PATCH_INFO> vtPatchInfo;
};

#endif
