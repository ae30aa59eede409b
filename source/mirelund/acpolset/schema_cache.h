// The schema cache of the policy export: "polschma.dat" in the
// configuration folder, an export file with every table of the policy
// table set and no rows, which spares each export the making of some
// ninety tables.
#ifndef MIRELUND_ACPOLSET_SCHEMA_CACHE_H
#define MIRELUND_ACPOLSET_SCHEMA_CACHE_H

#include <platform/win32.h>

#include <string>

#include "polsett/exports/exports.h"
#include "polsett/frame/frame.h"

namespace acpolset {

// The cache's path in the configuration folder; false ("StringCchCatW
// failed for policy ref file.", code 3) when it does not fit MAX_PATH.
bool PolicySchemaCachePath(polsett::SectionCall& call, const polsett::ExportTarget& target,
                           std::u16string& wstrCache);

// Makes the new export file (named and empty, its wide path pwszPath) hold
// every table of the policy table set and ORVExportDB, without rows. The
// cache is copied in when it holds exactly the tables the creators make;
// otherwise (missing, from another release, unreadable, not copied) the
// tables are made in the file in one transaction and the cache is renewed
// from it, written under a temporary name and renamed over the old one (a
// cache that cannot be written is only logged). False: a creator refused
// or a database error; the file is deleted, code 1.
bool PreparePolicySchema(polsett::SectionCall& call, const WCHAR* pwszPath,
                         const polsett::ExportTarget& target, const std::u16string& wstrCache);

}  // namespace acpolset

#endif
