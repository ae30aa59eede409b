#include "common/textconv.h"

#include <platform/text.h>

#include <cstring>
#include <vector>

bool ConvertWideCharToUTF8(const WCHAR* pcwszText, std::string& strOut) {
  if (!pcwszText) return false;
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
