// 32-bit unsigned fields (DWORD) through the settings front door: every
// value a writer stores reads back whole, 2^31 and above too, and a stored
// value past the field's range reads as its low 32 bits (a negative one as
// its two's complement), as a statement's integer column gives it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "polsett/polsett.h"
#include "polsett_fixture.h"
#include "section_samples.h"

namespace {

using namespace polsett_test;

// The preconfigured policy: its DLP record seeds the DLP catalogues.
constexpr WORD kPolicy = 0;

// One DWORD field: a record holding the value written through
// DBSetPolicySettings, and the field as DBGetPolicySettings hands it out.
// pszStore sets the stored column to a number (%s) behind the writer's back.
struct DwordField {
  const char* pszName;
  std::function<bool(DWORD dwValue)> write;
  std::function<DWORD()> read;
  const char* pszStore;
};

template <typename R>
bool WriteSection(DWORD dwSection, const R& record) {
  DWORD dwError = 99;
  return DBSetPolicySettings(kPolicy, dwSection, &record, nullptr, &dwError) && dwError == 0;
}

template <typename R, typename Field>
DWORD ReadSection(DWORD dwSection, Field field) {
  DWORD dwError = 99;
  Handed<R> pRecord = GetSection<R>(kPolicy, dwSection, &dwError);
  EXPECT_EQ(dwError, 0u);
  return pRecord != nullptr ? field(*pRecord) : 0xDEADu;
}

DC_DEVICE_TYPE DevType(BYTE byId, DWORD dwValid) {
  DC_DEVICE_TYPE type;
  type.DevTypeId = byId;
  type.Permissions = 1;
  type.ValidPermissions = dwValid;
  return type;
}

// The device catalogue's type 14 with the value as its valid permissions
// (and types 3 and 5, which the writer stores as 14 is), and the policy's
// category 1 holding them.
bool WriteValidPermissions(DWORD dwValue) {
  DC_DEVICE_CATEGORY category;
  category.CategoryId = 1;
  category.CategoryStatus = 1;
  category.vtDevTypes = {DevType(3, 30), DevType(5, 50), DevType(14, dwValue)};
  const std::vector<DC_DEVICE_CATEGORY> vtCatalogue = {category};
  DWORD dwError = 99;
  if (!SetGlobalDevCategoryAndDevTypes(&vtCatalogue, &dwError)) return false;
  DEVICE_CONTROL_SETTINGS settings;
  settings.DeviceControl = 1;
  settings.vtCategories = vtCatalogue;
  return WriteSection(SECTION_DEVICECONTROL_SETTINGS, settings);
}

DWORD ReadValidPermissions() {
  return ReadSection<DEVICE_CONTROL_SETTINGS>(
      SECTION_DEVICECONTROL_SETTINGS, [](const DEVICE_CONTROL_SETTINGS& s) -> DWORD {
        for (const DC_DEVICE_CATEGORY& category : s.vtCategories)
          for (const DC_DEVICE_TYPE& type : category.vtDevTypes)
            if (type.DevTypeId == 14) return type.ValidPermissions;
        return 0xDEADu;
      });
}

// A confidential-data tree of one sub-category holding one country, both
// selected; the policy's DLP record seeds the catalogue from it.
bool WriteTree(DWORD dwSubCatId, DWORD dwCountryId) {
  DLP_CDATA_COUNTRY_STATUS country;
  country.CountryId = dwCountryId;
  country.CountryName = "Far";
  country.CountryCode = "FA";
  country.status = 1;
  DLP_CATEGORY_STATUS sub;
  sub.Id = dwSubCatId;
  sub.Name = "Sub";
  sub.status = 1;
  sub.vtCountries = {country};
  DLP_CATEGORY_STATUS category;
  category.Id = 1;
  category.Name = "Cat";
  category.status = 1;
  category.vtSubCategories = {sub};
  DLP_SETTINGS settings;
  settings.EnableDLP = 1;
  settings.vtCDataCategories = {category};
  return WriteSection(SECTION_DLP_SETTINGS, settings);
}

// The tree's one country.
DLP_CDATA_COUNTRY_STATUS ReadCountryStatus() {
  DLP_CDATA_COUNTRY_STATUS found;
  found.CountryId = 0xDEADu;
  ReadSection<DLP_SETTINGS>(SECTION_DLP_SETTINGS, [&](const DLP_SETTINGS& s) -> DWORD {
    for (const DLP_CATEGORY_STATUS& category : s.vtCDataCategories)
      for (const DLP_CATEGORY_STATUS& sub : category.vtSubCategories)
        for (const DLP_CDATA_COUNTRY_STATUS& country : sub.vtCountries) found = country;
    return 0;
  });
  return found;
}

bool WriteCountry(DWORD dwValue) { return WriteTree(11, dwValue); }
DWORD ReadCountry() { return ReadCountryStatus().CountryId; }

DWORD ReadSubCategory() {
  return ReadSection<DLP_SETTINGS>(SECTION_DLP_SETTINGS, [](const DLP_SETTINGS& s) -> DWORD {
    if (s.vtCDataCategories.empty() || s.vtCDataCategories[0].vtSubCategories.empty())
      return 0xDEADu;
    return s.vtCDataCategories[0].vtSubCategories[0].Id;
  });
}

// A DWORD member of a section's record, the rest of the record a sample's.
// The member is set and got by functions: a packed record's member has no
// address of its own to point to.
template <typename R>
DwordField MemberField(const char* pszName, DWORD dwSection, R (*pfnSample)(int),
                       void (*pfnSet)(R&, DWORD), DWORD (*pfnGet)(const R&),
                       const char* pszStore) {
  return {pszName,
          [=](DWORD dwValue) {
            R record = pfnSample(1);
            pfnSet(record, dwValue);
            return WriteSection(dwSection, record);
          },
          [=] { return ReadSection<R>(dwSection, pfnGet); }, pszStore};
}

DLP_SETTINGS DlpRecord(int) { return DLP_SETTINGS(); }

const DwordField kFields[] = {
    {"device type ValidPermissions", WriteValidPermissions, ReadValidPermissions,
     "update DcGlobalDevTypes set ValidPermissions = %s where DevTypeId = 14;"},
    MemberField<EMAIL_SETTINGS>(
        "email SMTPPort", SECTION_EMAIL_SETTINGS, EmailSample,
        [](EMAIL_SETTINGS& s, DWORD dw) { s.SMTPPort = dw; },
        [](const EMAIL_SETTINGS& s) -> DWORD { return s.SMTPPort; },
        "update EmailSettings set SMTPPort = %s;"),
    MemberField<INTERNET_SETTINGS>(
        "internet ProxyPort", SECTION_INTERNET_SETTINGS, InternetSample,
        [](INTERNET_SETTINGS& s, DWORD dw) { s.ProxyPort = dw; },
        [](const INTERNET_SETTINGS& s) -> DWORD { return s.ProxyPort; },
        "update InternetSettings set ProxyPort = %s;"),
    {"firewall rule PortStart",
     [](DWORD dwValue) {
       FIREWALL_SETTINGS s = FirewallSample(0);
       s.vtExceptions[0].PortStart = dwValue;
       return WriteSection(SECTION_FIREWALL_SETTINGS, s);
     },
     [] {
       return ReadSection<FIREWALL_SETTINGS>(
           SECTION_FIREWALL_SETTINGS, [](const FIREWALL_SETTINGS& s) {
             return s.vtExceptions.empty() ? 0xDEADu : s.vtExceptions[0].PortStart;
           });
     },
     "update FirewallException set PortStart = %s;"},
    MemberField<DLP_SETTINGS>(
        "DLP Action", SECTION_DLP_SETTINGS, DlpRecord,
        [](DLP_SETTINGS& s, DWORD dw) { s.Action = dw; },
        [](const DLP_SETTINGS& s) -> DWORD { return s.Action; },
        "update DlpSettings set Action = %s;"),
    {"DLP country id", WriteCountry, ReadCountry,
     "PRAGMA foreign_keys=OFF; update DlpGlobalCDataCountry set CountryId = %1$s; "
     "update DlpGlobalCDataCountryMap set CountryId = %1$s; "
     "update DlpCDataCountrySettings set CountryId = %1$s; PRAGMA foreign_keys=ON;"},
    {"DLP sub-category id", [](DWORD dwValue) { return WriteTree(dwValue, 7); }, ReadSubCategory,
     "PRAGMA foreign_keys=OFF; update DlpGlobalCDataSubCat set SubCatId = %1$s; "
     "update DlpGlobalCDataCountryMap set SubCatId = %1$s; "
     "update DlpCDataSubCatSettings set SubCatId = %1$s; "
     "update DlpCDataCountrySettings set SubCatId = %1$s; PRAGMA foreign_keys=ON;"},
};

// The stored number's text in the field's statement.
std::string Stored(const char* pszStore, const std::string& strNumber) {
  std::string strSql = pszStore;
  for (const char* pszMark : {"%1$s", "%s"}) {
    for (size_t n = strSql.find(pszMark); n != std::string::npos; n = strSql.find(pszMark))
      strSql.replace(n, std::strlen(pszMark), strNumber);
  }
  return strSql;
}

class DwordFieldsTest : public PolsettTest {
 protected:
  // A fresh "rizuvu.db": the catalogues are seeded once, by the first write.
  void Fresh() {
    Db().close();
    PolsettTest::SetUp();
  }
};

TEST_F(DwordFieldsTest, EveryValueRoundTripsWhole) {
  const DWORD kValues[] = {2147483648u, 4294967295u};
  for (const DwordField& field : kFields) {
    for (DWORD dwValue : kValues) {
      SCOPED_TRACE(std::string(field.pszName) + " " + std::to_string(dwValue));
      Fresh();
      ASSERT_TRUE(field.write(dwValue)) << NewLog();
      EXPECT_EQ(field.read(), dwValue);
    }
  }
}

TEST_F(DwordFieldsTest, StoredValuesPastTheRangeReadAsTheirLow32Bits) {
  struct Stored32 {
    const char* pszStored;
    DWORD dwRead;
  };
  const Stored32 kStored[] = {
      {"-1", 4294967295u},
      {"-2147483648", 2147483648u},
      {"4294967296", 0u},
      {"4294967301", 5u},
  };
  for (const DwordField& field : kFields) {
    Fresh();
    ASSERT_TRUE(field.write(9u)) << field.pszName << "\n" << NewLog();
    for (const Stored32& c : kStored) {
      SCOPED_TRACE(std::string(field.pszName) + " stored " + c.pszStored);
      Exec(Stored(field.pszStore, c.pszStored));
      EXPECT_EQ(field.read(), c.dwRead);
    }
  }
}

// The selection of a country follows its id past 2^31.
TEST_F(DwordFieldsTest, CountryOfAHighIdKeepsItsSelection) {
  for (DWORD dwValue : {2147483648u, 4294967295u}) {
    Fresh();
    ASSERT_TRUE(WriteCountry(dwValue)) << NewLog();
    const DLP_CDATA_COUNTRY_STATUS country = ReadCountryStatus();
    EXPECT_EQ(country.CountryId, dwValue);
    EXPECT_EQ(country.status, 1) << dwValue;
    EXPECT_EQ(country.CountryCode, "FA");
  }
}

}  // namespace
