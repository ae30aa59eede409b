// The texts of an older file: update URLs too long for the clients, the
// policy-name format, and the scan exclusions of release 5.0, whose paths
// may carry a stray U+00C2 from a wrong conversion of that release.
#include <platform/win32.h>

#include <cstring>
#include <string>
#include <vector>

#include "polimport/convert_work.h"
#include "internal/internal.h"

namespace convert_policies {

namespace {

constexpr size_t kMaxUrlChars = 255;
constexpr size_t kNameChars = 260;  // the policy name buffer, terminator included
constexpr size_t kPathUnits = 260;  // an exclusion path, terminator included
constexpr char16_t kStrayMark = u'\u00C2';

struct ScanExclusion {
  WORD wPolicyId;
  std::u16string wstrPath;
  BYTE bIncludeSubFolder;
  BYTE bExcludeFor;
};

bool IsAsciiLetter(char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }

// The decoded path; a path that does not fit its 260 units with the
// terminator stops the conversion with 1 rather than being cut.
std::u16string DecodedPath(ConvertWork& work, const char* pszEncoded) {
  if (pszEncoded == nullptr) return std::u16string();
  CppSQLite3BlobBuffer blob;
  blob.setEncoded(pszEncoded);
  const unsigned char* pBytes = blob.getBinary();
  const size_t nBytes = static_cast<size_t>(blob.binaryLength());
  std::u16string wstrPath(nBytes / sizeof(char16_t), u'\0');
  if (!wstrPath.empty()) std::memcpy(&wstrPath[0], pBytes, wstrPath.size() * sizeof(char16_t));
  wstrPath.resize(std::char_traits<char16_t>::length(wstrPath.c_str()));
  if (nBytes > kPathUnits * sizeof(char16_t) || wstrPath.size() >= kPathUnits) {
    work.Call().Log(DBLOG_ERROR, "Scan exclusion path of %zu bytes does not fit.", nBytes);
    throw ConvertStop{ERR_MIRELUND_INVALID_PARAM};
  }
  return wstrPath;
}

// Removes U+00C2 from the start on, one at a time, until none is left or
// the one found is the first character: a path that begins with it keeps
// every one.
void RemoveStrayMarks(std::u16string& wstrPath) {
  for (size_t nAt = wstrPath.find(kStrayMark); nAt != std::u16string::npos && nAt != 0;
       nAt = wstrPath.find(kStrayMark))
    wstrPath.erase(nAt, 1);
}

std::vector<ScanExclusion> ReadScanExclusions(ConvertWork& work) {
  work.CheckRowsRead(polimport::FileTables::ScanExclusions, "main");
  std::vector<ScanExclusion> vtEntries;
  CppSQLite3Table rows = work.Call().Load("select * from ScanExclusion order by PolicyId ASC;", {});
  for (int nRow = 0; nRow < rows.numRows(); ++nRow) {
    rows.setRow(nRow);
    vtEntries.push_back({static_cast<WORD>(rows.getIntField("PolicyId")),
                         DecodedPath(work, rows.fieldText("Path")),
                         static_cast<BYTE>(rows.getIntField("IncludeSubFolder")),
                         static_cast<BYTE>(rows.getIntField("ExcludeFor"))});
  }
  return vtEntries;
}

}  // namespace

void RemoveLongUpdateUrls(ConvertWork& work) {
  DWORD dwProbe = 0;
  if (IsTableExists(&work.Imp(), &dwProbe, "UpdateURLs") <= 0) return;
  polsett::SectionCall& call = work.Call();
  call.Log(DBLOG_DEBUG, "record present in TABLE_NAME_UPDATE_URLS.");
  CppSQLite3Table rows = call.Load("select URL from UpdateURLs order by Position;", {});
  for (int nRow = 0; nRow < rows.numRows(); ++nRow) {
    rows.setRow(nRow);
    const char* pszUrl = rows.fieldText(0);
    if (pszUrl == nullptr || std::strlen(pszUrl) <= kMaxUrlChars) continue;
    call.Log(DBLOG_ERROR, "Removing URL from  table because of the length > 255. URL is:");
    call.Log(DBLOG_ERROR, "%s", pszUrl);
    // Every policy that lists the URL loses it.
    call.Run("delete from UpdateURLs where URL = %Q;", {pszUrl});
  }
}

BYTE ReadPolicyNameFormat(ConvertWork& work) {
  CppSQLite3Table rows = work.Call().Load("select PolicyName from policy;", {});
  rows.setRow(0);  // a file without policies fails here
  const char* pszName = rows.fieldText(0) != nullptr ? rows.fieldText(0) : "";
  if (std::strlen(pszName) >= kNameChars) throw ConvertStop{ERR_MIRELUND_INVALID_PARAM};
  if (IsAsciiLetter(pszName[0])) {
    work.Call().Log(DBLOG_INFO, "File is from ORV 5.0 version.");
    // The names are read as C texts: one holding a zero byte would be
    // imported as the name before it.
    work.CheckRowsRead(polimport::FileTables::NarrowPolicyNames, "main");
    return 0;
  }
  work.Call().Log(DBLOG_INFO, "Policy is in blob, so imported file is after ORV 5.0 version.");
  return 1;
}

void RewriteScanExclusions(ConvertWork& work) {
  DWORD dwProbe = 0;
  if (IsTableExists(&work.Imp(), &dwProbe, "ScanExclusion") <= 0) return;
  polsett::SectionCall& call = work.Call();
  call.Log(DBLOG_INFO, "Updating TABLE_NAME_SCAN_EXCLUSION.");
  std::vector<ScanExclusion> vtEntries = ReadScanExclusions(work);
  if (vtEntries.empty()) return;
  call.Run("delete from ScanExclusion;", {});
  CppSQLite3BlobBuffer blob;
  for (ScanExclusion& entry : vtEntries) {
    RemoveStrayMarks(entry.wstrPath);
    blob.setBinary(reinterpret_cast<const unsigned char*>(entry.wstrPath.data()),
                   static_cast<int>(entry.wstrPath.size() * sizeof(char16_t)));
    call.Run(
        "insert into ScanExclusion (PolicyId, Path, IncludeSubFolder, ExcludeFor ) values "
        "(%d, %Q, %d, %d);",
        {entry.wPolicyId, blob.getEncoded(), entry.bIncludeSubFolder, entry.bExcludeFor});
  }
}

}  // namespace convert_policies
