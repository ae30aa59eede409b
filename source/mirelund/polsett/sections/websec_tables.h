// The tables of the web security section that its readers and writers
// share: the main row and the lists. Each list is given
// with the existence test of the whole-section reader; the other functions
// test it their own way (ListTable::Tested).
#ifndef MIRELUND_POLSETT_WEBSEC_TABLES_H
#define MIRELUND_POLSETT_WEBSEC_TABLES_H

#include <string>

#include "grppol/grppol.h"
#include "polsett/frame/columns.h"
#include "polsett/frame/section_call.h"
#include "polsett/frame/section_rows.h"
#include "polsett/sections/websec_records.h"

namespace polsett::websec {

inline constexpr MainTable kMain = {
    "WebSecSettings",
    "select * from WebSecSettings where PolicyId=%d;",
    "select PolicyId from WebSecSettings where PolicyId=%d;",
    "update WebSecSettings set BrowsingProt=%d,PhishingProt=%d,RestrictCategory=%d,"
    "RestrictWebsites=%d,NotifyUser=%d,WebSecReport=%d,ScheduleInternetAccess=%d,"
    "AllowInternetAccessType=%d where PolicyId=%d;",
    "insert into WebSecSettings (PolicyId,BrowsingProt,PhishingProt,RestrictCategory,"
    "RestrictWebsites,NotifyUser,WebSecReport,ScheduleInternetAccess,AllowInternetAccessType ) "
    "values (%d, %d, %d, %d, %d, %d, %d, %d, %d);",
};

inline constexpr FieldColumn kMainColumns[] = {
    POLSETT_FIELD(WEBSECURITY_SETTINGS, BrowsingProt),
    POLSETT_FIELD(WEBSECURITY_SETTINGS, PhishingProt),
    POLSETT_FIELD(WEBSECURITY_SETTINGS, RestrictCategory),
    POLSETT_FIELD(WEBSECURITY_SETTINGS, RestrictWebsites),
    POLSETT_FIELD(WEBSECURITY_SETTINGS, NotifyUser),
    POLSETT_FIELD(WEBSECURITY_SETTINGS, WebSecReport),
    POLSETT_COLUMN(WEBSECURITY_SETTINGS, stInternetAccess.ScheduleInternetAccess,
                   "ScheduleInternetAccess"),
    POLSETT_COLUMN(WEBSECURITY_SETTINGS, stInternetAccess.AllowInternetAccessType,
                   "AllowInternetAccessType"),
};

// URLs excluded from browsing and phishing protection.
inline constexpr ListTable kBrowsPhishUrls = {
    "WebSecBrowsPhishUrlExclusion",
    POLSETT_TABLE_ID_WEBSEC_URL_EXCLUSION,
    TableTest::HasTable,
    "select * from WebSecBrowsPhishUrlExclusion where PolicyId=%d;",
    "insert into WebSecBrowsPhishUrlExclusion (PolicyId,URL ) values (%d, %Q);",
    "URL",
};

// URLs excluded from category blocking (RESTRICTED_WEBSITES without
// addresses).
inline constexpr ListTable kWebCatUrls = {
    "WebSecWebCategoriesExclusion",
    POLSETT_TABLE_ID_WEBSEC_WEB_CATEGORIES_EXCLUSION,
    TableTest::CatalogueCount,
    "select * from WebSecWebCategoriesExclusion where PolicyId=%d;",
    "insert into WebSecWebCategoriesExclusion (PolicyId,URL,BlockSubdomain ) values (%d, %Q, %d);",
    "URL",
};

// Restricted websites; their addresses hang on their URLID in WebSecURLIP.
inline constexpr ListTable kRestrictedSites = {
    "WebSecRestrictedSites",
    POLSETT_TABLE_ID_WEBSEC_RESTRICTED_SITES,
    TableTest::CatalogueCount,
    "select * from WebSecRestrictedSites where PolicyId=%d;",
    "insert into WebSecRestrictedSites (URLID,PolicyId,URL,BlockSubdomain ) values (NULL, %d, %Q, "
    "%d);",
};

// The time slots of scheduled internet access.
inline constexpr ListTable kAccessTimes = {
    "WebSecInternetAccessTimeSettings",
    POLSETT_TABLE_ID_WEBSEC_INTERNET_ACCESS_TIME_SETTINGS,
    TableTest::CatalogueCount,
    "select * from WebSecInternetAccessTimeSettings where PolicyId=%d;",
    "insert into WebSecInternetAccessTimeSettings (PolicyId,AccessDay,StartTimeHrs,StartTimeMin,"
    "EndTimeHrs,EndTimeMin ) values (%d, %d, %lu, %lu, %lu, %lu);",
};

// URLs reachable outside the internet access slots.
inline constexpr ListTable kAccessUrls = {
    "WebSecInternetAccessUrlExclusion",
    POLSETT_TABLE_ID_WEBSEC_INTERNET_ACCESS_URL_EXCLUSION,
    TableTest::HasTable,
    "select * from WebSecInternetAccessUrlExclusion where PolicyId=%d;",
    "insert into WebSecInternetAccessUrlExclusion (PolicyId,URL ) values (%d, %Q);",
    "URL",
};

inline constexpr FieldColumn kAccessTimeColumns[] = {
    POLSETT_FIELD(WEBSEC_ACCESS_TIME, AccessDay),
    POLSETT_FIELD(WEBSEC_ACCESS_TIME, StartTimeHrs),
    POLSETT_FIELD(WEBSEC_ACCESS_TIME, StartTimeMin),
    POLSETT_FIELD(WEBSEC_ACCESS_TIME, EndTimeHrs),
    POLSETT_FIELD(WEBSEC_ACCESS_TIME, EndTimeMin),
};

inline constexpr FieldColumn kUrlColumn[] = {ElementColumn<std::string>("URL")};

// A restricted site or a category exclusion, without its addresses.
inline constexpr FieldColumn kSiteColumns[] = {
    POLSETT_FIELD(RESTRICTED_WEBSITES, URL),
    POLSETT_FIELD(RESTRICTED_WEBSITES, BlockSubdomain),
};

// The catch of the whole-section reader and writer.
inline constexpr CatchStyle kCatch = TwoLine(DBLOG_DEBUG);

}  // namespace polsett::websec

#endif
