/*
 * Fills a record from the current MySQL row, one table column at a time, through the shared
 * per-kind store.
 */
#include "shared/fieldrows_mysql.h"

void ReadMySqlRow(CppMySqlTable& tbl, const FieldTable& table, void* pRecord) {
  const int* pnColumns = tbl.columnsOf(table.pColumns, table.nCount);
  MYSQL_ROW row = tbl.numRows() > 0 ? tbl.currentValues() : nullptr;
  for (size_t i = 0; i < table.nCount; ++i) {
    const FieldColumn& column = table.pColumns[i];
    if (column.eKind == FieldKind::Derived) continue;
    const int nCol = pnColumns[i];
    // A negative index marks a column the result lacks, which is read by name. Without rows there
    // is no row array, so the read by index goes through fieldText.
    const char* pszValue = nCol < 0 ? tbl.fieldText(column.pszColumn)
                           : row != nullptr ? row[nCol] : tbl.fieldText(nCol);
    // Only the byte kinds take a length, since their values may hold zero bytes.
    const bool bSized = column.eKind == FieldKind::Bytes || column.eKind == FieldKind::ZeroedBytes;
    const size_t cbValue =
        bSized && pszValue != nullptr ? static_cast<size_t>(tbl.fieldLength(nCol)) : 0;
    StoreFieldValue(column, pszValue, cbValue, pRecord);
  }
}
