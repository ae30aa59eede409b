/*
 * Supplies the column tables for the shared schedule fields, all over SCHD_COMMON_SETTINGS: a head
 * in one of three namings and a common tail. SchdHeadColumns picks the head. ScheduleStoredTable
 * joins head, the task's own columns, tail and the after-tail columns in the same order
 * ReadSchedule and WriteSchedule use.
 */
#include "polsett/sections/schedule_common.h"

namespace polsett {

namespace {

#define SCHD(field) POLSETT_FIELD(SCHD_COMMON_SETTINGS, field)
#define SCHD_AS(field, column) POLSETT_COLUMN(SCHD_COMMON_SETTINGS, field, column)

constexpr FieldColumn kDailyHead[] = {
    SCHD(ScheduleScan),   SCHD(SchdFrequency), SCHD(SchdWeekday),
    SCHD(SchdDate),       SCHD(SchdStartHrs),  SCHD(SchdStartMin),
    SCHD(SchdRepeatScan), SCHD(SchdRepeatHrs), SCHD(SchdRepeatDays),
    SCHD(OfflineNotification),
};

// There is no SchdFrequency, SchdDate or SchdRepeatHrs entry, so those fields are neither read nor
// written for weekly tables.
constexpr FieldColumn kWeeklyHead[] = {
    SCHD(ScheduleScan),   SCHD(SchdWeekday),
    SCHD(SchdStartHrs),   SCHD(SchdStartMin),
    SCHD(SchdRepeatScan), SCHD_AS(SchdRepeatDays, "SchdRepeatWeeks"),
    SCHD(OfflineNotification),
};

// The columns are renamed, and this head has no repeat fields at all.
constexpr FieldColumn kPatchHead[] = {
    SCHD_AS(ScheduleScan, "scan"),         SCHD_AS(SchdFrequency, "frequency"),
    SCHD_AS(SchdWeekday, "weekday"),       SCHD_AS(SchdDate, "date"),
    SCHD_AS(SchdStartHrs, "start_hrs"),    SCHD_AS(SchdStartMin, "start_min"),
    SCHD_AS(OfflineNotification, "offline_notification"),
};

// SystemTime comes last in the tail and is the only %lld placeholder in every schedule statement.
constexpr FieldColumn kTail[] = {SCHD(SkipOption), SCHD(ValidityMins), SCHD(SystemTime)};

#undef SCHD
#undef SCHD_AS

}  // namespace

FieldTable SchdHeadColumns(SchdNaming eNaming) {
  // Every enumerator returns, and the final return also covers any other value, which gets the
  // daily head.
  switch (eNaming) {
    case SchdNaming::Weekly:
      return kWeeklyHead;
    case SchdNaming::Patch:
      return kPatchHead;
    case SchdNaming::Daily:
      break;
  }
  return kDailyHead;
}

FieldTable SchdTailColumns() { return kTail; }

StoredTable ScheduleStoredTable(const char* pszTable, const ScheduleLayout& layout) {
  // Head, own, tail, after-tail: an empty ownAfterTail adds no columns.
  return {pszTable, {SchdHeadColumns(layout.eNaming), layout.own, kTail, layout.ownAfterTail}};
}

}  // namespace polsett
