/*
 * Bounded copy, append and printf for wide and narrow strings in the style of the strsafe
 * functions. Each public call checks its arguments and then goes through CopyBounded, which writes
 * the terminator even when it truncates and reports the truncation as
 * STRSAFE_E_INSUFFICIENT_BUFFER.
 */
#include "platform/strsafe.h"

#include <cstdarg>
#include <string>

#include "platform/format.h"

namespace {

// Zero leaves no room even for the terminator; sizes above STRSAFE_MAX_CCH are refused too.
bool BadSize(size_t cchDest) { return cchDest == 0 || cchDest > STRSAFE_MAX_CCH; }

// Copies what fits of src to dst (room for cchRoom characters with the
// terminator, cchRoom > 0) and says whether all of it did.
template <typename Char>
HRESULT CopyBounded(Char* dst, size_t cchRoom, const Char* src) {
  size_t i = 0;
  // Example: cchRoom 4 and src "abcdef" copy "abc", the terminator goes to dst[3], and src[3] is
  // 'd', so the result is STRSAFE_E_INSUFFICIENT_BUFFER; with src "abc", src[3] is the terminator
  // and the result is S_OK.
  for (; i + 1 < cchRoom && src[i] != Char(0); ++i) dst[i] = src[i];
  dst[i] = Char(0);
  return src[i] == Char(0) ? S_OK : STRSAFE_E_INSUFFICIENT_BUFFER;
}

// The formatted text, or what fits of it, in dst.
template <typename Char>
HRESULT FormatBounded(Char* dst, size_t cchDest, const Char* fmt, va_list args) {
  if (dst == nullptr || fmt == nullptr || BadSize(cchDest)) return STRSAFE_E_INVALID_PARAMETER;
  // The whole text is formatted first, so cchDest limits only the copy, not the formatting.
  const std::basic_string<Char> text = plat::FormatV(fmt, args);
  return CopyBounded(dst, cchDest, text.c_str());
}

}  // namespace

extern "C" {

HRESULT StringCchCopyW(LPWSTR dst, size_t cchDest, LPCWSTR src) {
  if (dst == nullptr || src == nullptr || BadSize(cchDest)) return STRSAFE_E_INVALID_PARAMETER;
  return CopyBounded(dst, cchDest, src);
}

HRESULT StringCchCatW(LPWSTR dst, size_t cchDest, LPCWSTR src) {
  if (dst == nullptr || src == nullptr || BadSize(cchDest)) return STRSAFE_E_INVALID_PARAMETER;
  size_t cchUsed = 0;
  while (cchUsed < cchDest && dst[cchUsed] != u'\0') ++cchUsed;
  // No terminator within cchDest units means dst is not a string of that size.
  if (cchUsed == cchDest) return STRSAFE_E_INVALID_PARAMETER;
  // The copy starts on the old terminator and gets only the room that is left.
  return CopyBounded(dst + cchUsed, cchDest - cchUsed, src);
}

HRESULT StringCchPrintfW(LPWSTR dst, size_t cchDest, LPCWSTR fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const HRESULT hr = FormatBounded(dst, cchDest, fmt, args);
  va_end(args);
  return hr;
}

HRESULT StringCchPrintfA(LPSTR dst, size_t cchDest, LPCSTR fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const HRESULT hr = FormatBounded(dst, cchDest, fmt, args);
  va_end(args);
  return hr;
}

}  // extern "C"
