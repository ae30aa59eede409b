/*
 * Implements the element writer and the escaping helpers the section renderers call. Each public
 * element method packs its tag, its optional key and its optional value into Parts and hands them,
 * with a Shape, to Write. Write checks the writer's ok flag and lets Append build the text. On an
 * allocation or length failure, Write cuts the output back to where the element began, clears the
 * flag and logs through LogFailure. From then on every call does nothing, so a failed document
 * ends at its last whole element.
 */
#include "polsett/xmlview/xml_elements.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

#include "shared/textconv.h"
#include "polsett/frame/blob_text.h"

namespace polsett {
namespace xml {

// Scans the list in order, so with duplicate codes the first listed wins, and an empty list always
// gives pszOther.
const char* Pick(unsigned uValue, std::initializer_list<Choice> choices, const char* pszOther) {
  for (const Choice& c : choices)
    if (c.uCode == uValue) return c.pszText;
  return pszOther;
}

std::string Esc(const std::string& strText) { return EscapeXmlString(strText); }

std::string EscField(const char* pszField, size_t cchField) {
  // strnlen stops at cchField, so a field with no terminator is read whole and never past its end.
  return EscapeXmlString(std::string(pszField, strnlen(pszField, cchField)));
}

bool EscWide(const std::u16string& wstrText, std::string* pstrOut) {
  pstrOut->clear();
  if (ConvertWStringToUTF8(EscapeXmlStringW(wstrText), *pstrOut)) return true;
  // Cleared again so a failed conversion leaves no partial text behind.
  pstrOut->clear();
  return false;
}

bool EscWideField(const void* pvField, size_t cchField, std::string* pstrOut) {
  return EscWide(WideFieldText(pvField, cchField), pstrOut);
}

std::string EscWideOrEmpty(const void* pvField, size_t cchField) {
  std::string strOut;
  // The conversion result is ignored because EscWide has already emptied strOut on failure.
  EscWideField(pvField, cchField, &strOut);
  return strOut;
}

void Elements::Item(const char* pszTag, const char* pszKey, const std::string& strValue,
                    const char* pszFail) {
  Item(pszTag, std::string(pszKey), strValue, pszFail);
}

void Elements::Item(const char* pszTag, const std::string& strKey, const std::string& strValue,
                    const char* pszFail) {
  Write(Shape::Item, {pszTag, &strKey, &strValue}, pszFail);
}

void Elements::Number(const char* pszTag, const char* pszKey, long long llValue,
                      const char* pszFail) {
  Item(pszTag, pszKey, std::to_string(llValue), pszFail);
}

void Elements::ValueOnly(const char* pszTag, const std::string& strValue, const char* pszFail) {
  Write(Shape::ValueOnly, {pszTag, nullptr, &strValue}, pszFail);
}

void Elements::OpenValued(const char* pszTag, const char* pszKey, const std::string& strValue,
                          const char* pszFail) {
  // Parts holds pointers, so the key needs a named string that lives through the Write call.
  const std::string strKey(pszKey);
  Write(Shape::Valued, {pszTag, &strKey, &strValue}, pszFail);
}

void Elements::OpenLabelled(const char* pszTag, const char* pszKey, const char* pszFail) {
  const std::string strKey(pszKey);
  Write(Shape::Labelled, {pszTag, &strKey, nullptr}, pszFail);
}

void Elements::OpenBare(const char* pszTag, const char* pszFail) {
  Write(Shape::Bare, {pszTag, nullptr, nullptr}, pszFail);
}

void Elements::End(const char* pszTag, const char* pszFail) {
  Write(Shape::End, {pszTag, nullptr, nullptr}, pszFail);
}

void Elements::PolicyOpen(unsigned uPolicyId, const std::string& strName, const char* pszFail) {
  // The id rides in the key slot, and Append's Policy branch writes it as the ID attribute: 42
  // gives ID="42".
  const std::string strId = std::to_string(uPolicyId);
  Write(Shape::Policy, {"Policy", &strId, &strName}, pszFail);
}

void Elements::Write(Shape eShape, const Parts& parts, const char* pszFail) {
  // After any failure, every later element is skipped, end tags included.
  if (!m_bOk) return;
  const size_t nBefore = m_pOut->size();
  try {
    Append(eShape, parts);
    return;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  // Nothing of a failed element stays in the output.
  m_pOut->resize(nBefore);
  m_bOk = false;
  LogFailure(eShape, parts.pszTag, pszFail);
}

void Elements::Append(Shape eShape, const Parts& parts) {
  std::string& out = *m_pOut;
  // Item("A", "k", "v") yields <A key="k" value="v"/>, and End("A") yields </A> because End passes
  // no key and no value.
  out += eShape == Shape::End ? "</" : "<";
  out += parts.pszTag;
  if (eShape == Shape::Policy) {
    out += " ID=\"" + *parts.pstrKey + "\" Name=\"" + *parts.pstrValue + "\">";
    return;
  }
  if (parts.pstrKey != nullptr) (out += " key=\"") += *parts.pstrKey + "\"";
  if (parts.pstrValue != nullptr) (out += " value=\"") += *parts.pstrValue + "\"";
  out += eShape == Shape::Item || eShape == Shape::ValueOnly ? "/>" : ">";
}

void Elements::LogFailure(Shape eShape, const char* pszTag, const char* pszFail) noexcept {
  char szText[320];
  // Without a caller text, the standard one is built; it names "policy" for a Policy element and
  // wraps an end tag in </ and >.
  if (pszFail == nullptr) {
    const bool bEnd = eShape == Shape::End;
    snprintf(szText, sizeof(szText), "StringCchPrintf failed for %s%s%s tag.", bEnd ? "</" : "",
             eShape == Shape::Policy ? "policy" : pszTag, bEnd ? ">" : "");
    pszFail = szText;
  }
  try {
    // Exceptions from the log are swallowed because the method is noexcept.
    DBLOG_AS(m_site, DBLOG_ERROR, "%s", pszFail);
  } catch (...) {
  }
}

}  // namespace xml
}  // namespace polsett
