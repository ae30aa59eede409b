// "Client.dat": the endpoints the receiving release can manage, read
// through the root folder's copy of the database library, and the codes of
// the unsupported Windows platforms whose clients were left out.
#ifndef LODESTOW_CLIENTJSON_H
#define LODESTOW_CLIENTJSON_H

#include <set>
#include <string>
#include <vector>

#include "internal/records.h"
#include "lodestow_policy/progress.h"
#include "lodestow_policy/toollog.h"

// The codes of the unsupported-platform set and their warning lines.
enum UnsupportedPlatform : DWORD {
  UNSUPPORTED_SERVER_2000 = 1,
  UNSUPPORTED_SERVER_2003 = 2,
  UNSUPPORTED_XP = 3,
  UNSUPPORTED_VISTA = 4,
  UNSUPPORTED_SERVER_2008 = 6,
};

// True when the client goes into the export. A Windows client of an
// unsupported platform adds its code to *pUnsupported; skips are logged.
bool KeepClient(const CLIENTTABLEREC_EX& client, bool bEnableMac, std::set<DWORD>* pUnsupported,
                CToolLog& log);

// The address "ipfcl" carries (first octet in the lowest byte).
DWORD ClientAddress(const CLIENTAGENTINFO& agent);

// The text of "Client.dat" for these clients, in their order; pProgress,
// when given, is shown after each client.
std::string ClientArrayJson(const std::vector<const CLIENTTABLEREC_EX*>& vtClients,
                            CStepProgress* pProgress = nullptr);

// Reads every endpoint (DBGetClientsForGroupOrPolicyEx of group 0,
// recursive), keeps those KeepClient keeps (Mac clients only when the
// installation's "config/securityinfo.ini" enables them) and gives their
// text in *pstrJson (empty when none is kept), code 0. A server without
// endpoints (the library's 11) is an empty list. False with the library's
// code when the read fails, or 1 when the library cannot be bound.
bool GetClientJsonFromORVServer(std::string* pstrJson, DWORD* pdwError,
                                std::set<DWORD>* pUnsupported);

// The console warning of an unsupported-platform code ("" for another).
const char* UnsupportedPlatformLine(DWORD dwCode);

#endif
