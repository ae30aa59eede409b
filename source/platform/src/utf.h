// UTF-8 / UTF-16 transcoding shared by the text, format and file code.
#ifndef ORV_PLATFORM_SRC_UTF_H
#define ORV_PLATFORM_SRC_UTF_H

#include <cstddef>
#include <string>
#include <string_view>

namespace plat::utf {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at s[i], advancing i. Returns false for an invalid
// sequence (then i has advanced past the offending byte).
bool DecodeUtf8(std::string_view s, size_t& i, char32_t& cp);
// Decodes one code point of UTF-16; a lone surrogate is invalid.
bool DecodeUtf16(std::u16string_view s, size_t& i, char32_t& cp);
void AppendUtf8(std::string& out, char32_t cp);
void AppendUtf16(std::u16string& out, char32_t cp);

// Whole-text conversions; `strict` makes the first invalid sequence fail,
// otherwise it becomes U+FFFD.
bool Utf8To16(std::string_view in, std::u16string& out, bool strict);
bool Utf16To8(std::u16string_view in, std::string& out, bool strict);

}  // namespace plat::utf

#endif
