// The steps behind the DLP administrator list exports (polsett/polsett.h)
// that the global import shares.
#ifndef MIRELUND_POLSETT_DLP_ADMNSETT_H
#define MIRELUND_POLSETT_DLP_ADMNSETT_H

#include <platform/win32.h>

#include "polsett/dlp/dlp_admnsett_records.h"
#include "wrappers/CppSQLite3.h"

// One change on an open connection to "rizuvu.db":
// - add (1) and import (4): refused with 10 when the name (applications:
//   the identifier or, on add, the name) exists in exactly that spelling;
//   an imported application whose name exists is renamed "<name>_<n>" and
//   the request's ApplicationName holds the new name; the new entry gets
//   the next free id. Both run in the caller's transaction, if any;
// - edit (2): refused with 10 when another entry has the name, letter case
//   aside; then ItemId's entry takes the name (network shares: path and
//   flag) and the policies that select it with DLP and the list on get new
//   GUIDs;
// - delete (3): the selections and entries of ItemIdList, the policies
//   that selected them with DLP and the list on get new GUIDs.
// Edit and delete run in a transaction of their own and mirror the renewed
// policies to MySQL after the commit (a failed mirror only logged).
BOOL DlpSetAdmnSettData(DLP_ADMNSETT_REQUEST* request, DWORD* pdwError, CppSQLite3DB* db);

#endif
