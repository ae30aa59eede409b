// What the schedule renderers of the XML view share: the ScanSchedule
// group in its three variants and element tables (one row an element, in
// document order, groups closed by their own end-tag rows).
#ifndef MIRELUND_POLSETT_XML_SCHEDULE_H
#define MIRELUND_POLSETT_XML_SCHEDULE_H

#include <initializer_list>
#include <string>

#include "polsett/sections/schedule_records.h"
#include "polsett/xmlview/xml_elements.h"

namespace polsett {
namespace xml {

enum class ScheduleVariant {
  FrequencyAndRepeat,  // client scan, application-control scan, data-at-rest scan
  RepeatWeeks,         // tune-up, vulnerability scan: weekday always, no frequency
  FrequencyOnly,       // patch scan
};

// The ScanSchedule group of a schedule.
void ScanSchedule(const SCHD_COMMON_SETTINGS& schd, ScheduleVariant eVariant, Elements& xml);

// "on"/"off" of the schedule's own switch.
inline std::string ScheduleSwitch(const SCHD_COMMON_SETTINGS& schd) {
  return OnOff(schd.ScheduleScan);
}

enum class RowShape { Labelled, Valued, Item, Number, End };

// One element of a schedule renderer's table. pfnValue gives the value of
// a valued group, an item or a number item; pfnWhen, when set, writes the
// row only for the records it accepts.
template <typename Record>
struct SchdRow {
  RowShape eShape;
  const char* pszTag;
  const char* pszKey;
  std::string (*pfnValue)(const Record&);
  const char* pszFail;
  bool (*pfnWhen)(const Record&) = nullptr;
};

template <typename Record>
void WriteRows(const Record& r, std::initializer_list<SchdRow<Record>> rows, Elements& xml) {
  for (const SchdRow<Record>& row : rows) {
    if (row.pfnWhen != nullptr && !row.pfnWhen(r)) continue;
    switch (row.eShape) {
      case RowShape::Labelled:
        xml.OpenLabelled(row.pszTag, row.pszKey, row.pszFail);
        break;
      case RowShape::Valued:
        xml.OpenValued(row.pszTag, row.pszKey, row.pfnValue(r), row.pszFail);
        break;
      case RowShape::Item:
      case RowShape::Number:
        xml.Item(row.pszTag, row.pszKey, row.pfnValue(r), row.pszFail);
        break;
      case RowShape::End:
        xml.End(row.pszTag, row.pszFail);
        break;
    }
  }
}

}  // namespace xml
}  // namespace polsett

#endif
