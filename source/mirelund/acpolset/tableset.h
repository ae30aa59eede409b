// The policy table set: the tables of a policy export file, in the order
// they are made and in the order their rows are copied, and its variant in
// the groups-and-policies export file.
#ifndef MIRELUND_ACPOLSET_TABLESET_H
#define MIRELUND_ACPOLSET_TABLESET_H

#include <vector>

#include "acpolset/exportdb.h"

namespace acpolset {

// The policy table set (ORVExportDB aside): "policy" and every settings
// table of a policy, with the catalogues they refer to.
Span<TableMaker> PolicyTableCreation();
Span<ExportTable> PolicyTableCopies();

// The same with the group tree after "policy": every group but group 0 and
// those on policy 0; DcAuthWiFiInfo left without rows;
// DlpGlobalAppWhiteList copied after DlpGlobalCustomFileTypes.
Span<TableMaker> GroupsTableCreation();
Span<ExportTable> GroupsTableCopies();

// The update managers added to the product (GetUMBasicInfoList), for
// alt_update_manager; a list that cannot be read is logged ("GetUMBasicInfoList
// failed (Error: %lu) but not returning..") and the export goes on without.
std::vector<UM_BASIC_INFO> ExportedUpdateManagers(polsett::SectionCall& call);

}  // namespace acpolset

#endif
