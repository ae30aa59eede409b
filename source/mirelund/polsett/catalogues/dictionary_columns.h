// The columns of DlpGlobalDictionary as DLP_DICTIONARY_INFO holds them,
// shared by the catalogue read and the import of a dictionary file.
#ifndef MIRELUND_POLSETT_DICTIONARY_COLUMNS_H
#define MIRELUND_POLSETT_DICTIONARY_COLUMNS_H

#include "polsett/frame/columns.h"
#include "polsett/dlp/dlp_catalogue_records.h"

namespace polsett {

// DictionaryId and KeywordCount at their full 32 bits (NULL 0); the texts
// whole, a NULL one logged and left empty.
inline FieldTable DictionaryColumns() {
  static const FieldColumn kColumns[] = {
      POLSETT_FIELD(DLP_DICTIONARY_INFO, DictionaryId).As(FieldKind::Integer),
      POLSETT_FIELD(DLP_DICTIONARY_INFO, DictionaryName).LogNull(),
      POLSETT_FIELD(DLP_DICTIONARY_INFO, Description).LogNull(),
      POLSETT_FIELD(DLP_DICTIONARY_INFO, Keywords).LogNull(),
      POLSETT_FIELD(DLP_DICTIONARY_INFO, KeywordCount).As(FieldKind::Integer),
  };
  return FieldTable(kColumns);
}

}  // namespace polsett

#endif
