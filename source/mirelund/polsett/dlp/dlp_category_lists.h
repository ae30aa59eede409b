// The two categorised lists of the DLP settings: the applications of
// DlpGlobalAppCat / DlpGlobalApplications and the file types of
// DlpGlobalFileTypeCat / DlpGlobalFileTypes, whose category 5 holds the
// administrator's custom file types (DlpGlobalCustomFileTypes). A policy
// selects applications (with a status of its own) and file types; the
// categories themselves always read status 0.
#ifndef MIRELUND_POLSETT_DLP_CATEGORY_LISTS_H
#define MIRELUND_POLSETT_DLP_CATEGORY_LISTS_H

#include <platform/win32.h>

#include <vector>

#include "polsett/dlp/dlp_catalogue_records.h"
#include "polsett/frame/section_call.h"

namespace polsett {

// Applications in case-insensitive name order within each category, one
// entry a LocalAppId with every identifier of it.
bool ReadAppCategories(SectionCall& call, WORD wPolicyId,
                       std::vector<DLP_APP_CATEGORY_STATUS>& vtCategories);
// Creates the application catalogue with the four administrator lists
// (empty) and fills it: one row an identifier of each application.
bool SeedAppCatalogue(SectionCall& call, const std::vector<DLP_APP_CATEGORY_STATUS>& vtCategories);
// Stores every application whose status is not 0, with that status.
bool StoreAppSelection(SectionCall& call, WORD wPolicyId,
                       const std::vector<DLP_APP_CATEGORY_STATUS>& vtCategories);

bool ReadFileTypeCategories(SectionCall& call, WORD wPolicyId,
                            std::vector<DLP_CATEGORY_STATUS>& vtCategories);
// Creates the file-type catalogue and fills it: one row a MIME type.
bool SeedFileTypeCatalogue(SectionCall& call, const std::vector<DLP_CATEGORY_STATUS>& vtCategories);
// Stores every file type with status 1; a custom one (category 5) only
// while DlpGlobalCustomFileTypes still holds it.
bool StoreFileTypeSelection(SectionCall& call, WORD wPolicyId,
                            const std::vector<DLP_CATEGORY_STATUS>& vtCategories);

}  // namespace polsett

#endif
