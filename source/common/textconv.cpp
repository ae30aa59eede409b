#include "common/textconv.h"

#include <platform/text.h>

#include <algorithm>
#include <cstring>
#include <vector>

bool ConvertWideCharToUTF8(const WCHAR* pcwszText, std::string& strOut) {
  if (!pcwszText) return false;
  // An ASCII text (a cipher text, most names) is its own UTF-8 form.
  size_t nAscii = 0;
  while (pcwszText[nAscii] != 0 && pcwszText[nAscii] < 0x80) ++nAscii;
  if (pcwszText[nAscii] == 0) {
    strOut.resize(nAscii);
    std::copy(pcwszText, pcwszText + nAscii, strOut.begin());
    return true;
  }
  // Ask for the size with the terminator, convert into a zero-filled
  // buffer, keep the text without it.
  int nSize = WideCharToMultiByte(CP_UTF8, 0, pcwszText, -1, nullptr, 0, nullptr, nullptr);
  if (nSize <= 0) return false;
  std::vector<char> buffer(nSize, 0);
  if (WideCharToMultiByte(CP_UTF8, 0, pcwszText, -1, buffer.data(), nSize, nullptr, nullptr) == 0)
    return false;
  strOut.assign(buffer.data());
  return true;
}

bool ConvertUTF8ToWideChar(std::string strText, int nCapacity, WCHAR* pwszBuffer) {
  if (!pwszBuffer || nCapacity <= 0) return false;
  const size_t nBytes = sizeof(WCHAR) * static_cast<size_t>(nCapacity);
  std::memset(pwszBuffer, 0, nBytes);
  if (MultiByteToWideChar(CP_UTF8, 0, strText.c_str(), -1, pwszBuffer, nCapacity) == 0) {
    std::memset(pwszBuffer, 0, nBytes);
    return false;
  }
  return true;
}
