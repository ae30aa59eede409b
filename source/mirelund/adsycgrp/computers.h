// The remote-install decision's steps on the caller's connection.
#ifndef MIRELUND_ADSYCGRP_COMPUTERS_H
#define MIRELUND_ADSYCGRP_COMPUTERS_H

#include <platform/win32.h>

#include "adsycgrp/records.h"

class CppMySqlDB;

// The nearest ancestor of wGroupId (its parent first) that has a binding.
// Reaching the root or the default group is a failure (error 1); a group
// without a row, error 11.
bool DBGetParentSyncedGroupID(CppMySqlDB* pHandle, WORD wGroupId, WORD* pwSyncedGroupId,
                              DWORD* pdwError);
// The computer's own selection in a synchronised group; error 11 when the
// group does not list the computer.
bool DBIsComputerApplicableToInstall(CppMySqlDB* pHandle, WORD wSyncedGroupId,
                                     const WCHAR* pcwszComputerName, BYTE* pbDecision,
                                     DWORD* pdwError);

#endif
