// The policy settings XML view: one policy's whole settings as a single
// UTF-8 XML text for display, every setting an element with an English
// label and a display value.
#ifndef MIRELUND_ACPOLSET_XMLVIEW_H
#define MIRELUND_ACPOLSET_XMLVIEW_H

#include <platform/win32.h>

#include <string>

#include "acpolset/acpolset.h"
#include "grppol/grppol.h"
#include "polsett/records.h"
#include "shared/dblog.h"

namespace acpolset {

// The document of a policy whose settings and details have been read:
// declaration, policy element, the "Let clients configure their own
// settings" item, the client settings group (fourteen sections) and the
// schedule group (six). False after the failure was logged under site's
// name; *pstrDoc then holds a part of the document.
bool RenderPolicyXml(const mirelund_log::Site& site, const ALL_POLICY_SETTINGS& all,
                     const ACPOLICY& policy, std::string* pstrDoc);

}  // namespace acpolset

#endif
