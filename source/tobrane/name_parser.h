// Reads the version pair back out of a versioned name (the reverse of the
// rules in name_rules.h). No file is involved.
#ifndef TOBRANE_NAME_PARSER_H
#define TOBRANE_NAME_PARSER_H

#include "name_rules.h"

namespace tobrane {

// Longest name accepted, terminator included.
constexpr std::size_t kMaxVersionedName = 260;

// False for a name that is too long, an unknown kind, or a name whose
// version part is missing or longer than nine characters; `version` is
// only written on success.
template <class Ch>
bool ParseVersionedName(unsigned kind, const Ch* pName, VersionPair& version);

}  // namespace tobrane

#endif
