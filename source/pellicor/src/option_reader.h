// The one reader of the option table. It resolves the configuration folder
// once per export call and reads rows of the table from their files.
#ifndef PELLICOR_OPTION_READER_H
#define PELLICOR_OPTION_READER_H

#include <cstdint>
#include <optional>
#include <string>

#include "option_table.h"

namespace pellicor {

enum class ValueSource {
  File,     // the key's own value
  Missing,  // the key or file is missing: the row's default text
  Empty,    // the key has no value: the row's fallback text
};

struct OptionText {
  std::u16string text;
  ValueSource source;
};

struct OptionNumber {
  int32_t value;  // clamped
  bool empty;     // the text behind it was empty
};

// The configuration folder, or the failure traced under the function's name
// with the given text.
class OptionFiles;
std::optional<OptionFiles> OpenOptionFiles(const char* function, const char* failureText);

// Connection modes by their text (any case); nullopt for another text.
std::optional<uint32_t> ParseConnectionMode(const std::u16string& text);

// Longest option text, without terminator.
inline constexpr std::size_t kOptionMaxChars = 259;

class OptionFiles {
 public:
  // The configuration folder; nullopt when it can't be found (the caller
  // logs its own failure text).
  static std::optional<OptionFiles> Open();

  const std::u16string& ConfigDir() const { return configDir_; }
  std::u16string PathOf(IniFile file) const;

  // Reads a row; the use of a default or fallback is traced at level 2
  // under the function's name (function null: no trace).
  OptionText Read(const OptionSpec& spec, const char* function) const;
  OptionText Read(Option option, const char* function) const {
    return Read(Spec(option), function);
  }
  // The row's text as a decimal number (signed, leading digits, no digits
  // give 0), clamped by the row.
  OptionNumber ReadNumber(Option option, const char* function) const;

  // Writes key=value into the row's file and section.
  bool Write(Option option, const std::u16string& value) const;

 private:
  explicit OptionFiles(std::u16string configDir) : configDir_(std::move(configDir)) {}
  std::u16string configDir_;
};

}  // namespace pellicor

#endif
