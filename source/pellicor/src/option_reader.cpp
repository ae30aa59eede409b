/*
 * Reads and writes the server's INI options through the rows of the option table.
 * OptionFiles::Open resolves the configuration folder once, and PathOf joins it with a row's file
 * name. Read asks the profile API for the row's key with a sentinel default, so that a missing key
 * and an empty one can be told apart and each replaced by the row's own text. ReadNumber and the
 * connection-mode parser turn that text into values, and Write stores a value back into the same
 * file and section.
 */
#include "option_reader.h"

#include <pellicor/pellicor.h>
#include <platform/win32.h>

#include "trace.h"

namespace pellicor {
namespace {

// Handed to the profile reader as the default so that a missing key can be
// told from a key without a value; no option value looks like it.
constexpr char16_t kMissingMark[] = u"\x1f?missing?\x1f";

}  // namespace

std::optional<OptionFiles> OpenOptionFiles(const char* function, const char* failureText) {
  std::optional<OptionFiles> files = OptionFiles::Open();
  if (!files) PEL_LOG(PEL_ERROR, function, "%s", failureText);
  return files;
}

std::optional<uint32_t> ParseConnectionMode(const std::u16string& text) {
  static constexpr struct {
    const char16_t* text;
    uint32_t mode;
  } kModes[] = {
      {u"connectionmodenormal", PELLICOR_CONNECTION_MODE_NORMAL},
      {u"connectionmodessl", PELLICOR_CONNECTION_MODE_SSL},
      {u"connectionmodetls", PELLICOR_CONNECTION_MODE_TLS},
  };
  for (const auto& mode : kModes) {
    if (plat::CompareNoCase(text, mode.text) == 0) return mode.mode;
  }
  return std::nullopt;
}

std::optional<OptionFiles> OptionFiles::Open() {
  WCHAR folder[MAX_PATH] = {};
  // The buffer's size is passed in bytes, not in characters.
  if (!GetAdmnConConfigDir(folder, sizeof(folder))) return std::nullopt;
  return OptionFiles(folder);
}

std::u16string OptionFiles::PathOf(IniFile file) const { return configDir_ + IniFileName(file); }

OptionText OptionFiles::Read(const OptionSpec& spec, const char* function) const {
  WCHAR value[kOptionMaxChars + 1] = {};
  const std::u16string path = PathOf(spec.file);
  // A value longer than kOptionMaxChars is cut to that length; the buffer holds one extra
  // character for the terminator.
  GetPrivateProfileStringW(spec.section, spec.key, kMissingMark, value, kOptionMaxChars + 1,
                           path.c_str());

  OptionText result{value, ValueSource::File};
  const char16_t* substitute = nullptr;
  if (result.text == kMissingMark) {
    result.source = ValueSource::Missing;
    substitute = spec.missingText;
  } else if (result.text.empty()) {
    result.source = ValueSource::Empty;
    substitute = spec.emptyText;
  } else {
    return result;
  }
  // A null substitute leaves the text empty, so a row with no default text reads as empty whether
  // its key is missing or blank.
  result.text = substitute != nullptr ? substitute : u"";
  if (substitute != nullptr && function != nullptr) {
    PEL_LOG(PEL_INFO, function, "%S is %s in %S, using the default %S.", spec.key,
            result.source == ValueSource::Missing ? "missing" : "empty", path.c_str(), substitute);
  }
  return result;
}

OptionNumber OptionFiles::ReadNumber(Option option, const char* function) const {
  const OptionSpec& spec = Spec(option);
  const OptionText text = Read(spec, function);
  // _wtoi gives 0 for text without leading digits. A row whose substitute is null therefore yields
  // 0 with empty set, and ReadPorts checks that flag.
  return {Clamp(spec, _wtoi(text.text.c_str())), text.text.empty()};
}

bool OptionFiles::Write(Option option, const std::u16string& value) const {
  const OptionSpec& spec = Spec(option);
  const std::u16string path = PathOf(spec.file);
  return WritePrivateProfileStringW(spec.section, spec.key, value.c_str(), path.c_str()) != FALSE;
}

}  // namespace pellicor
