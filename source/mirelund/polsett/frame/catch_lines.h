// For the section functions whose catch logs the exception's message first
// and the statement it interrupted second (the catch families of
// section_call.h log them the other way round, or with other texts).
#ifndef MIRELUND_POLSETT_CATCH_LINES_H
#define MIRELUND_POLSETT_CATCH_LINES_H

#include <platform/win32.h>

#include <utility>

#include "polsett/frame/section_call.h"

namespace polsett {

// Runs body() (returning bool). A CppSQLite3Exception is logged (level 1)
// as pszMessageLine with its message, then pszStatementLine with the
// statement being run, and gives false with dwCode.
template <typename Body>
bool CatchMessageThenStatement(SectionCall& call, const char* pszMessageLine,
                               const char* pszStatementLine, DWORD dwCode, Body&& body) {
  try {
    return std::forward<Body>(body)();
  } catch (const CppSQLite3Exception& e) {
    call.Log(DBLOG_ERROR, pszMessageLine, e.message());
    call.Log(DBLOG_ERROR, pszStatementLine, call.Statement().c_str());
    call.SetError(dwCode);
    return false;
  }
}

}  // namespace polsett

#endif
