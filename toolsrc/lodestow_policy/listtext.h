// The text of one library list, made only when the list has elements (an
// exporter with nothing to write leaves its text empty, so no file is
// written for it).
#ifndef LODESTOW_LISTTEXT_H
#define LODESTOW_LISTTEXT_H

#include <exception>
#include <string>

#include "lodestow_policy/toollog.h"

// make(pstrJson) writes the text and gives false when it cannot. Anything
// thrown while writing is logged ("Exception generated.") and fails the
// list; a failed list leaves *pstrJson empty.
template <typename Make>
bool MakeListText(CToolLog& log, size_t nCount, std::string* pstrJson, Make make) {
  pstrJson->clear();
  if (nCount == 0) return true;
  try {
    if (make(pstrJson)) return true;
  } catch (const std::exception&) {
    log.Write(TOOLLOG_ERROR, u"Exception generated.");
  }
  pstrJson->clear();
  return false;
}

#endif
