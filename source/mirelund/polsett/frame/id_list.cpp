/*
 * Turns comma-separated decimal id text into DWORDs and back; ParseIdSelection takes an all-blank
 * text as the empty selection and otherwise uses ParseIdList's bare form.
 */
#include "polsett/frame/id_list.h"

#include <cctype>
#include <cstdint>

namespace polsett {

namespace {

void SkipBlanks(const char*& p) {
  while (*p == ' ' || *p == '\t') ++p;
}

// One decimal id at p (blanks around it skipped); false without digits or
// past 32 bits.
bool ParseOneId(const char*& p, DWORD& dwId) {
  SkipBlanks(p);
  if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  uint64_t ullValue = 0;
  while (std::isdigit(static_cast<unsigned char>(*p))) {
    ullValue = ullValue * 10 + static_cast<unsigned>(*p++ - '0');
    // Checked after each digit, so 4294967296 fails at its last digit, long before the 64-bit
    // value could overflow.
    if (ullValue > UINT32_MAX) return false;
  }
  SkipBlanks(p);
  dwId = static_cast<DWORD>(ullValue);
  return true;
}

}  // namespace

bool ParseIdList(const char* pszText, IdListForm eForm, std::vector<DWORD>& vtIds) {
  vtIds.clear();
  const char* p = pszText;
  SkipBlanks(p);
  // Only the Parentheses form takes a leading "(", so in bare form "(3)" fails the digit test.
  const bool bParens = eForm == IdListForm::Parentheses && *p == '(';
  if (bParens) ++p;
  for (;;) {
    DWORD dwId = 0;
    if (!ParseOneId(p, dwId)) return false;
    vtIds.push_back(dwId);
    if (*p != ',') break;
    ++p;
  }
  if (bParens) {
    if (*p != ')') return false;
    ++p;
    SkipBlanks(p);
  }
  // Anything left after the last id or the closing parenthesis fails the whole list, such as
  // "3,7x".
  return *p == '\0';
}

bool ParseIdSelection(const char* pszText, std::vector<DWORD>& vtIds) {
  vtIds.clear();
  const char* p = pszText;
  SkipBlanks(p);
  return *p == '\0' || ParseIdList(pszText, IdListForm::Bare, vtIds);
}

std::string IdListText(const std::vector<DWORD>& vtIds, bool bParens) {
  std::string strList = bParens ? "(" : "";
  for (size_t i = 0; i < vtIds.size(); ++i) {
    if (i > 0) strList += ',';
    strList += std::to_string(vtIds[i]);
  }
  if (bParens) strList += ')';
  return strList;
}

}  // namespace polsett
