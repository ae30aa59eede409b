// Whole-policy operations on the per-policy settings tables of "rizuvu.db":
// a new policy starts as a copy of a reference policy's settings, and a
// deleted policy takes its settings with it. Neither touches the `policy`
// row itself; that is the caller's. Missing or empty tables are passed over.
#ifndef MIRELUND_POLCOPY_H
#define MIRELUND_POLCOPY_H

#include <platform/win32.h>

#include <vector>

class CppSQLite3DB;

// Copies every settings row of wRefPolicyId to wNewPolicyId on the policy
// writes' own connection (kept open between calls), in one "BEGIN IMMEDIATE
// TRANSACTION;". The new `policy` row must exist and the caller must hold no
// write transaction on the file.
// TRUE, error 0; FALSE with the error of OpenDatabase, or 9 when a statement
// failed (nothing of the copy is left then).
BOOL CopySettingsFromPolicyByID(WORD wNewPolicyId, WORD wRefPolicyId, DWORD* pdwError);

// The copy itself on a connection the caller opened, with the same results
// (1 for a null database). The connection must not be inside a transaction.
BOOL CopySettingsFromPolicyOnDB(CppSQLite3DB* pDB, WORD wNewPolicyId, WORD wRefPolicyId,
                                DWORD* pdwError);

// The copy inside a transaction the caller holds on pDB, so that the copy
// commits together with the caller's other writes: TRUE, error 0; FALSE,
// error 9 when a statement failed (the caller rolls back), 1 for a null
// database.
BOOL CopySettingsInTransaction(CppSQLite3DB* pDB, WORD wNewPolicyId, WORD wRefPolicyId,
                               DWORD* pdwError);

// Deletes every per-policy settings row of the given policies, inside the
// caller's transaction (it opens none and rolls nothing back: a caller
// rolls back on FALSE). TRUE when every statement ran; FALSE with error 1
// for a null database or an empty list, 8 when a statement failed.
BOOL DeletePolicySettings(CppSQLite3DB* pDB, const std::vector<WORD>& vtPolicyIDs, DWORD* pdwError);

#endif
