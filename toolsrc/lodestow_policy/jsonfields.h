// Keyed values of the policy document, written through the document's
// JsonWriter with the value conventions of jsonwrite.h:
//
//   CJsonOut out(writer);
//   out.Number("stp", pScan->ScanType);        // stored number, signed 32-bit
//   out.Text("lips", rule.IPAddressStart);     // 8-bit field up to its NUL
//   out.Wide("exnm", rule.ExceptionName, 100); // UTF-16 field -> UTF-8
//   out.BeginArray("exclns");
//   ...
//   out.EndArray();
//
// A write that fails (the writer refuses a token, a text cannot be
// converted) throws CJsonWriteError: the section builder's frame catches it
// like any other exception while writing and fails the section, so a
// builder never hands on a document with a value missing.
#ifndef LODESTOW_JSONFIELDS_H
#define LODESTOW_JSONFIELDS_H

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "lodestow_policy/jsonwrite.h"

class CJsonWriteError : public std::runtime_error {
public:
  CJsonWriteError() : std::runtime_error("JSON write failed") {}
};

// The UTF-8 form of a UTF-16 field of cchField characters (up to its
// terminator); throws CJsonWriteError when it cannot be converted.
std::string WideFieldUtf8(const void* pvField, size_t cchField);

class CJsonOut {
public:
  explicit CJsonOut(JsonWriter& writer) : m_writer(writer) {}

  // A stored integer field or a constant.
  template <typename Int>
  void Number(const char* pszKey, Int value) {
    Key(pszKey);
    Check(WriteInt32(m_writer, value));
  }

  // A boolean where the file's format asks for one.
  void Bool(const char* pszKey, bool bValue) {
    Key(pszKey);
    Check(m_writer.Bool(bValue));
  }

  // An identifier the importer reads as text ("%d").
  void IdText(const char* pszKey, int nValue);

  // 8-bit text as stored: a fixed field is read up to its terminator (or
  // its whole width).
  template <size_t N>
  void Text(const char* pszKey, const char (&field)[N]) {
    Key(pszKey);
    TextElement(field, strnlen(field, N));
  }
  void Text(const char* pszKey, const std::string& strText);
  void TextElement(const std::string& strText) { TextElement(strText.data(), strText.size()); }
  void TextElement(const char* pText, size_t nLength);
  // Every text of the list as one array of strings.
  void TextArray(const char* pszKey, const std::vector<std::string>& vtTexts);

  // A UTF-16 field of cchField characters, converted to UTF-8.
  void Wide(const char* pszKey, const void* pvField, size_t cchField);
  void WideElement(const std::u16string& wstrText);

  void BeginObject(const char* pszKey);
  void BeginObject() { Check(m_writer.StartObject()); }
  void EndObject() { Check(m_writer.EndObject()); }
  void BeginArray(const char* pszKey);
  void EndArray() { Check(m_writer.EndArray()); }
  // A list the importer expects that this export never fills.
  void EmptyArray(const char* pszKey) {
    BeginArray(pszKey);
    EndArray();
  }

  void Key(const char* pszKey) { Check(m_writer.Key(pszKey)); }

private:
  static void Check(bool bOk) {
    if (!bOk) throw CJsonWriteError();
  }

  JsonWriter& m_writer;
};

#endif
