// The three white lists of the DLP settings: the domains, applications and
// network shares of the administrator's lists (DlpGlobalDomainWhiteList,
// DlpGlobalAppWhiteList, DlpGlobalNetShareWhiteList), each entry with the
// policy's status.
#ifndef MIRELUND_POLSETT_DLP_WHITELISTS_H
#define MIRELUND_POLSETT_DLP_WHITELISTS_H

#include <platform/win32.h>

#include "polsett/dlp/dlp_records.h"
#include "polsett/frame/section_call.h"

namespace polsett {

// Domains, applications (one entry a name and platform, holding the
// identifier of one of its rows) and network shares, in this order.
bool ReadWhiteLists(SectionCall& call, WORD wPolicyId, DLP_SETTINGS& settings);

// Readies the three selection tables in the same order and stores the
// entries with status 1.
bool StoreWhiteLists(SectionCall& call, WORD wPolicyId, const DLP_SETTINGS& settings);

}  // namespace polsett

#endif
