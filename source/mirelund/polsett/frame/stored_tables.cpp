/*
 * Gathers every section's stored tables into one list and answers, by table name, which column
 * parts describe that table's rows. The list is built once, on the first call of StoredColumnsOf,
 * and then searched in order by exact name.
 */
#include "polsett/frame/stored_tables.h"

#include <cstring>

#include "polsett/sections/devctrl_records.h"

namespace polsett {

namespace {

// The tables whose readers copy their texts by hand: their fields, by the
// records they are read into.
const FieldColumn kAccessPointColumns[] = {
    POLSETT_FIELD(DC_AUTH_WIFI, SSID),
    POLSETT_FIELD(DC_AUTH_WIFI, MacAddress),
};

// The WiFi access point table is named here, its columns read as DC_AUTH_WIFI fields.
StoredTables OwnStoredTables() { return {{"DcAuthWiFiInfo", {kAccessPointColumns}}}; }

StoredTables AllTables() {
  StoredTables vtAll;
  // The order of this array is the order of the combined list. Because a lookup returns the first
  // match, a table named by two sections gets the parts of the earlier one.
  constexpr StoredTables (*kSections[])() = {
      ScanStoredTables, FirewallStoredTables, EmailStoredTables, InternetStoredTables,
      IdsIpsStoredTables, AppCtrlStoredTables, UpdateStoredTables, GeneralStoredTables,
      FamStoredTables, FamCatalogueStoredTables, DevCtrlStoredTables, DlpStoredTables,
      DlpScheduleStoredTables, PatchStoredTables, DlpOnDemandStoredTables, ScheduleStoredTables,
      WebSecStoredTables, OwnStoredTables};
  for (StoredTables (*pfnSection)() : kSections) {
    StoredTables vtSection = pfnSection();
    vtAll.insert(vtAll.end(), vtSection.begin(), vtSection.end());
  }
  return vtAll;
}

}  // namespace

std::vector<FieldTable> StoredColumnsOf(const char* pszTable) {
  // A function-local static, built on the first call and shared by every later call.
  static const StoredTables kAll = AllTables();
  for (const StoredTable& table : kAll)
    if (std::strcmp(table.pszTable, pszTable) == 0) return table.vtParts;
  // A name no section lists gives an empty vector.
  return {};
}

}  // namespace polsett
