// How the export tool writes JSON text. Every exporter builds its text in
// memory with the pretty writer (four-blank indents, which never reach a
// file: WriteJsonFile rewrites the text compact):
//
//   JsonText text;                       // the buffer
//   JsonWriter writer(text);             // writes into it
//   writer.StartObject();
//   writer.Key("id");
//   WriteIdText(writer, policy.PolicyId);            // "12"
//   writer.Key("policyName");
//   WriteWideField(writer, policy.PolicyName, 256);  // UTF-16 -> UTF-8
//   writer.Key("policyGUID");
//   writer.String(policy.GUID);                      // 8-bit, as stored
//   writer.Key("policyType");
//   WriteInt32(writer, 2);
//   writer.EndObject();
//   std::string strJson(text.GetString(), text.GetSize());
//
// Keys are short ASCII literals written in the order the importer expects.
// Every stored number goes through WriteInt32: byte and 16-bit fields come
// out as their unsigned value, 32-bit fields as signed 32-bit numbers, so a
// u32 of 2^31 or more is written negative; the importing release reads the
// files that way. A 64-bit value is written with writer.Int64 only where the
// format asks for it (WriteInt32 refuses wider fields at compile time).
// Texts are standard JSON in UTF-8; non-ASCII characters stay raw bytes,
// quotation marks, backslashes and control characters are escaped.
#ifndef LODESTOW_JSONWRITE_H
#define LODESTOW_JSONWRITE_H

#include <platform/win32.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <cstdint>
#include <type_traits>

typedef rapidjson::StringBuffer JsonText;
typedef rapidjson::PrettyWriter<JsonText> JsonWriter;

// A stored number (an integer field of at most 32 bits) as a signed 32-bit
// JSON number (see above).
template <typename Int>
bool WriteInt32(JsonWriter& writer, Int value) {
  static_assert(std::is_integral<Int>::value && sizeof(Int) <= sizeof(int32_t),
                "a field of at most 32 bits");
  return writer.Int(static_cast<int32_t>(static_cast<uint32_t>(value)));
}

// An identifier the importer reads as text: "%d" of the value, as a string.
bool WriteIdText(JsonWriter& writer, int nValue);

// A UTF-16 field of a record (cchField characters, read up to its
// terminator; packed records may place it at an odd address) converted to
// UTF-8 with ConvertWideCharToUTF8. A std::u16string s is written as
// WriteWideField(writer, s.c_str(), s.size() + 1).
bool WriteWideField(JsonWriter& writer, const void* pvField, size_t cchField);

#endif
