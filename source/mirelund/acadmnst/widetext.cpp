/*
 * Converts a UTF-16 field's text to UTF-8, logging and returning false when conversion fails.
 */
#include "acadmnst/widetext.h"

#include <string>

#include "shared/textconv.h"
#include "shared/dblog.h"

bool WideFieldUtf8(const void* pvField, size_t cchField, std::string& strOut) {
  if (ConvertWStringToUTF8(WideFieldText(pvField, cchField), strOut)) return true;
  DBLOG(DBLOG_ERROR, "ConvertWideCharToUTF8() failed..");
  return false;
}
