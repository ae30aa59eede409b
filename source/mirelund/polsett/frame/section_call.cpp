/*
 * Implements SectionCall's logging and its two ends. Lines are formatted into a 4096-byte buffer,
 * and a line cut at the buffer's end drops any trailing partial UTF-8 sequence before it reaches
 * the log. Caught logs the exception in the style's catch family, sets the style's code or the
 * reader or writer default, and always returns FALSE.
 */
#include "polsett/frame/section_call.h"

#include <cstdarg>
#include <cstdio>

namespace polsett {

namespace {

constexpr size_t kMessageChars = 4096;

bool IsUtf8Continuation(char ch) { return (static_cast<unsigned char>(ch) & 0xC0) == 0x80; }

// A text cut at the end of the buffer may end inside a UTF-8 sequence: the
// sequence goes, so the log never receives a broken character.
void TrimBrokenSequence(char* pszText, size_t nLength) {
  size_t nEnd = nLength;
  while (nEnd > 0 && IsUtf8Continuation(pszText[nEnd - 1])) --nEnd;
  // A text of continuation bytes only has no lead byte to judge, so it stays as it is.
  if (nEnd == 0) return;
  const unsigned char chLead = static_cast<unsigned char>(pszText[nEnd - 1]);
  if (chLead < 0x80) return;
  // For example, a text that ends in lead 0xE2 plus one continuation byte holds 2 of the 3 bytes
  // it needs, so it is cut at the lead.
  const size_t nNeeded = chLead >= 0xF0 ? 4 : chLead >= 0xE0 ? 3 : 2;
  if (nLength - (nEnd - 1) < nNeeded) pszText[nEnd - 1] = '\0';
}

}  // namespace

SectionCall::SectionCall(const mirelund_log::Site& site, CppSQLite3DB* pDB, DWORD* pdwError)
    : StatementRunner(pDB),
      m_site(site),
      m_pdwError(pdwError != nullptr ? pdwError : &m_dwNoCaller) {}

void SectionCall::Log(DWORD dwLevel, const char* pszFormat, ...) {
  char szMessage[kMessageChars];
  va_list args;
  va_start(args, pszFormat);
  const int nWritten = std::vsnprintf(szMessage, sizeof(szMessage), pszFormat, args);
  va_end(args);
  if (nWritten < 0) return;
  if (static_cast<size_t>(nWritten) >= sizeof(szMessage))
    TrimBrokenSequence(szMessage, sizeof(szMessage) - 1);
  DBLOG_AS(m_site, dwLevel, "%s", szMessage);
}

void SectionCall::LogWide(DWORD dwLevel, const char* pszFormat, const std::u16string& wstrText) {
  DBLOG_AS(m_site, dwLevel, pszFormat, wstrText.c_str());
}

BOOL SectionCall::Succeed() { return exportentry::Succeed(m_site, m_pdwError) ? TRUE : FALSE; }

BOOL SectionCall::Caught(const CatchStyle& style, bool bReader, const CppSQLite3Exception& e) {
  const char* pszMessage = e.message() != nullptr ? e.message() : "";
  const char* pszOneLine =
      bReader ? "Query failed (Error -> %s)" : "SQL operation failed (Error -> %s)";
  switch (style.eFamily) {
    case CatchFamily::OneLine:
      Log(DBLOG_ERROR, pszOneLine, pszMessage);
      break;
    case CatchFamily::TwoLine:
      Log(DBLOG_ERROR, "CppSQLite3Exception: %s", pszMessage);
      Log(style.dwQueryLevel, "Query: %s", Statement().c_str());
      break;
    case CatchFamily::QueryFirst:
      Log(DBLOG_ERROR, style.pszQueryLine, Statement().c_str());
      Log(DBLOG_ERROR, pszOneLine, pszMessage);
      break;
  }
  *m_pdwError = style.dwCode != 0 ? style.dwCode : bReader ? kReaderQueryFailed : kWriterSqlFailed;
  return FALSE;
}

}  // namespace polsett
