// Layout checks shared by the settings records. Records of fixed fields are
// byte-packed and their sizes asserted whole. Records that also hold
// std::string or std::vector members keep natural alignment (a container at
// an unaligned address is undefined behaviour), so for them only the widths
// of the fixed fields are summed and asserted: the "fixed part" that the
// record shares with its stored form.
#ifndef MIRELUND_POLSETT_LAYOUT_H
#define MIRELUND_POLSETT_LAYOUT_H

#include <cstddef>

namespace polsett {

constexpr size_t FieldBytes() { return 0; }
template <typename... Rest>
constexpr size_t FieldBytes(size_t nFirst, Rest... rest) {
  return nFirst + FieldBytes(rest...);
}

}  // namespace polsett

#endif
