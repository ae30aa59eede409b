/*
 * Out-of-line members of CJsonOut: each keyed method writes its key and then its value, and any
 * false from the writer or a failed UTF-16 conversion becomes a CJsonWriteError through Check, so
 * a caller never sees a half-written pair reported as success.
 */
#include "lodestow_policy/jsonfields.h"

#include <common/textconv.h>
#include <common/widefield.h>

// WideFieldText cuts the field at its terminator (or its width) before conversion, and a failed
// conversion throws rather than giving an empty string.
std::string WideFieldUtf8(const void* pvField, size_t cchField) {
  std::string strText;
  if (!ConvertWideCharToUTF8(WideFieldText(pvField, cchField).c_str(), strText))
    throw CJsonWriteError();
  return strText;
}

void CJsonOut::IdText(const char* pszKey, int nValue) {
  Key(pszKey);
  Check(WriteIdText(m_writer, nValue));
}

void CJsonOut::Text(const char* pszKey, const std::string& strText) {
  Key(pszKey);
  TextElement(strText);
}

void CJsonOut::TextElement(const char* pText, size_t nLength) {
  // The length is passed explicitly, so the text is written byte for byte, an embedded NUL
  // included, without a strlen.
  Check(m_writer.String(pText, static_cast<rapidjson::SizeType>(nLength)));
}

void CJsonOut::TextArray(const char* pszKey, const std::vector<std::string>& vtTexts) {
  BeginArray(pszKey);
  for (const std::string& strText : vtTexts) TextElement(strText);
  EndArray();
}

void CJsonOut::Wide(const char* pszKey, const void* pvField, size_t cchField) {
  Key(pszKey);
  Check(WriteWideField(m_writer, pvField, cchField));
}

void CJsonOut::WideElement(const std::u16string& wstrText) {
  Check(WriteWideField(m_writer, wstrText.c_str(), wstrText.size() + 1));
}

void CJsonOut::BeginObject(const char* pszKey) {
  Key(pszKey);
  BeginObject();
}

void CJsonOut::BeginArray(const char* pszKey) {
  Key(pszKey);
  Check(m_writer.StartArray());
}
