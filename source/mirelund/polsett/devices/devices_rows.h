// The device row reader: how a result row of DcGlobalDevices or
// DcEnumDevices becomes a device record. Numbers are read as decimal text
// (NULL gives 0), DetectTime with the 64-bit parse; a NULL text leaves its
// field empty and logs "(%s.%s) is NULL." (level 2) with the table and the
// column, DevTypeName under "DcGlobalDevTypes"; a longer text is cut to its
// field. Every row goes into a freshly constructed record, so nothing of an
// earlier row survives into a later one.
#ifndef MIRELUND_POLSETT_DEVICES_ROWS_H
#define MIRELUND_POLSETT_DEVICES_ROWS_H

#include <vector>

#include "polsett/frame/columns.h"
#include "polsett/devices/device_records.h"
#include "polsett/frame/section_call.h"
#include "wrappers/CppSQLite3.h"

namespace polsett::devices {

constexpr char kCatalogueTable[] = "DcGlobalDevices";
constexpr char kEnumeratedTable[] = "DcEnumDevices";
constexpr char kTypesTable[] = "DcGlobalDevTypes";

// Columns of the DC_DEVICE_INFO part.
extern const FieldTable kCatalogueColumns;  // all of them (the list by name)
extern const FieldTable kListedColumns;     // without AddedAs and ModelName (by type, by computer)
extern const FieldTable
    kEnumeratedColumns;  // DcEnumDevices: EnumDevId, no status, model or encryption

// Columns of the parts the listed records add.
extern const FieldTable
    kGlobalPlacedColumns;  // DC_GLOBAL_DEVICE_INFO: ComputerGuid, ComputerName, DetectTime
extern const FieldTable kGlobalTypeColumns;     // DC_GLOBAL_DEVICE_INFO: DevTypeName
extern const FieldTable kDevTypePlacedColumns;  // DC_DEVTYPE_DEVICE_INFO: the same three
extern const FieldTable
    kComputerGroupColumns;  // DC_COMPUTER_DEVICES: ComputerName, ComputerGuid, DetectTime
extern const FieldTable kNoColumns;

// The columns a record type takes besides its DC_DEVICE_INFO part.
struct RecordColumns {
  FieldTable own;       // read under the device table's name
  FieldTable typeName;  // read under "DcGlobalDevTypes"
};

// Reads the rows of one result into records of type R: the DC_DEVICE_INFO
// part through base, the rest through extra. The result must have rows (a
// result without rows has no columns to resolve).
template <typename R>
class DeviceReader {
 public:
  DeviceReader(SectionCall& call, const CppSQLite3Table& tbl, const char* pszTable,
               const FieldTable& base, const RecordColumns& extra)
      : m_base(call, pszTable, tbl, base),
        m_own(call, pszTable, tbl, extra.own),
        m_typeName(call, kTypesTable, tbl, extra.typeName) {}

  // The current row into a fresh record; false when a hook failed it.
  bool Read(R& record) const {
    DC_DEVICE_INFO& device = record;
    return m_base.Read(&device) && m_own.Read(&record) && m_typeName.Read(&record);
  }

 private:
  SQLiteFieldReader m_base;
  SQLiteFieldReader m_own;
  SQLiteFieldReader m_typeName;
};

// Appends one record a row of tbl to vt, in row order.
template <typename R>
bool AppendDevices(SectionCall& call, CppSQLite3Table& tbl, const char* pszTable,
                   const FieldTable& base, const RecordColumns& extra, std::vector<R>& vt) {
  if (tbl.numRows() == 0) return true;
  const DeviceReader<R> reader(call, tbl, pszTable, base, extra);
  vt.reserve(vt.size() + static_cast<size_t>(tbl.numRows()));
  for (int nRow = 0; nRow < tbl.numRows(); ++nRow) {
    tbl.setRow(nRow);
    vt.emplace_back();
    if (!reader.Read(vt.back())) {
      vt.pop_back();
      return false;
    }
  }
  return true;
}

}  // namespace polsett::devices

#endif
