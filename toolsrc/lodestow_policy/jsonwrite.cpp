/*
 * Out-of-line value writers for jsonwrite.h; each returns the writer's own result, or false before
 * anything is written when the conversion fails.
 */
#include "lodestow_policy/jsonwrite.h"

#include <common/textconv.h>
#include <common/widefield.h>

#include <cstdio>
#include <string>

bool WriteIdText(JsonWriter& writer, int nValue) {
  char szValue[MAX_PATH];
  // A decimal int needs at most 11 characters ("-2147483648"), so the MAX_PATH buffer always holds
  // it.
  std::snprintf(szValue, sizeof(szValue), "%d", nValue);
  return writer.String(szValue);
}

bool WriteWideField(JsonWriter& writer, const void* pvField, size_t cchField) {
  std::string strText;
  if (!ConvertWideCharToUTF8(WideFieldText(pvField, cchField).c_str(), strText)) return false;
  return writer.String(strText.data(), static_cast<rapidjson::SizeType>(strText.size()));
}
