/*
 * Handles the catch and the private connection for the device frame: a caught SQLite exception
 * becomes up to two error lines, the catch's code and FALSE, and a failed open of the writer's own
 * connection is logged with the open's code.
 */
#include "polsett/devices/devices_frame.h"

#include "internal/internal.h"

namespace polsett::devices {

namespace {

void LogCatchLine(SectionCall& call, const CatchLine& line, const CppSQLite3Exception& e) {
  if (line.pszFormat == nullptr) return;
  // A null message becomes the empty text, so the single %s is never given a null pointer.
  const char* pszMessage = e.message() != nullptr ? e.message() : "";
  call.Log(DBLOG_ERROR, line.pszFormat, line.bStatement ? call.Statement().c_str() : pszMessage);
}

}  // namespace

BOOL Caught(SectionCall& call, const CatchLines& lines, const CppSQLite3Exception& e) {
  LogCatchLine(call, lines.first, e);
  LogCatchLine(call, lines.second, e);
  call.SetError(lines.dwCode);
  return FALSE;
}

bool OpenOwnFile(SectionCall& call, dbscope::CSqliteFile& file, const char* pszFailure) {
  DWORD dwOpenError = 0;
  if (file.Open(DB_TYPE_RIZUVU, &dwOpenError)) return true;
  call.Log(DBLOG_ERROR, "%s", pszFailure);
  call.SetError(dwOpenError);
  return false;
}

}  // namespace polsett::devices
