// The DLP catalogues of a server's size, as the DLP benchmarks and the export
// tool's seeding program (lodestow_seed) load them: 1,000 applications in 20
// categories, 300 file types, 5 confidential-data categories of 20
// sub-categories each applying to 50 of 200 countries, 200 dictionaries, and
// white lists of 100 applications, 100 domains and 50 network shares; and the
// selection of about half of every list. The catalogues reach the database
// through the preconfigured policy's first DLP write (Catalogues()), the
// administrator's lists as statements of their own.
#ifndef ORV_BENCH_DLP_CATALOGUE_H
#define ORV_BENCH_DLP_CATALOGUE_H

#include <platform/win32.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "sqlite_file.h"
#include "polsett/records.h"

namespace dlpbench {

inline std::string Name(const char* pszStem, int nId) { return pszStem + std::to_string(nId); }

inline std::vector<DLP_APP_CATEGORY_STATUS> Applications() {
  std::vector<DLP_APP_CATEGORY_STATUS> vtCategories(20);
  for (int c = 0; c < 20; ++c) {
    vtCategories[c].CategoryId = static_cast<DWORD>(c + 1);
    vtCategories[c].CategoryName = Name("Application category ", c + 1);
    for (int a = 0; a < 50; ++a) {
      const int nId = c * 50 + a + 1;
      DLP_APPLICATION_STATUS app;
      app.LocalAppId = static_cast<DWORD>(nId);
      app.AppName = Name(nId % 2 ? "application " : "Application ", 1000 - nId);
      app.Platform = static_cast<BYTE>(1 + nId % 3);
      app.vtApplicationId = {Name("com.vendor.product", nId)};
      if (nId % 3 == 0) app.vtApplicationId.push_back(Name("com.vendor.helper", nId));
      vtCategories[c].vtApplications.push_back(app);
    }
  }
  return vtCategories;
}

// Categories 1 to 11 without 5, whose members are the custom file types.
inline std::vector<DLP_CATEGORY_STATUS> FileTypes() {
  std::vector<DLP_CATEGORY_STATUS> vtCategories;
  int nId = 1;
  for (DWORD dwCategory = 1; dwCategory <= 11; ++dwCategory) {
    DLP_CATEGORY_STATUS category;
    category.Id = dwCategory;
    category.Name = Name("File type category ", static_cast<int>(dwCategory));
    if (dwCategory != 5) {
      for (int f = 0; f < 30; ++f, ++nId) {
        DLP_FILE_TYPE_STATUS fileType;
        fileType.FileTypeId = static_cast<DWORD>(nId);
        fileType.FileTypeName = Name("type", nId);
        for (int m = 0; m <= nId % 3; ++m) fileType.vtMimeTypes.push_back(Name("application/x-", nId * 10 + m));
        category.vtFileTypes.push_back(fileType);
      }
    }
    vtCategories.push_back(category);
  }
  return vtCategories;
}

inline std::vector<DLP_CATEGORY_STATUS> ConfidentialData() {
  std::vector<DLP_CATEGORY_STATUS> vtCategories(5);
  for (int c = 0; c < 5; ++c) {
    vtCategories[c].Id = static_cast<DWORD>(c + 1);
    vtCategories[c].Name = Name("Confidential category ", c + 1);
    for (int s = 0; s < 20; ++s) {
      DLP_CATEGORY_STATUS sub;
      const int nSub = c * 20 + s + 1;
      sub.Id = static_cast<DWORD>(nSub);
      sub.Name = Name("Sub-category ", nSub);
      for (int k = 0; k < 50; ++k) {
        const int nCountry = (nSub + 4 * k) % 200 + 1;  // 50 different countries of 200
        DLP_CDATA_COUNTRY_STATUS country;
        country.CountryId = static_cast<DWORD>(nCountry);
        country.CountryName = Name("Country ", nCountry);
        country.CountryCode = Name("C", nCountry);
        sub.vtCountries.push_back(country);
      }
      vtCategories[c].vtSubCategories.push_back(sub);
    }
  }
  return vtCategories;
}

// The three catalogues, as the preconfigured policy's first DLP write takes
// them.
inline DLP_SETTINGS Catalogues() {
  DLP_SETTINGS seed;
  seed.vtAppCategories = Applications();
  seed.vtFileTypeCategories = FileTypes();
  seed.vtCDataCategories = ConfidentialData();
  return seed;
}

// The inserts of the administrator's lists: dictionaries, white lists and
// custom file types.
inline std::vector<std::string> AdministratorListStatements() {
  std::vector<std::string> vtSql;
  std::string strKeywords;
  for (int k = 0; k < 30; ++k) strKeywords += Name("keyword", k) + "\n";
  for (int d = 1; d <= 200; ++d) {
    vtSql.push_back(orvbench::Sql("insert into DlpGlobalDictionary values (%d, %Q, 'd', %Q, 30);",
                                  d, Name("Dictionary ", d).c_str(), strKeywords.c_str()));
  }
  for (int i = 1; i <= 100; ++i) {
    vtSql.push_back(orvbench::Sql("insert into DlpGlobalAppWhiteList values (%d, %Q, %Q, %Q, 1);",
                                  i, Name("app", i).append(".exe").c_str(), Name("App ", i).c_str(),
                                  Name("id-", i).c_str()));
    vtSql.push_back(orvbench::Sql("insert into DlpGlobalDomainWhiteList values (%d, %Q);", i,
                                  Name("domain", i).append(".example").c_str()));
  }
  for (int i = 1; i <= 50; ++i) {
    vtSql.push_back(orvbench::Sql("insert into DlpGlobalNetShareWhiteList values (%d, %Q, 1);", i,
                                  Name("\\\\server\\share", i).c_str()));
  }
  for (int i = 1; i <= 20; ++i) {
    vtSql.push_back(orvbench::Sql("insert into DlpGlobalCustomFileTypes values (%d, %Q);", 1000 + i,
                                  Name("custom", i).c_str()));
  }
  return vtSql;
}

// The administrator's lists through a connection that runs statements
// (orvbench::SqliteFile).
template <typename Db>
void FillAdministratorLists(Db& db) {
  for (const std::string& strSql : AdministratorListStatements()) db.Run(strSql);
}

// Every other entry of every list selected.
template <typename E>
void SelectHalf(std::vector<E>& vtEntries) {
  for (size_t i = 0; i < vtEntries.size(); ++i) vtEntries[i].status = i % 2 ? 0 : 1;
}

inline void SelectHalf(DLP_SETTINGS& settings) {
  for (DLP_APP_CATEGORY_STATUS& category : settings.vtAppCategories) SelectHalf(category.vtApplications);
  for (DLP_CATEGORY_STATUS& category : settings.vtFileTypeCategories) SelectHalf(category.vtFileTypes);
  SelectHalf(settings.vtCDataCategories);
  for (DLP_CATEGORY_STATUS& category : settings.vtCDataCategories) {
    SelectHalf(category.vtSubCategories);
    for (DLP_CATEGORY_STATUS& sub : category.vtSubCategories) SelectHalf(sub.vtCountries);
  }
  SelectHalf(settings.vtDictionaries);
  SelectHalf(settings.vtAppWhiteList);
  SelectHalf(settings.vtDomainWhiteList);
  SelectHalf(settings.vtNetShareWhiteList);
}

}  // namespace dlpbench

#endif
