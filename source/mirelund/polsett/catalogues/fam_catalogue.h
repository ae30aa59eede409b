// The extension catalogue of the file activity monitor as a policy sees
// it: FAMCategories and FAMAllExtensions, with the policy's drives for an
// extension in FAMExtensionStatus and the custom extensions (category 0)
// it uses in FAMCstmExtForPolicy.
#ifndef MIRELUND_POLSETT_FAM_CATALOGUE_H
#define MIRELUND_POLSETT_FAM_CATALOGUE_H

#include <platform/win32.h>

#include <vector>

#include "polsett/sections/fam_records.h"
#include "polsett/frame/section_call.h"

namespace polsett {

// Appends every category of the catalogue, category 0 last: a predefined
// category with all its extensions, each with the policy's drives or 0,
// the custom category with the extensions the policy uses. Without
// FAMCategories nothing is appended.
bool ReadFamCatalogue(SectionCall& call, WORD wPolicyId, std::vector<FAM_CATEGORY>& vtCategories);

// Makes sure the catalogue exists: the preconfigured policy fills a missing
// one from its categories; any other policy then fails with 4.
bool EnsureFamCatalogue(SectionCall& call, WORD wPolicyId,
                        const std::vector<FAM_CATEGORY>& vtCategories);

// Replaces the policy's custom extensions and drives: a custom extension
// takes the id of the catalogue's extension of that name in any case (or a
// new one), a status row is stored for non-zero drives only, and custom
// extensions that no policy uses any more leave the catalogue.
bool StoreFamSelection(SectionCall& call, WORD wPolicyId,
                       const std::vector<FAM_CATEGORY>& vtCategories);

}  // namespace polsett

#endif
