// Runs a section builder of the policy document the way the document does
// (inside a top-level object) and gives its output as compact JSON text, to
// be compared with golden texts; key order counts.
#ifndef ORV_TESTS_LODESTOW_SECTION_JSON_H
#define ORV_TESTS_LODESTOW_SECTION_JSON_H

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/pointer.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "lodestow_policy/jsonwrite.h"

namespace lodestow_test {

// The compact form of a JSON value.
inline std::string CompactOf(const rapidjson::Value& value) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  value.Accept(writer);
  return std::string(buffer.GetString(), buffer.GetSize());
}

// The compact form of a JSON text ("<parse error>" when it does not parse),
// so golden texts can be written with blanks and line breaks.
inline std::string Compact(const std::string& text) {
  rapidjson::Document document;
  if (document.Parse(text.c_str(), text.size()).HasParseError()) return "<parse error>";
  return CompactOf(document);
}

// What a builder wrote: its result and the document {"<key>": {...}} as
// compact text.
struct BuiltSection {
  bool bOk = false;
  std::string strDocument;

  // The compact value at a JSON pointer below the section object, such as
  // "/settings/exclns/0/excd"; "<missing>" when there is none.
  std::string At(const std::string& strPointer) const {
    rapidjson::Document document;
    if (document.Parse(strDocument.c_str()).HasParseError() || !document.IsObject() ||
        document.MemberCount() != 1)
      return "<not one section>";
    const rapidjson::Value* pValue =
        rapidjson::Pointer(strPointer.c_str()).Get(document.MemberBegin()->value);
    return pValue ? CompactOf(*pValue) : "<missing>";
  }
  std::string Settings() const { return At("/settings"); }
  // The section's key.
  std::string Key() const {
    rapidjson::Document document;
    if (document.Parse(strDocument.c_str()).HasParseError() || !document.IsObject() ||
        document.MemberCount() != 1)
      return "<not one section>";
    return document.MemberBegin()->name.GetString();
  }
};

// Fills a UTF-16 field of a (packed) record with a text and its terminator.
inline void SetWide(void* pvField, const std::u16string& text) {
  std::memcpy(pvField, text.c_str(), (text.size() + 1) * sizeof(char16_t));
}

// Fills an 8-bit field of a record.
template <size_t N>
void SetText(char (&field)[N], const std::string& text) {
  ASSERT_LT(text.size(), N);
  std::memcpy(field, text.c_str(), text.size() + 1);
}

inline BuiltSection RunBuilder(const std::function<bool(JsonWriter&)>& build) {
  JsonText text;
  JsonWriter writer(text);
  writer.StartObject();
  BuiltSection built;
  built.bOk = build(writer);
  if (built.bOk) {
    writer.EndObject();
    built.strDocument = Compact(std::string(text.GetString(), text.GetSize()));
  }
  return built;
}

// The keys of a policy document in their order: the 8 top keys, then the
// 13 sections (nothing of patch management).
inline std::vector<std::string> PolicyDocumentKeys() {
  return {"id",
          "policyGUID",
          "policyName",
          "policyDescription",
          "policyCreatedBy",
          "policyType",
          "policyVersion",
          "policyFeatureId",
          "scanSettings",
          "emailSettings",
          "idsIpsSettings",
          "webSecuritySettings",
          "firewallSettings",
          "applicationControlSettings",
          "deviceControlSettings",
          "dataLossPreventionSettings",
          "updateSettings",
          "internetSettings",
          "miscellaneousSettings",
          "scheduleSettings",
          "fileActivityMonitorSettings"};
}

// The keys of a JSON object in their order.
inline std::vector<std::string> KeysOf(const rapidjson::Value& object) {
  std::vector<std::string> keys;
  for (const auto& member : object.GetObject()) keys.push_back(member.name.GetString());
  return keys;
}

}  // namespace lodestow_test

#endif
