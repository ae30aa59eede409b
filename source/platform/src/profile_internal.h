// Profile lookups that other parts of the platform build on.
#ifndef ORV_PLATFORM_SRC_PROFILE_INTERNAL_H
#define ORV_PLATFORM_SRC_PROFILE_INTERNAL_H

#include <string>
#include <string_view>

#include "platform/types.h"

namespace plat::detail {

// The value of key in section of file, quotes and blanks removed; false when
// the file, section or key is missing.
bool ReadProfileValue(LPCWSTR file, std::u16string_view section, std::u16string_view key,
                      std::u16string& out);

}  // namespace plat::detail

#endif
