// The text of a fixed char field of a device record or filter: up to its
// terminator, or to the field's end when a caller left it unterminated.
#ifndef MIRELUND_POLSETT_DEVICES_TEXT_H
#define MIRELUND_POLSETT_DEVICES_TEXT_H

#include <cstddef>
#include <cstring>
#include <string>

namespace polsett::devices {

template <size_t N>
std::string FieldText(const char (&szField)[N]) {
  return std::string(szField, strnlen(szField, N));
}

}  // namespace polsett::devices

#endif
