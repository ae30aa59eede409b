/*
 * Converts text between UTF-8, UTF-16 and the ANSI code page with the Windows conversion calls,
 * taking a shortcut for pure ASCII: such text is widened byte by byte, and its UTF-16 length is
 * its byte length, without any call. The fixed-buffer conversions ask for the needed size first
 * and refuse rather than write a partial result.
 */
#include "shared/textconv.h"

#include <platform/text.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// The length of the text when it is ASCII throughout, one unit a byte in
// UTF-16; SIZE_MAX for any other.
size_t AsciiLength(const char* pcszText) {
  // For "abc" this stops at the terminator with 3; for "aé" it stops at the 0xC3 lead byte, which
  // is not the terminator, so the result is SIZE_MAX.
  size_t nAscii = 0;
  while (pcszText[nAscii] != 0 && static_cast<unsigned char>(pcszText[nAscii]) < 0x80) ++nAscii;
  return pcszText[nAscii] == 0 ? nAscii : SIZE_MAX;
}

// Ask for the size with the terminator, convert into a zero-filled buffer,
// keep the text without it (as ConvertWideCharToUTF8 does the other way).
bool Utf8ToWide(const char* pcszText, std::u16string& wstrOut) {
  const size_t nAscii = AsciiLength(pcszText);
  if (nAscii != SIZE_MAX) {
    wstrOut.assign(nAscii, u'\0');
    std::copy(pcszText, pcszText + nAscii, wstrOut.begin());
    return true;
  }
  int nSize = MultiByteToWideChar(CP_UTF8, 0, pcszText, -1, nullptr, 0);
  if (nSize <= 0) return false;
  std::vector<WCHAR> buffer(nSize, 0);
  if (MultiByteToWideChar(CP_UTF8, 0, pcszText, -1, buffer.data(), nSize) == 0) return false;
  // Stops at the first zero, dropping the terminator the size counted.
  wstrOut.assign(buffer.data());
  return true;
}

}  // namespace

bool Utf16Length(const char* pcszText, size_t& cchText) {
  const size_t nAscii = AsciiLength(pcszText);
  if (nAscii != SIZE_MAX) {
    cchText = nAscii;
    return true;
  }
  const int nSize = MultiByteToWideChar(CP_UTF8, 0, pcszText, -1, nullptr, 0);
  if (nSize <= 0) return false;
  // The size counts the terminator: "é" gives 2 and so 1 unit.
  cchText = static_cast<size_t>(nSize) - 1;
  return true;
}

bool ConvertToMultiByte(const WCHAR* pcwszText, char* pszBuffer, int nCapacity) {
  if (!pcwszText || !pszBuffer) return false;
  int nNeeded = WideCharToMultiByte(CP_ACP, 0, pcwszText, -1, nullptr, 0, nullptr, nullptr);
  // nNeeded counts the terminator, so "hello" with a capacity of 5 needs 6 and fails.
  if (nNeeded == 0 || nNeeded > nCapacity) return false;
  return WideCharToMultiByte(CP_ACP, 0, pcwszText, -1, pszBuffer, nCapacity, nullptr, nullptr) != 0;
}

bool ConvertToWideChar(const char* pcszText, WCHAR* pwszBuffer, int nCapacity) {
  if (!pcszText || !pwszBuffer) return false;
  int nNeeded = MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, pcszText, -1, nullptr, 0);
  if (nNeeded == 0 || nNeeded > nCapacity) return false;
  return MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, pcszText, -1, pwszBuffer, nCapacity) != 0;
}

bool FitsMySqlUtf8(const std::u16string& wstrText) {
  for (char16_t ch : wstrText)
    if (ch >= 0xD800 && ch <= 0xDFFF) return false;
  return true;
}

bool ConvertWStringToUTF8(std::u16string wstrText, std::string& strOut) {
  return ConvertWideCharToUTF8(wstrText.c_str(), strOut);
}

bool ConvertUTF8ToWString(std::string strText, std::u16string& wstrOut) {
  return Utf8ToWide(strText.c_str(), wstrOut);
}
