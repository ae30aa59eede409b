// The opening and the successful ends every export shares: for each kind of
// opening, the lines it logs (level and text, under the export's name),
// whether the export may go on, and the code it leaves; each end logs its
// exit line under the export's site, Succeed clears the code, SucceedAsSet
// leaves the code the export's steps set (a "no record" that still ends in
// success).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "log_env.h"
#include "shared/exportentry.h"

namespace {

using exportentry::ExportOpening;
using exportentry::kOpening;
using log_test::LogEnvironment;

::testing::Environment* const g_log = ::testing::AddGlobalTestEnvironment(new LogEnvironment);

// Every line Open logs must name this export after its trailer's " [", and LinesSince checks that
// for each line it reads.
constexpr char kExport[] = "SomeExport";
// No opening sets this code, so a case that expects it shows Open left dwError alone, or was never
// given it.
constexpr DWORD kUntouched = 0xABCDu;

// A logged line cut down to its tag and text. operator== and operator<< let EXPECT_EQ compare
// whole vectors of them and print the ones that differ.
struct Line {
  std::string strTag;  // the level's tag as the log writes it
  std::string strText;
  bool operator==(const Line& other) const {
    return strTag == other.strTag && strText == other.strText;
  }
};

std::ostream& operator<<(std::ostream& os, const Line& line) {
  return os << line.strTag << " " << line.strText;
}

// Each tag is 7 characters wide, which is why kInfo carries a trailing space. LinesSince always
// cuts 7 characters at the tag, so all three compare the same way.
const std::string kError = "[ERROR]";
const std::string kInfo = "[INFO] ";
const std::string kDebug = "[DEBUG]";

// The lines logged after the first cbFrom bytes of the log text, each
// checked to be logged under the export's name.
std::vector<Line> LinesSince(size_t cbFrom) {
  // Only the text logged after cbFrom is read, so lines from earlier tests never reach the
  // comparison.
  const std::string strText = LogEnvironment::Text().substr(cbFrom);
  std::vector<Line> vtLines;
  size_t nStart = 0;
  // Each line must end in "\r\n". A last piece without one is not taken.
  for (size_t nEnd; (nEnd = strText.find("\r\n", nStart)) != std::string::npos; nStart = nEnd + 2) {
    const std::string strLine = strText.substr(nStart, nEnd - nStart);
    const size_t nTag = strLine.find("mirelund.dll ") + 13;
    // The trailer is the last " [" in the line, the site part. For "…mirelund.dll [INFO]  Entry.
    // [shared SomeExport:1]" the tag is "[INFO] ", and the text starts 8 characters after the tag,
    // which gives "Entry.".
    const size_t nTrailer = strLine.rfind(" [");
    EXPECT_NE(strLine.find(std::string(" ") + kExport + ":", nTrailer), std::string::npos) << strLine;
    vtLines.push_back({strLine.substr(nTag, 7), strLine.substr(nTag + 8, nTrailer - nTag - 8)});
  }
  return vtLines;
}

// One opening, the inputs Open receives, and everything it must return, leave and log.
struct OpenCase {
  const char* pszName;
  ExportOpening opening;
  bool bErrorGiven;      // pdwError points at a code
  bool bArgumentsGiven;  // the export's own arguments are there
  bool bGoesOn;          // what Open returns
  DWORD dwCode;          // the code left (when pdwError is given)
  std::vector<Line> vtLines;
};

// Each opening is kOpening with chained modifiers. Where bErrorGiven is false, dwError is never
// passed, so kUntouched is expected. "MissingKeepsCode" shows that kKeepError leaves the code even
// when pdwError is given. "EndLineAfterRefusal" shows the end line logged at error after the
// refusal.
const OpenCase kCases[] = {
    {"Accepted", kOpening, true, true, true, kUntouched, {{kInfo, "Entry."}}},
    {"NullError", kOpening, false, true, false, kUntouched,
     {{kInfo, "Entry."}, {kError, "NULL == pdwError."}}},
    {"NullErrorOwnLine", kOpening.NullError("pdwError == NULL."), false, false, false, kUntouched,
     {{kInfo, "Entry."}, {kError, "pdwError == NULL."}}},
    {"NullErrorAtItsLevel", kOpening.NullError("pdwError is NULL.", DBLOG_INFO), false, true,
     false, kUntouched, {{kInfo, "Entry."}, {kInfo, "pdwError is NULL."}}},
    {"Missing", kOpening, true, false, false, ERR_MIRELUND_INVALID_PARAM,
     {{kInfo, "Entry."}, {kError, "Invalid parameter."}}},
    {"MissingOwnLineAndLevel",
     kOpening.NullError("pdwError is NULL.", DBLOG_INFO)
         .Missing("pArg is NULL.")
         .MissingLevel(DBLOG_INFO),
     true, false, false, ERR_MIRELUND_INVALID_PARAM,
     {{kInfo, "Entry."}, {kInfo, "pArg is NULL."}}},
    {"OwnEntry", kOpening.Entry(DBLOG_DEBUG, "Policy ID : 7 "), true, true, true, kUntouched,
     {{kDebug, "Policy ID : 7 "}}},
    {"NoEntry", kOpening.Entry(exportentry::kNoEntry), true, false, false,
     ERR_MIRELUND_INVALID_PARAM, {{kError, "Invalid parameter."}}},
    {"PresetStays", kOpening.Preset(ERR_MIRELUND_QUERY), true, true, true, ERR_MIRELUND_QUERY,
     {{kInfo, "Entry."}}},
    {"AcceptedCode", kOpening.Accepted(), true, true, true, ERR_MIRELUND_INVALID_PARAM,
     {{kInfo, "Entry."}}},
    {"JointRefusal", kOpening.Joint().Missing("Invalid input."), false, true, false, kUntouched,
     {{kInfo, "Entry."}, {kError, "Invalid input."}}},
    {"MissingKeepsCode", kOpening.Missing("Invalid input.", exportentry::kKeepError), true, false,
     false, kUntouched, {{kInfo, "Entry."}, {kError, "Invalid input."}}},
    {"EndLineAfterRefusal", kOpening.EndLine("Exit."), false, true, false, kUntouched,
     {{kInfo, "Entry."}, {kError, "NULL == pdwError."}, {kError, "Exit."}}},
};

class ExportOpen : public ::testing::TestWithParam<OpenCase> {};

TEST_P(ExportOpen, LogsItsLinesAndLeavesItsCode) {
  const OpenCase& c = GetParam();
  // The log length is taken before the call so that only this call's lines are compared.
  const size_t cbBefore = LogEnvironment::Text().size();
  DWORD dwError = kUntouched;
  // The site is named kExport, so every line carries the name LinesSince checks for.
  const mirelund_log::Site site{kExport, "shared", 1};
  EXPECT_EQ(exportentry::Open(site, c.bErrorGiven ? &dwError : nullptr, c.bArgumentsGiven,
                              c.opening),
            c.bGoesOn);
  EXPECT_EQ(dwError, c.dwCode);
  EXPECT_EQ(LinesSince(cbBefore), c.vtLines);
}

// Each instance is named by its case, so a failure names the opening.
INSTANTIATE_TEST_SUITE_P(Openings, ExportOpen, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.pszName); });

struct EndCase {
  const char* pszName;
  // Succeed receives the code's pointer, while SucceedAsSet ignores it. Because dwAfter equals
  // dwBefore in the SucceedAsSet cases, those cases show the code is left as the steps set it.
  std::function<bool(const mirelund_log::Site&, DWORD*)> end;
  DWORD dwBefore;
  DWORD dwAfter;
  const char* pszLine;
};

const EndCase kEnds[] = {
    {"SucceedClears", [](const auto& site, DWORD* p) { return exportentry::Succeed(site, p); },
     ERR_MIRELUND_NO_RECORD, ERR_MIRELUND_SUCCESS, "Exit."},
    {"SucceedOwnLine",
     [](const auto& site, DWORD* p) { return exportentry::Succeed(site, p, "Done here."); },
     ERR_MIRELUND_INVALID_PARAM, ERR_MIRELUND_SUCCESS, "Done here."},
    {"AsSetKeepsNoRecord", [](const auto& site, DWORD*) { return exportentry::SucceedAsSet(site); },
     ERR_MIRELUND_NO_RECORD, ERR_MIRELUND_NO_RECORD, "Exit."},
    {"AsSetKeepsAnyCode",
     [](const auto& site, DWORD*) { return exportentry::SucceedAsSet(site, "Out."); }, 0x1234u,
     0x1234u, "Out."},
};

class KitEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(KitEnds, LogTheExitLineUnderTheSiteAndSetTheCode) {
  const EndCase& c = GetParam();
  // Each case's function name is different, so a line found in the log belongs to this case's
  // site.
  const std::string strFunction = std::string("KitEnd") + c.pszName;
  const mirelund_log::Site site{strFunction.c_str(), "shared", 7};
  const size_t nStart = LogEnvironment::Text().size();
  DWORD dwError = c.dwBefore;
  EXPECT_TRUE(c.end(site, &dwError));
  EXPECT_EQ(dwError, c.dwAfter);
  const std::string strLog = LogEnvironment::Text().substr(nStart);
  // The INFO tag is followed by two spaces, then the text, then the site written as "[shared
  // <function>:7]".
  const std::string strLine = std::string("[INFO]  ") + c.pszLine + " [shared " + strFunction + ":7]";
  EXPECT_NE(strLog.find(strLine), std::string::npos) << strLog;
  // The first and last "mirelund.dll" sit at the same place only when the prefix occurs once. With
  // the find above, that means exactly one line was logged.
  EXPECT_EQ(strLog.find("mirelund.dll"), strLog.rfind("mirelund.dll")) << "one line only: " << strLog;
}

INSTANTIATE_TEST_SUITE_P(Ends, KitEnds, ::testing::ValuesIn(kEnds),
                         [](const auto& info) { return std::string(info.param.pszName); });

}  // namespace
