#include "lodestow_policy/policyfiles.h"

#include <common/widefield.h>

#include "lodestow_policy/jsonfile.h"

namespace {

// The longest file name Linux file systems hold, in bytes (Windows allows
// 255 UTF-16 units, which is never less).
const size_t kMaxFileNameBytes = 255;
const char16_t kExtension[] = u".dat";

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Characters no file name of Windows or Linux can hold, and separators.
bool IsForbidden(char16_t c) {
  static const std::u16string_view kReserved = u"<>:\"/\\|?*";
  return c < 0x20 || c == 0x7F || kReserved.find(c) != std::u16string_view::npos;
}

// The name with every character a file name cannot hold replaced; a lone
// surrogate has no UTF-8 form and counts as such a character.
std::u16string SafeStem(std::u16string_view name) {
  std::u16string stem(name);
  for (size_t i = 0; i < stem.size(); ++i) {
    if (IsHighSurrogate(stem[i]) && i + 1 < stem.size() && IsLowSurrogate(stem[i + 1])) {
      ++i;
    } else if (IsForbidden(stem[i]) || IsHighSurrogate(stem[i]) || IsLowSurrogate(stem[i])) {
      stem[i] = u'_';
    }
  }
  if (stem.empty()) stem = u"_";
  if (stem == u"." || stem == u"..") stem.assign(stem.size(), u'_');
  return stem;
}

// UTF-8 bytes of the character at stem[i] and its UTF-16 units.
size_t CharacterAt(std::u16string_view stem, size_t i, size_t* pUnits) {
  const char16_t c = stem[i];
  *pUnits = 1;
  if (IsHighSurrogate(c)) {
    *pUnits = 2;
    return 4;
  }
  return c < 0x80 ? 1 : (c < 0x800 ? 2 : 3);
}

size_t Utf8Length(std::u16string_view text) {
  size_t nBytes = 0;
  for (size_t i = 0, nUnits = 0; i < text.size(); i += nUnits) nBytes += CharacterAt(text, i, &nUnits);
  return nBytes;
}

// Stem and suffix, the stem cut at a character boundary so that the whole
// name fits in kMaxFileNameBytes.
std::u16string FitName(std::u16string_view stem, const std::u16string& suffix) {
  const size_t nBudget = kMaxFileNameBytes - Utf8Length(suffix);
  size_t nBytes = 0, nKept = 0;
  while (nKept < stem.size()) {
    size_t nUnits = 0;
    const size_t nChar = CharacterAt(stem, nKept, &nUnits);
    if (nBytes + nChar > nBudget) break;
    nBytes += nChar;
    nKept += nUnits;
  }
  return std::u16string(stem.substr(0, nKept)) + suffix;
}

std::u16string Folded(std::u16string text) {
  for (char16_t& c : text) c = plat::ToLower(c);
  return text;
}

}  // namespace

std::u16string PolicyNameOf(const ACPOLICY& policy) {
  static_assert(sizeof(policy.PolicyName) == 256 * sizeof(WCHAR), "PolicyName");
  return WideFieldText(policy.PolicyName, 256);
}

std::u16string CPolicyFileNames::Next(std::u16string_view policyName) {
  const std::u16string stem = SafeStem(policyName);
  for (unsigned uCopy = 1;; ++uCopy) {
    std::u16string suffix = kExtension;
    if (uCopy > 1) suffix = u" (" + plat::ToU16(std::to_string(uCopy)) + u")" + suffix;
    std::u16string name = FitName(stem, suffix);
    if (m_taken.insert(Folded(name)).second) return name;
  }
}

CPolicyFileWriter::CPolicyFileWriter(const char* pszFolder)
    : m_wstrFolder(plat::ToU16(pszFolder ? pszFolder : "")) {
  if (!m_wstrFolder.empty() && !plat::IsPathSep(m_wstrFolder.back())) m_wstrFolder += u'/';
}

bool CPolicyFileWriter::Write(CToolLog& log, std::u16string_view policyName,
                              const std::string& strJson) {
  const std::u16string wstrName = m_names.Next(policyName);
  const std::u16string wstrPath = m_wstrFolder + wstrName;
  log.Write(TOOLLOG_ERROR, u"wszJsonExpFile:%s", wstrPath.c_str());
  if (!WriteJsonFile(wstrPath, strJson)) return false;
  m_written.push_back(wstrName);
  return true;
}
