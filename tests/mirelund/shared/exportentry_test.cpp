// The successful ends of the export kit: each logs its exit line under the
// export's site; Succeed clears the code, SucceedAsSet leaves the code the
// export's steps set (a "no record" that still ends in success).
#include "shared/exportentry.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "log_env.h"

namespace {

::testing::Environment* const kLog =
    ::testing::AddGlobalTestEnvironment(new log_test::LogEnvironment());

struct EndCase {
  const char* pszName;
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
  const std::string strFunction = std::string("KitEnd") + c.pszName;
  const mirelund_log::Site site{strFunction.c_str(), "shared", 7};
  const size_t nStart = log_test::LogEnvironment::Text().size();
  DWORD dwError = c.dwBefore;
  EXPECT_TRUE(c.end(site, &dwError));
  EXPECT_EQ(dwError, c.dwAfter);
  const std::string strLog = log_test::LogEnvironment::Text().substr(nStart);
  const std::string strLine = std::string("[INFO]  ") + c.pszLine + " [shared " + strFunction + ":7]";
  EXPECT_NE(strLog.find(strLine), std::string::npos) << strLog;
  EXPECT_EQ(strLog.find("mirelund.dll"), strLog.rfind("mirelund.dll")) << "one line only: " << strLog;
}

INSTANTIATE_TEST_SUITE_P(Ends, KitEnds, ::testing::ValuesIn(kEnds),
                         [](const auto& info) { return std::string(info.param.pszName); });

}  // namespace
