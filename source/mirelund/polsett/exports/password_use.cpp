// DBValidatePassword (104): whether a password is already in use.
#include <string>

#include "shared/dbcipher.h"
#include "internal/internal.h"
#include "polsett/frame/section_call.h"
#include "shared/blobtext.h"
#include "shared/fieldconv.h"
#include "shared/exportentry.h"
#include "shared/exportguard.h"
#include "polsett/polsett.h"

using polsett::SectionCall;

namespace {

// The deciphered text of a stored password (the blob text form of its
// UTF-16 cipher text; NULL as the empty text). False when it cannot be
// decoded or deciphered.
bool Decipher(const char* pszStored, std::u16string& wstrPlain) {
  std::u16string wstrCipher;
  try {
    wstrCipher = WideFromBlobText(pszStored != nullptr ? pszStored : "");
  } catch (const CppSQLite3Exception&) {
    return false;
  }
  return DecryptDataW(wstrCipher.c_str(), wstrPlain);
}

// Deciphers every stored password of the result until one equals the
// given one. False when a stored value cannot be deciphered.
bool FindPassword(SectionCall& call, CppSQLite3Table& tbl, const std::u16string& wstrPassword,
                  BYTE* pbyExists) {
  for (int nRow = 0; nRow < tbl.numRows(); ++nRow) {
    tbl.setRow(nRow);
    std::u16string wstrPlain;
    if (!Decipher(tbl.fieldText("Password"), wstrPlain)) {
      call.Log(DBLOG_DEBUG, "DecryptDataW() failed...");
      call.SetError(ERR_MIRELUND_INVALID_PARAM);
      return false;
    }
    const bool bSame = wstrPlain == wstrPassword;
    WipeText(wstrPlain);
    if (bSame) {
      call.Log(DBLOG_ERROR, "Password Already exist.");
      *pbyExists = 1;
      return true;
    }
  }
  return true;
}

bool CheckPassword(SectionCall& call, DWORD dwPasswordFor, const std::u16string& wstrPassword,
                   BYTE* pbyExists) {
  CppSQLite3Table tbl;
  try {
    if (dwPasswordFor == PASSWORD_FOR_CLIENT_PROTECTION) {
      // Policy 0 is the template of new policies, not a policy in use.
      tbl = g_RizUvuDB.loadTable(
          call.Format("select Password from GeneralSettings where PolicyId!=%d;", {0}).c_str());
    } else if (dwPasswordFor == PASSWORD_FOR_WEB_CONSOLE) {
      tbl = g_AdminSettingsDB.loadTable(call.Format("select Password from WebConUsers;", {}).c_str());
    } else {
      call.Log(DBLOG_ERROR, "PASSWORD_FOR:: (invalid case).");
      return false;
    }
  } catch (const CppSQLite3Exception& e) {
    call.Log(DBLOG_ERROR, "SQL error => (%s)", e.message());
    return false;
  }
  if (tbl.numRows() == 0) {
    call.Log(DBLOG_ERROR, "No record Found, so returning.");
    call.SetError(ERR_MIRELUND_NO_RECORD);
    return false;
  }
  return FindPassword(call, tbl, wstrPassword, pbyExists);
}

}  // namespace

bool WINAPI DBValidatePassword(DWORD dwPasswordFor, const WCHAR* pcwszPassword, BYTE* pbyExists,
                               DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    return polsett::RunReader(site, polsett::kOneLine, &g_RizUvuDB, pdwError, [&](SectionCall& call) {
      constexpr exportentry::ExportOpening kOpening =
          exportentry::kOpening.Entry(exportentry::kNoEntry)
              .NullError("NULL parameters received.")
              .Preset()
              .Missing("NULL parameters received.");
      if (!exportentry::Open(call.Site(), pdwError, {pcwszPassword, pbyExists}, kOpening))
        return false;
      if (!OpenDatabase(pdwError)) {
        call.Log(DBLOG_ERROR, "OpenDatabase failed.");
        call.SetError(ERR_MIRELUND_DB_OPEN);
        return false;
      }
      call.SetError(ERR_MIRELUND_INVALID_PARAM);  // the open's 0 is no answer yet
      *pbyExists = 0;
      return CheckPassword(call, dwPasswordFor, pcwszPassword, pbyExists);
    });
  });
}
