// The element writer of the policy settings XML view. Every setting is one
// element with an English label (attribute "key") and a display value
// (attribute "value"); elements follow each other without separators, so a
// document is one line.
//
// Elements are appended to a growing string, so a value of any length
// renders whole. The first element that cannot be appended (the allocation
// failed) logs its failure text under the renderer's name and makes the
// writer fail: every later element is skipped and Ok() stays false.
//
// Values from stored data are escaped by the caller (Esc, EscWide); labels
// and choice texts are fixed and written as they are.
#ifndef MIRELUND_POLSETT_XML_ELEMENTS_H
#define MIRELUND_POLSETT_XML_ELEMENTS_H

#include <platform/win32.h>

#include <cstddef>
#include <initializer_list>
#include <string>

#include "shared/dblog.h"

namespace polsett {
namespace xml {

// "on" for 1, "off" for every other value; "yes"/"no" by the same rule.
inline const char* OnOff(unsigned uValue) { return uValue == 1 ? "on" : "off"; }
inline const char* YesNo(unsigned uValue) { return uValue == 1 ? "yes" : "no"; }
// "on" when every bit of uMask is set in uBits.
inline const char* BitsOn(unsigned uBits, unsigned uMask) {
  return (uBits & uMask) == uMask ? "on" : "off";
}

// One code of a choice list and its display text.
struct Choice {
  unsigned uCode;
  const char* pszText;
};
// The text of the first listed code equal to uValue, else pszOther (the
// last text of a choice list covers every code not listed).
const char* Pick(unsigned uValue, std::initializer_list<Choice> choices, const char* pszOther);

// A narrow stored text, escaped; a fixed-size field is read up to its
// terminator or its end.
std::string Esc(const std::string& strText);
std::string EscField(const char* pszField, size_t cchField);
template <size_t N>
std::string EscField(const char (&aszField)[N]) {
  return EscField(aszField, N);
}
// A wide stored text, escaped, then converted to UTF-8 into *pstrOut;
// false (and *pstrOut empty) when the text does not convert.
bool EscWide(const std::u16string& wstrText, std::string* pstrOut);
// The same for a wide field of cchField characters that may sit unaligned.
bool EscWideField(const void* pvField, size_t cchField, std::string* pstrOut);
// The escaped wide text, or an empty value when it does not convert.
std::string EscWideOrEmpty(const void* pvField, size_t cchField);

// Failure texts of an element that differ from the standard ones
// ("StringCchPrintf failed for <tag> tag.", "... for </tag> tag."); a null
// member keeps the standard text.
struct Fails {
  const char* pszOpen = nullptr;
  const char* pszEnd = nullptr;
};

class Elements {
 public:
  Elements(const mirelund_log::Site& site, std::string* pOut) : m_site(site), m_pOut(pOut) {}
  Elements(const Elements&) = delete;
  Elements& operator=(const Elements&) = delete;

  // <tag key="key" value="value"/>
  void Item(const char* pszTag, const char* pszKey, const std::string& strValue,
            const char* pszFail = nullptr);
  void Item(const char* pszTag, const std::string& strKey, const std::string& strValue,
            const char* pszFail = nullptr);
  // The same with a number printed in decimal.
  void Number(const char* pszTag, const char* pszKey, long long llValue,
              const char* pszFail = nullptr);
  // <tag value="value"/>
  void ValueOnly(const char* pszTag, const std::string& strValue, const char* pszFail = nullptr);
  // <tag key="key" value="value">, <tag key="key">, <tag>, </tag>
  void OpenValued(const char* pszTag, const char* pszKey, const std::string& strValue,
                  const char* pszFail = nullptr);
  void OpenLabelled(const char* pszTag, const char* pszKey, const char* pszFail = nullptr);
  void OpenBare(const char* pszTag, const char* pszFail = nullptr);
  void End(const char* pszTag, const char* pszFail = nullptr);
  // <Policy ID="id" Name="name"> (the name escaped by the caller)
  void PolicyOpen(unsigned uPolicyId, const std::string& strName, const char* pszFail);

  // A group: its opening element, the children children() writes, and the
  // end tag, which always repeats the opening tag.
  template <typename Children>
  void Valued(const char* pszTag, const char* pszKey, const std::string& strValue,
              Children&& children, Fails fails = {}) {
    OpenValued(pszTag, pszKey, strValue, fails.pszOpen);
    Close(pszTag, children, fails);
  }
  template <typename Children>
  void Labelled(const char* pszTag, const char* pszKey, Children&& children, Fails fails = {}) {
    OpenLabelled(pszTag, pszKey, fails.pszOpen);
    Close(pszTag, children, fails);
  }
  template <typename Children>
  void Bare(const char* pszTag, Children&& children, Fails fails = {}) {
    OpenBare(pszTag, fails.pszOpen);
    Close(pszTag, children, fails);
  }

  // A failure of the renderer's own (already logged): nothing more is
  // written.
  void Fail() { m_bOk = false; }
  bool Ok() const { return m_bOk; }

 private:
  enum class Shape { Item, ValueOnly, Valued, Labelled, Bare, End, Policy };
  struct Parts {
    const char* pszTag;
    const std::string* pstrKey;
    const std::string* pstrValue;
  };

  template <typename Children>
  void Close(const char* pszTag, Children& children, const Fails& fails) {
    if (m_bOk) children();
    End(pszTag, fails.pszEnd);
  }
  void Write(Shape eShape, const Parts& parts, const char* pszFail);
  void Append(Shape eShape, const Parts& parts);
  void LogFailure(Shape eShape, const char* pszTag, const char* pszFail) noexcept;

  mirelund_log::Site m_site;
  std::string* m_pOut;
  bool m_bOk = true;
};

}  // namespace xml
}  // namespace polsett

#endif
