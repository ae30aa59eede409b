/*
 * Converts whole texts between UTF-8 and UTF-16 by decoding one code point at a time and
 * re-encoding it. Each decoder moves the shared index past what it read and reports malformed
 * input. The converters then either stop (strict) or write U+FFFD and go on from the advanced
 * index.
 */
#include "utf.h"

namespace plat::utf {

bool DecodeUtf8(std::string_view s, size_t& i, char32_t& cp) {
  const auto b0 = static_cast<unsigned char>(s[i++]);
  if (b0 < 0x80) {
    cp = b0;
    return true;
  }
  int extra;
  char32_t min;
  // Lone continuation bytes, C0, C1 and F5 and above fall through to the invalid branch.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    extra = 1, min = 0x80, cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    extra = 2, min = 0x800, cp = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    extra = 3, min = 0x10000, cp = b0 & 0x07;
  } else {
    return false;
  }
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size()) return false;
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return false;  // leave the byte for the next round
    cp = (cp << 6) | (b & 0x3F);
    ++i;
  }
  // Rejects overlong forms through min, values past U+10FFFF and surrogates; e.g. E0 80 80 decodes
  // to 0, below min 0x800.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  return true;
}

bool DecodeUtf16(std::u16string_view s, size_t& i, char32_t& cp) {
  const char16_t u = s[i++];
  if (u < 0xD800 || u > 0xDFFF) {
    cp = u;
    return true;
  }
  // A low surrogate first, or a high one as the last unit, is invalid, and only that one unit has
  // been consumed.
  if (u >= 0xDC00 || i >= s.size()) return false;
  const char16_t v = s[i];
  if (v < 0xDC00 || v > 0xDFFF) return false;
  ++i;
  // E.g. D83D DE00: (0x3D << 10) + 0x200 + 0x10000 = 0x1F600.
  cp = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(v) - 0xDC00);
  return true;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

bool Utf8To16(std::string_view in, std::u16string& out, bool strict) {
  out.clear();
  // One unit per input byte is enough, since no UTF-8 sequence yields more UTF-16 units than it
  // has bytes.
  out.reserve(in.size());
  for (size_t i = 0; i < in.size();) {
    char32_t cp;
    if (!DecodeUtf8(in, i, cp)) {
      if (strict) return false;
      cp = kReplacement;
    }
    AppendUtf16(out, cp);
  }
  return true;
}

bool Utf16To8(std::u16string_view in, std::string& out, bool strict) {
  out.clear();
  out.reserve(in.size());
  for (size_t i = 0; i < in.size();) {
    char32_t cp;
    if (!DecodeUtf16(in, i, cp)) {
      if (strict) return false;
      cp = kReplacement;
    }
    AppendUtf8(out, cp);
  }
  return true;
}

}  // namespace plat::utf
