// The common part of the schedule sections (client scan, application scan,
// tune-up, vulnerability scan, patch scan and the scheduled DLP scan). Their
// tables name the common columns in three ways and put the task's own
// columns between the common head and the common tail:
//
//   Daily   ScheduleScan,SchdFrequency,SchdWeekday,SchdDate,SchdStartHrs,
//           SchdStartMin,SchdRepeatScan,SchdRepeatHrs,SchdRepeatDays,
//           OfflineNotification                  (client, application, DLP scan)
//   Weekly  ScheduleScan,SchdWeekday,SchdStartHrs,SchdStartMin,SchdRepeatScan,
//           SchdRepeatWeeks (into SchdRepeatDays),OfflineNotification
//                                                (tune-up, vulnerability scan)
//   Patch   scan,frequency,weekday,date,start_hrs,start_min,
//           offline_notification                 (schedule_pm_Settings)
//   tail    SkipOption,ValidityMins,SystemTime   (all)
//
// Fields without a column keep the constructor's values and are never
// stored. SystemTime is kept as 64-bit seconds since 1970 (UTC) with the
// seconds dropped: 10:15:42 reads back as 10:15:00 with its day of the week
// and the milliseconds the record held; 0 or less leaves the field as it
// was. The column is read with the 64-bit parse, so times past 2038 keep.
#ifndef MIRELUND_POLSETT_SCHEDULE_COMMON_H
#define MIRELUND_POLSETT_SCHEDULE_COMMON_H

#include <platform/win32.h>

#include "polsett/frame/columns.h"
#include "polsett/sections/schedule_records.h"
#include "polsett/frame/section_rows.h"
#include "polsett/frame/stored_tables.h"

namespace polsett {

enum class SchdNaming { Daily, Weekly, Patch };

// The common columns before the task's own, over SCHD_COMMON_SETTINGS.
FieldTable SchdHeadColumns(SchdNaming eNaming);
// The common columns after the task's own, over SCHD_COMMON_SETTINGS.
FieldTable SchdTailColumns();

// A schedule table: the naming of its common head, the task's columns
// between head and tail, and those after the tail (the client scan's boot
// options; empty for the others).
struct ScheduleLayout {
  SchdNaming eNaming;
  FieldTable own;
  FieldTable ownAfterTail = FieldTable(nullptr, 0);
};

// The table's columns in the layout's parts, as the import checks them.
StoredTable ScheduleStoredTable(const char* pszTable, const ScheduleLayout& layout);

// ReadMainRow / WriteMainRow of a schedule record R (any record with a
// SchdCommon member), its columns in the layout's order.
template <typename R>
bool ReadSchedule(SectionCall& call, const MainTable& table, WORD wPolicyId,
                  const ScheduleLayout& layout, R* pRecord) {
  return ReadMainRow(call, table, wPolicyId,
                     {{SchdHeadColumns(layout.eNaming), &pRecord->SchdCommon},
                      {layout.own, pRecord},
                      {SchdTailColumns(), &pRecord->SchdCommon},
                      {layout.ownAfterTail, pRecord}});
}

template <typename R>
bool WriteSchedule(SectionCall& call, const MainTable& table, WORD wPolicyId,
                   const ScheduleLayout& layout, const R* pRecord) {
  return WriteMainRow(call, table, wPolicyId,
                      {{SchdHeadColumns(layout.eNaming), &pRecord->SchdCommon},
                       {layout.own, pRecord},
                       {SchdTailColumns(), &pRecord->SchdCommon},
                       {layout.ownAfterTail, pRecord}});
}

}  // namespace polsett

#endif
