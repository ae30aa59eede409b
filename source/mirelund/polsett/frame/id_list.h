// Lists of decimal ids that callers give as text ("3,7,12") for a
// statement's IN list. Such a text never reaches a statement itself: it is
// parsed into numbers, and the list is written again from them.
#ifndef MIRELUND_POLSETT_ID_LIST_H
#define MIRELUND_POLSETT_ID_LIST_H

#include <platform/win32.h>

#include <string>
#include <vector>

namespace polsett {

enum class IdListForm {
  Bare,         // "3,7"
  Parentheses,  // "3,7" or "(3,7)"
};

// Decimal ids (32-bit) separated by commas, blanks around them allowed,
// in the form given. False for anything else, the empty list included.
bool ParseIdList(const char* pszText, IdListForm eForm, std::vector<DWORD>& vtIds);

// The ids a caller selects: a bare list, or an empty text (blanks only)
// that selects nothing.
bool ParseIdSelection(const char* pszText, std::vector<DWORD>& vtIds);

// "3,7", or "(3,7)" with bParens.
std::string IdListText(const std::vector<DWORD>& vtIds, bool bParens);

}  // namespace polsett

#endif
