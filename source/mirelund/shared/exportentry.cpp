/*
 * Implements the shared opening and endings of exports: Open applies an ExportOpening's lines and
 * error codes in a fixed order, while Fail, Succeed and SucceedAsSet end an export. Every line is
 * logged under the site the caller passed.
 */
#include "shared/exportentry.h"

namespace exportentry {

namespace {

void LogRefusalEnd(const mirelund_log::Site& site, const ExportOpening& opening) {
  if (opening.pszRefusalEnd != nullptr) DBLOG_AS(site, DBLOG_ERROR, "%s", opening.pszRefusalEnd);
}

}  // namespace

bool Open(const mirelund_log::Site& site, DWORD* pdwError, bool bArgumentsGiven,
          const ExportOpening& opening) {
  if (opening.dwEntryLevel != kNoEntry) DBLOG_AS(site, opening.dwEntryLevel, "%s", opening.pszEntry);
  // With bJointRefusal, a null pdwError falls through to the missing-argument branch. For example,
  // with Joint(), a null pdwError and every argument given, the preset is skipped, the accepted
  // branch is skipped because it needs pdwError, and pszMissing and the end line are logged with
  // no code written.
  if (pdwError == nullptr && !opening.bJointRefusal) {
    DBLOG_AS(site, opening.dwNullErrorLevel, "%s", opening.pszNullError);
    LogRefusalEnd(site, opening);
    return false;
  }
  // If the call is then refused with dwMissingError set to kKeepError, this preset is the code the
  // caller sees.
  if (pdwError != nullptr && opening.dwPreset != kKeepError) *pdwError = opening.dwPreset;
  if (bArgumentsGiven && pdwError != nullptr) {
    if (opening.dwAccepted != kKeepError) *pdwError = opening.dwAccepted;
    return true;
  }
  DBLOG_AS(site, opening.dwMissingLevel, "%s", opening.pszMissing);
  LogRefusalEnd(site, opening);
  if (pdwError != nullptr && opening.dwMissingError != kKeepError)
    *pdwError = opening.dwMissingError;
  return false;
}

bool Open(const mirelund_log::Site& site, DWORD* pdwError, std::initializer_list<const void*> args,
          const ExportOpening& opening) {
  bool bGiven = true;
  // Once false, bGiven stays false; an empty list counts as every argument given.
  for (const void* pArg : args) bGiven = bGiven && pArg != nullptr;
  return Open(site, pdwError, bGiven, opening);
}

bool Fail(const mirelund_log::Site& site, DWORD* pdwError, DWORD dwCode, const char* pszFormat,
          const char* pszText) {
  // pdwError must not be null here, since the code is written without a check.
  DBLOG_AS(site, DBLOG_ERROR, pszFormat, pszText != nullptr ? pszText : "");
  *pdwError = dwCode;
  return false;
}

bool Succeed(const mirelund_log::Site& site, DWORD* pdwError, const char* pszExit) {
  *pdwError = ERR_MIRELUND_SUCCESS;
  DBLOG_AS(site, DBLOG_INFO, "%s", pszExit);
  return true;
}

bool SucceedAsSet(const mirelund_log::Site& site, const char* pszExit) {
  DBLOG_AS(site, DBLOG_INFO, "%s", pszExit);
  return true;
}

}  // namespace exportentry
