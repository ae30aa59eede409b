// The device control section in the XML view: the record holds device
// categories and types by id only, so their names come from the global
// device catalogue.
#include <cstring>
#include <string>
#include <vector>

#include "internal/internal.h"
#include "polsett/frame/section_call.h"
#include "polsett/xmlview/xml_frame.h"
#include "polsett/xmlview/xml_renderers.h"

using namespace polsett::xml;

namespace {

using CatalogueList = std::vector<DC_CATALOGUE_ENTRY>;

// One catalogue table into its list. A NULL name reads as an empty one; a
// name that does not fit an entry drops the entry (records that use its id
// then show an empty name).
void ReadCatalogue(polsett::SectionCall& call, const char* pszQuery, const char* pszIdColumn,
                   const char* pszNameColumn, const char* pszTooLong, CatalogueList* pList) {
  CppSQLite3Table table = call.Load(pszQuery, {});
  for (int nRow = 0; nRow < table.numRows(); ++nRow) {
    table.setRow(nRow);
    // The entry is zero-initialised, so a copied name that is shorter than szName keeps a
    // terminating zero after it.
    DC_CATALOGUE_ENTRY entry{};
    // The id is stored as a WORD. NameOf compares it with a BYTE record id, so only catalogue ids
    // from 0 to 255 can ever be matched.
    entry.wId = static_cast<WORD>(table.getIntField(pszIdColumn));
    const char* pszName = table.fieldText(pszNameColumn);
    const size_t nLength = pszName != nullptr ? strlen(pszName) : 0;
    // Example: a name exactly as long as szName has no room for the terminator, so the entry is
    // logged and dropped. A name one character shorter is kept.
    if (nLength >= sizeof(entry.szName)) {
      call.Log(DBLOG_ERROR, pszTooLong, static_cast<unsigned>(entry.wId));
      continue;
    }
    if (nLength > 0) memcpy(entry.szName, pszName, nLength);
    pList->push_back(entry);
  }
}

// The escaped name of the first entry with the record's id, or an empty
// value.
std::string NameOf(const CatalogueList& list, BYTE byId) {
  // This is a linear search, so when ids are duplicated the first catalogue row read wins.
  for (const DC_CATALOGUE_ENTRY& entry : list)
    if (entry.wId == byId) return EscField(entry.szName);
  return std::string();
}

const char* PermissionText(unsigned uPermissions) {
  // 3, 1 and 4 have their own texts. Every other value, such as 0 or 2, is shown as "Allow".
  return Pick(uPermissions,
              {{3, "Block"}, {1, "Read Only"}, {4, "Block if wired connection is available"}},
              "Allow");
}

void Categories(const DEVICE_CONTROL_SETTINGS& s, const CatalogueList& categories,
                const CatalogueList& types, Elements& xml) {
  xml.Labelled("DeviceCategories", "Device Categories", [&] {
    // Categories and their device types are rendered in record order, each with its name looked up
    // in the matching catalogue.
    for (const DC_DEVICE_CATEGORY& c : s.vtCategories)
      xml.Valued("DeviceCategory", "Device Category", NameOf(categories, c.CategoryId), [&] {
        xml.Item("Status", "Status", OnOff(c.CategoryStatus));
        xml.Bare("DeviceTypes", [&] {
          for (const DC_DEVICE_TYPE& t : c.vtDevTypes)
            xml.Valued("DeviceType", "Device Type", NameOf(types, t.DevTypeId),
                       [&] { xml.Item("Status", "Status", PermissionText(t.Permissions)); });
        });
      });
  });
}

void Exceptions(const DEVICE_CONTROL_SETTINGS& s, const CatalogueList& types, Elements& xml) {
  xml.Labelled("Exceptions", "Exceptions", [&] {
    for (const DC_DEVICE_EXCEPTION& e : s.vtDevExceptions)
      xml.Valued("Device", "Device Name", EscField(e.DeviceName), [&] {
        xml.Item("Type", "type", NameOf(types, e.DevTypeId));
        xml.Item("Endpoint", "Endpoint Name", EscField(e.ComputerName));
        xml.Item("Serial", "Serial Number", EscField(e.SerialNo));
        xml.Item("ModelName", "Model Name", EscField(e.ModelName));
        xml.Item("Access", "Access", PermissionText(e.Permissions));
      });
  });
}

}  // namespace

BOOL GetDevCtrlInfo(std::vector<DC_CATALOGUE_ENTRY>* pvtCategories,
                    std::vector<DC_CATALOGUE_ENTRY>* pvtDevTypes, DWORD* pdwError) {
  return polsett::RunReader(
      DBLOG_HERE, polsett::kOneLine, pdwError, [&](polsett::SectionCall& call) {
        // Both lists are cleared before the database is opened, so an open failure returns them
        // empty.
        pvtCategories->clear();
        pvtDevTypes->clear();
        if (!OpenDatabase(call.ErrorCode())) {
          call.Log(DBLOG_ERROR, "Open Database failed.");
          return false;
        }
        // Entries skipped for over-long names do not fail the read, so true is returned even when
        // entries are missing from the lists.
        ReadCatalogue(call, "select * from DcGlobalDevCat;", "CategoryId", "CategoryName",
                      "StringCchCopy failed for Dev cat id:%u. so skiping..", pvtCategories);
        ReadCatalogue(call, "select * from DcGlobalDevTypes;", "DevTypeId", "DevTypeName",
                      "StringCchCopy failed for Dev type id:%u. so skiping..", pvtDevTypes);
        return true;
      });
}

bool GetDevCtrlSettingInXML(const DEVICE_CONTROL_SETTINGS* pDevCtrlSetting, std::string* pstrXml) {
  const RendererFrame frame(DBLOG_HERE,
                            {"NULL == pDevCtrlSetting.", "Creating XML of DeviceControlSettings.",
                             "After creating XML of DeviceControlSettings."});
  if (!frame.Enter(pDevCtrlSetting, pstrXml)) return false;
  // The catalogues are read inside the same try block as Render, so an exception from either one
  // ends in frame.Caught() and false.
  try {
    CatalogueList categories;
    CatalogueList types;
    DWORD dwError = 0;
    // A failed catalogue read fails the whole renderer, unlike an unknown id, which only shows an
    // empty name.
    if (!GetDevCtrlInfo(&categories, &types, &dwError)) {
      DBLOG_AS(frame.Site(), DBLOG_ERROR, "GetDevCtrlInfo failed Error (%lu).",
               static_cast<unsigned long>(dwError));
      return false;
    }
    const DEVICE_CONTROL_SETTINGS& s = *pDevCtrlSetting;
    return frame.Render(pstrXml, [&](Elements& xml) {
      xml.Labelled("DeviceControlSettings", "Advanced Device Control", [&] {
        // Categories and Exceptions are rendered whatever DeviceControl holds, because the lambda
        // has no check on it.
        xml.Valued("DeviceControl", "Advanced Device Control", OnOff(s.DeviceControl), [&] {
          Categories(s, categories, types, xml);
          Exceptions(s, types, xml);
        });
      });
    });
  } catch (...) {
    frame.Caught();
    return false;
  }
}
