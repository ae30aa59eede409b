// The name under which an application joins DlpGlobalAppWhiteList when
// another application has its name: the first "<name>_<n>" (n = 1, 2, ...)
// that no entry has, letter case aside.
#ifndef MIRELUND_POLSETT_DLP_APP_NAMES_H
#define MIRELUND_POLSETT_DLP_APP_NAMES_H

#include <cstddef>
#include <string>

#include "polsett/frame/section_call.h"

namespace polsett::dlplists {

// True when an entry has the name, letter case aside.
bool AppNameTaken(SectionCall& call, const std::string& strName);

// The first free numbered name into strFree; false ("Name problem" logged)
// when a candidate is longer than cchMax characters.
bool NumberedAppName(SectionCall& call, const std::string& strName, size_t cchMax,
                     std::string& strFree);

}  // namespace polsett::dlplists

#endif
