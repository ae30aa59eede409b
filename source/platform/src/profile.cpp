// INI files with the behaviour of the Windows profile functions (profile.h).
#include "platform/profile.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/misc.h"
#include "platform/text.h"
#include "profile_internal.h"
#include "utf.h"

namespace {

using U16 = std::u16string;
using U16View = std::u16string_view;

// Newline is not a blank because Load has already split the text on it.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\v' || c == u'\f'; }

U16View Trim(U16View s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Both section and key names are matched through this, so lookups ignore case.
bool Same(U16View a, U16View b) { return plat::CompareNoCase(a, b) == 0; }

// A profile file held as lines, with the encoding and line end to write it
// back in.
struct IniFile {
  // One entry per line, without its line end; Load fills them in file order and Save writes them
  // back in the same order.
  std::vector<U16> lines;
  bool utf16 = false;
  // Set for either byte-order mark, but Save consults it only when the file is not UTF-16, since
  // UTF-16 output always gets its mark.
  bool bom = false;
  // Switches to "\r\n" if any CRLF appears anywhere, so a file with mixed line ends is written
  // back entirely in CRLF.
  const char* eol = "\n";

  // The name of the section a line opens, if it does.
  static bool SectionName(const U16& line, U16View& name) {
    const U16View t = Trim(line);
    // A trimmed line starting with '[' is a header even with no ']', and the name then runs to the
    // end of the line: "[ab" gives "ab".
    if (t.empty() || t.front() != u'[') return false;
    const size_t close = t.find(u']');
    name = Trim(t.substr(1, close == U16View::npos ? U16View::npos : close - 1));
    return true;
  }

  // Key and value of a line that holds one.
  static bool KeyValue(const U16& line, U16View& key, U16View& value) {
    const U16View t = Trim(line);
    // Comment lines and header lines never count as keys, and neither does a line without '='.
    if (t.empty() || t.front() == u';' || t.front() == u'[') return false;
    const size_t eq = t.find(u'=');
    if (eq == U16View::npos) return false;
    key = Trim(t.substr(0, eq));
    value = Trim(t.substr(eq + 1));
    // One pair of matching quotes is stripped: "\"x\"" gives x, while "'x\"" or a lone quote
    // character is kept as is.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    return true;
  }

  // [begin, end) of the body of the first section with this name; begin is
  // the header line. False when there is none. The name is trimmed as the
  // names in the file are, so a read finds what a write of the same name
  // wrote.
  bool FindSection(U16View name, size_t& begin, size_t& end) const {
    name = Trim(name);
    for (size_t i = 0; i < lines.size(); ++i) {
      U16View n;
      if (SectionName(lines[i], n) && Same(n, name)) {
        begin = i;
        // The body ends at the next line SectionName accepts or at the file's end, so a second
        // section of the same name is never searched.
        for (end = i + 1; end < lines.size() && !SectionName(lines[end], n);) ++end;
        return true;
      }
    }
    return false;
  }

  // Index of the first line of section [begin, end) holding the key
  // (trimmed like the section name).
  bool FindKey(size_t begin, size_t end, U16View key, size_t& at) const {
    key = Trim(key);
    // Starts after begin because begin is the header line itself.
    for (size_t i = begin + 1; i < end; ++i) {
      U16View k, v;
      if (KeyValue(lines[i], k, v) && Same(k, key)) {
        at = i;
        return true;
      }
    }
    return false;
  }
};

bool Load(const std::string& path, IniFile& ini) {
  // The "e" mode flag in glibc opens the stream close-on-exec.
  FILE* f = std::fopen(path.c_str(), "rbe");
  if (!f) {
    SetLastError(plat::Win32ErrorFromErrno(errno));
    return false;
  }
  std::string bytes;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
  std::fclose(f);

  U16 text;
  // A UTF-16LE mark selects UTF-16: each following byte pair is one code unit, low byte first, and
  // an odd trailing byte is dropped.
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    ini.utf16 = ini.bom = true;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                    (static_cast<unsigned char>(bytes[i + 1]) << 8));
  } else {
    std::string_view body(bytes);
    // A UTF-8 mark is recorded for Save and removed before decoding, so it never reaches the first
    // line.
    if (body.size() >= 3 && body.substr(0, 3) == "\xEF\xBB\xBF") {
      ini.bom = true;
      body.remove_prefix(3);
    }
    plat::utf::Utf8To16(body, text, false);
  }
  if (text.find(u"\r\n") != U16::npos) ini.eol = "\r\n";
  size_t start = 0;
  // Splits at each '\n', so a final line end adds no empty line: "a\nb\n" gives two lines,
  // "a\n\nb" gives three with an empty middle, and an empty file gives none.
  while (start < text.size()) {
    size_t nl = text.find(u'\n', start);
    if (nl == U16::npos) nl = text.size();
    U16 line = text.substr(start, nl - start);
    if (!line.empty() && line.back() == u'\r') line.pop_back();
    ini.lines.push_back(std::move(line));
    start = nl + 1;
  }
  return true;
}

// Writes the file whole through a temporary file renamed over it; the
// caller holds the file's write lock.
bool Save(const std::string& path, const IniFile& ini) {
  std::string bytes;
  // Output mirrors what Load saw: UTF-16LE with its mark, or UTF-8 with a mark only when one was
  // read; every line, the last included, gets eol.
  if (ini.utf16) {
    bytes = "\xFF\xFE";
    for (const U16& line : ini.lines) {
      U16 l = line + plat::ToU16(ini.eol);
      for (char16_t c : l) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
      }
    }
  } else {
    if (ini.bom) bytes = "\xEF\xBB\xBF";
    for (const U16& line : ini.lines) bytes += plat::ToUtf8(line) + ini.eol;
  }
  return plat::ReplaceFileBytes(path, bytes);
}

// Section names (section null) or the key names of a section.
std::vector<U16> Names(LPCWSTR file, LPCWSTR section) {
  std::vector<U16> names;
  IniFile ini;
  // A file that cannot be opened yields an empty list, the same as a file with no names.
  if (!Load(plat::NativePath(file), ini)) return names;
  // A null section lists every header in file order, duplicates included.
  if (!section) {
    for (const U16& line : ini.lines) {
      U16View n;
      if (IniFile::SectionName(line, n)) names.emplace_back(n);
    }
    return names;
  }
  size_t begin, end;
  if (!ini.FindSection(section, begin, end)) return names;
  for (size_t i = begin + 1; i < end; ++i) {
    U16View k, v;
    if (IniFile::KeyValue(ini.lines[i], k, v)) names.emplace_back(k);
  }
  return names;
}

DWORD CopyValue(const U16& value, LPWSTR ret, DWORD size) {
  // Copies at most size - 1 units and always terminates, so size must be at least 1: "hello" with
  // size 4 gives "hel" and returns 3.
  const size_t n = value.size() < size ? value.size() : size - 1;
  std::memcpy(ret, value.data(), n * sizeof(char16_t));
  ret[n] = 0;
  return static_cast<DWORD>(n);
}

// A list of terminated names and a final terminator; a cut list ends in two
// terminators and returns size - 2.
DWORD CopyList(const std::vector<U16>& names, LPWSTR ret, DWORD size) {
  U16 all;
  for (const U16& n : names) all += n + u'\0';
  // A full list needs its length plus one: "a" and "bc" make "a\0bc\0", 5 units, so size 6; with
  // size 5 it copies "a\0b", ends in two terminators and returns 3.
  if (all.size() + 1 <= size) {
    std::memcpy(ret, all.data(), all.size() * sizeof(char16_t));
    ret[all.size()] = 0;
    return static_cast<DWORD>(all.size());
  }
  // With room for fewer than two units, only an empty string is returned.
  if (size < 2) {
    ret[0] = 0;
    return 0;
  }
  std::memcpy(ret, all.data(), (size - 2) * sizeof(char16_t));
  ret[size - 2] = ret[size - 1] = 0;
  return size - 2;
}

bool HasLineBreak(U16View s) { return s.find_first_of(u"\r\n") != U16View::npos; }

bool ValidWrite(LPCWSTR section, LPCWSTR key, LPCWSTR value) {
  // A section must be non-blank with no line break or ']', because SectionName stops the name at
  // the first ']' when the file is read back.
  if (!section || HasLineBreak(section) || U16View(section).find(u']') != U16View::npos ||
      Trim(section).empty())
    return false;
  if (key) {
    const U16View k = Trim(key);
    // A key that is blank, holds '=' or starts with '[' or ';' would be read back by KeyValue as a
    // different key, a header or a comment.
    if (HasLineBreak(key) || k.empty() || k.find(u'=') != U16View::npos || k.front() == u'[' ||
        k.front() == u';')
      return false;
  }
  return !value || !HasLineBreak(value);
}

// The edit of WritePrivateProfileStringW on the loaded lines.
void Apply(IniFile& ini, LPCWSTR section, LPCWSTR key, LPCWSTR value) {
  size_t begin, end, at;
  const bool haveSection = ini.FindSection(section, begin, end);
  // A null key deletes the first matching section, its header and body; a null value deletes only
  // the first matching key line.
  if (!key) {
    if (haveSection) ini.lines.erase(ini.lines.begin() + begin, ini.lines.begin() + end);
    return;
  }
  const bool haveKey = haveSection && ini.FindKey(begin, end, key, at);
  if (!value) {
    if (haveKey) ini.lines.erase(ini.lines.begin() + at);
    return;
  }
  if (haveKey) {
    U16View k, v;
    IniFile::KeyValue(ini.lines[at], k, v);
    // Keeps the key's spelling from the file and rewrites the line as key=value, dropping its
    // original spacing and quotes.
    ini.lines[at] = U16(k) + u'=' + value;
    return;
  }
  const U16 line = U16(Trim(key)) + u'=' + value;
  if (!haveSection) {
    // A missing section is appended at the end of the file, header first and then the new key
    // line.
    ini.lines.push_back(u'[' + U16(Trim(section)) + u']');
    ini.lines.push_back(line);
    return;
  }
  size_t last = end;
  while (last > begin + 1 && Trim(ini.lines[last - 1]).empty()) --last;
  ini.lines.insert(ini.lines.begin() + last, line);
}

}  // namespace

namespace plat::detail {

bool ReadProfileValue(LPCWSTR file, std::u16string_view section, std::u16string_view key,
                      std::u16string& out) {
  IniFile ini;
  if (!Load(plat::NativePath(file), ini)) return false;
  size_t begin, end, at;
  // Only the first section with the name and the first key in it are searched, the same ones Apply
  // edits.
  if (!ini.FindSection(section, begin, end) || !ini.FindKey(begin, end, key, at)) return false;
  U16View k, v;
  IniFile::KeyValue(ini.lines[at], k, v);
  out.assign(v);
  return true;
}

}  // namespace plat::detail

using plat::detail::ReadProfileValue;

extern "C" {

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR ret,
                               DWORD size, LPCWSTR file) {
  // With no buffer to write to, it returns 0 without setting an error.
  if (!ret || size == 0) return 0;
  if (!file) {
    SetLastError(ERROR_INVALID_PARAMETER);
    ret[0] = 0;
    return 0;
  }
  // A null section returns all section names; a null key returns the key names of that section.
  if (!section || !key) return CopyList(Names(file, section), ret, size);
  U16 value;
  if (ReadProfileValue(file, section, key, value)) return CopyValue(value, ret, size);
  U16View def = defaultValue ? U16View(defaultValue) : U16View();
  while (!def.empty() && def.back() == u' ') def.remove_suffix(1);
  return CopyValue(U16(def), ret, size);
}

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR ret,
                               DWORD size, LPCSTR file) {
  if (!ret || size == 0) return 0;
  if (!file) {
    SetLastError(ERROR_INVALID_PARAMETER);
    ret[0] = 0;
    return 0;
  }
  const U16 wfile = plat::ToU16(file);
  std::string out;
  if (!section || !key) {
    const U16 wsection = section ? plat::ToU16(section) : U16();
    // Names are converted to UTF-8 one by one, so sizes below count bytes, not characters.
    for (const U16& n : Names(wfile.c_str(), section ? wsection.c_str() : nullptr))
      out += plat::ToUtf8(n) + '\0';
    // Same fit and cut rule as CopyList, counted in bytes; a cut list may split a multi-byte
    // character.
    if (out.size() + 1 <= size) {
      std::memcpy(ret, out.data(), out.size());
      ret[out.size()] = 0;
      return static_cast<DWORD>(out.size());
    }
    if (size < 2) return ret[0] = 0, 0;
    std::memcpy(ret, out.data(), size - 2);
    ret[size - 2] = ret[size - 1] = 0;
    return size - 2;
  }
  U16 value;
  if (ReadProfileValue(wfile.c_str(), plat::ToU16(section), plat::ToU16(key), value)) {
    out = plat::ToUtf8(value);
  } else {
    out = defaultValue ? defaultValue : "";
    while (!out.empty() && out.back() == ' ') out.pop_back();
  }
  size_t n = out.size();
  if (n >= size) {  // cut without splitting a character
    n = size - 1;
    while (n > 0 && (static_cast<unsigned char>(out[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(ret, out.data(), n);
  ret[n] = 0;
  return static_cast<DWORD>(n);
}

UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR file) {
  U16 value;
  if (!section || !key || !file || !ReadProfileValue(file, section, key, value))
    return static_cast<UINT>(defaultValue);
  const char16_t* p = value.c_str();
  bool negative = false;
  if (*p == u'-' || *p == u'+') negative = (*p++ == u'-');
  unsigned long v = (p[0] == u'0' && (p[1] == u'x' || p[1] == u'X')) ? wcstoul(p + 2, nullptr, 16)
                                                                      : wcstoul(p, nullptr, 10);
  // Text not starting with a digit after the sign reads as 0: "x12" gives 0, "12abc" gives 12 and
  // "0x1F" gives 31.
  if (p[0] < u'0' || p[0] > u'9') v = 0;
  // A minus sign negates in unsigned arithmetic, so "-5" returns the same bits as the int -5.
  return negative ? 0u - static_cast<UINT>(v) : static_cast<UINT>(v);
}

BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file) {
  if (!file || !ValidWrite(section, key, value)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Read, change and write back under one lock shared by every process, so
  // no writer's change is lost to another's.
  const std::string path = plat::NativePath(file);
  plat::FileWriteLock lock(path, true);
  // A lock that cannot be taken fails the write without touching the file.
  if (!lock.held()) return FALSE;
  IniFile ini;
  // Loading under the lock means the edit applies to the latest contents, not to what another
  // writer has since replaced.
  if (!Load(path, ini)) return FALSE;
  Apply(ini, section, key, value);
  if (Save(path, ini)) return TRUE;
  if (lock.created()) std::remove(path.c_str());  // the failed write leaves no file behind
  return FALSE;
}

}  // extern "C"
