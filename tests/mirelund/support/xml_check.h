// A real XML parser (libxml2) over the texts of the policy settings XML
// view, for the tests only: is a text well-formed, and what do XPath
// expressions select in it (attribute values come back decoded).
#ifndef MIRELUND_TEST_XML_CHECK_H
#define MIRELUND_TEST_XML_CHECK_H

#include <memory>
#include <string>
#include <vector>

namespace xmltest {

class XmlDoc {
 public:
  explicit XmlDoc(const std::string& strText);
  ~XmlDoc();
  XmlDoc(const XmlDoc&) = delete;
  XmlDoc& operator=(const XmlDoc&) = delete;

  bool WellFormed() const { return m_pDoc != nullptr; }
  // The parser's message when the text is not well-formed.
  const std::string& Error() const { return m_strError; }

  // The decoded value of attribute pszAttr of every element xpath selects,
  // in document order ("" where the element lacks it).
  std::vector<std::string> Attrs(const std::string& strXPath, const char* pszAttr) const;
  // The names of the elements xpath selects, in document order.
  std::vector<std::string> Names(const std::string& strXPath) const;
  size_t Count(const std::string& strXPath) const { return Names(strXPath).size(); }

 private:
  struct Nodes;
  std::unique_ptr<Nodes> Select(const std::string& strXPath) const;

  void* m_pDoc = nullptr;  // xmlDocPtr
  std::string m_strError;
};

}  // namespace xmltest

#endif
