/*
 * Checks, reformats and stores one JSON text. The text is made valid UTF-8 if needed, parsed into
 * a rapidjson document, serialised again with the compact writer and handed to WriteOwnerOnlyFile.
 * Each failure is logged with the path and the cause.
 */
#include "lodestow_policy/jsonfile.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "lodestow_policy/ownerfile.h"
#include "lodestow_policy/toollog.h"
#include "lodestow_policy/utf8text.h"

bool WriteJsonFile(const std::u16string& wstrPath, const std::string& strJson) {
  CToolLog log(u"WriteJsonFile");
  // Narrow fields are copied into the texts as stored; whatever of them is
  // not UTF-8 becomes U+FFFD here, the one door of every JSON file.
  std::string strValid;
  // A valid text is used in place; strValid is filled only when a copy with replacements is
  // needed, and strText refers to whichever one applies.
  const bool bValid = IsValidUtf8(strJson);
  if (!bValid) {
    strValid = ValidUtf8(strJson);
    log.Write(TOOLLOG_PROGRESS, u"Bytes that are not UTF-8 replaced in %s.", wstrPath.c_str());
  }
  const std::string& strText = bValid ? strJson : strValid;
  rapidjson::Document document;
  // Parsing with an explicit size means an empty text fails here as a parse error.
  document.Parse(strText.data(), strText.size());
  if (document.HasParseError()) {
    log.Write(TOOLLOG_ERROR, u"Json of %s does not parse at offset %u: %hs", wstrPath.c_str(),
              static_cast<unsigned>(document.GetErrorOffset()),
              rapidjson::GetParseError_En(document.GetParseError()));
    return false;
  }
  rapidjson::StringBuffer compact;
  rapidjson::Writer<rapidjson::StringBuffer> writer(compact);
  // Writing the document back through the plain Writer drops the pretty writer's indents and line
  // ends.
  document.Accept(writer);

  // Only OpenFailed returns inside the switch; WriteFailed breaks out to the shared log line
  // below. Both log lines read GetLastError, which WriteOwnerOnlyFile leaves set to the cause.
  switch (WriteOwnerOnlyFile(wstrPath, compact.GetString(), compact.GetSize())) {
    case FileWriteResult::Written:
      return true;
    case FileWriteResult::OpenFailed:
      log.Write(TOOLLOG_ERROR, u"Cannot create %s. Error(%lu)", wstrPath.c_str(), GetLastError());
      return false;
    case FileWriteResult::WriteFailed:
      break;
  }
  log.Write(TOOLLOG_ERROR, u"Cannot write %s. Error(%lu)", wstrPath.c_str(), GetLastError());
  return false;
}
