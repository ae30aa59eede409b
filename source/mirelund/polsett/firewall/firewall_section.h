// Section 6: the endpoint firewall of a policy, its five switches
// (FirewallSettings) and its rules (FirewallException, with the ICMP
// statuses of FirewallICMP). A policy without rules of its own reads the
// global default rules.
#ifndef MIRELUND_POLSETT_FIREWALL_SECTION_H
#define MIRELUND_POLSETT_FIREWALL_SECTION_H

#include <platform/win32.h>

#include "polsett/firewall/firewall_records.h"

class CppSQLite3DB;

// Reads through g_RizUvuDB; FALSE with 1 (no single main row for the
// policy), 9 (a query failed) or the default list's code (4 without
// FirewallDefaultException) when the policy has no rules of its own.
BOOL GetFirewallSetting(FIREWALL_SETTINGS* pFirewallSett, WORD wPolicyId, DWORD* pdwError);
// Writes the switches and replaces the policy's rules in the caller's
// transaction; FALSE with 1 (a statement failed), the code of a failed table
// creation or SetFirewallExceptionData's.
BOOL SetFirewallSetting(CppSQLite3DB* pDB, const FIREWALL_SETTINGS* pFirewallSett, WORD wPolicyId,
                        DWORD* pdwError);

#endif
