// The firewall rule lists of "rizuvu.db" (and of export files): the global
// default list (FirewallDefaultException, FirewallDefaultICMP), which every
// policy without rules of its own uses, and each policy's list
// (FirewallException, FirewallICMP). The readers append to the caller's
// vector and never clear it.
#ifndef MIRELUND_POLSETT_FIREWALL_LISTS_H
#define MIRELUND_POLSETT_FIREWALL_LISTS_H

#include <platform/win32.h>

#include <vector>

#include "polsett/firewall/firewall_records.h"
#include "wrappers/CppSQLite3.h"

namespace polsett {

class SectionCall;

// The default list instead of a policy's own rules, appended to vtRules
// ("Calling GetDefaultFirewallException", "End."). FALSE with the list's
// code, logged as "GetDefaultFirewallException Failed Error(%u)." and
// "End".
bool TakeDefaultRules(SectionCall& call, std::vector<FIREWALL_EXCEPTION>& vtRules);

}  // namespace polsett

// The default list on pDB, every rule with DefaultException 1 and an ICMP
// rule with its statuses. FALSE: 4 without FirewallDefaultException, 9 for
// a database error (the rules read so far stay in the vector).
bool GetDefaultFirewallException(CppSQLite3DB* pDB, std::vector<FIREWALL_EXCEPTION>* pvtRules,
                                 DWORD* pdwError);

// The policy's rules on the shared connection (g_RizUvuDB, opened by the
// caller), or the default list when the policy has none. Without a
// FirewallException table: TRUE, nothing appended. FALSE: the default
// list's code, or 9 for a database error.
bool GetFirewallExceptions(WORD wPolicyId, std::vector<FIREWALL_EXCEPTION>* pvtRules,
                           DWORD* pdwError);

// Replaces the policy's rules on pDB inside the caller's transaction (an
// empty list clears them); the two tables are made when missing. FALSE:
// the code of the table creation or of SetFirewallExceptionData, 1 for a
// database error; the caller rolls back.
bool SetFirewallExceptions(CppSQLite3DB* pDB, WORD wPolicyId,
                           const std::vector<FIREWALL_EXCEPTION>* pvtRules, DWORD* pdwError);

// Adds every rule as a new row of the policy (deleting nothing) and, with
// bWriteIcmp, each ICMP rule's FirewallICMP row: a column per entry of its
// vtICMPSettings, named by the type. FALSE with 9 for a database error (the
// caller rolls back), 1 for a null argument.
BOOL SetFirewallExceptionData(CppSQLite3DB* pDB, const std::vector<FIREWALL_EXCEPTION>* pvtRules,
                              DWORD* pdwError, WORD wPolicyId, BOOL bWriteIcmp);

#endif
