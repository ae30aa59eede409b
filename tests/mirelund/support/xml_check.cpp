/*
 * Parses the text once with libxml2 when constructed, keeping either the document or the parser's
 * message. Select evaluates an XPath expression into a Nodes holder that owns the XPath context
 * and result and frees them when it goes. Attrs and Names both go through Select and walk its
 * nodes in order. Both throw when the text was not well-formed or the expression does not
 * evaluate.
 */
#include "xml_check.h"

#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <stdexcept>

namespace xmltest {

namespace {

// m_pDoc is kept as void* so the header needs no libxml2 include; this casts it back.
xmlDocPtr Doc(void* pv) { return static_cast<xmlDocPtr>(pv); }

}  // namespace

struct XmlDoc::Nodes {
  xmlXPathContextPtr pContext = nullptr;
  xmlXPathObjectPtr pResult = nullptr;
  ~Nodes() {
    if (pResult != nullptr) xmlXPathFreeObject(pResult);
    if (pContext != nullptr) xmlXPathFreeContext(pContext);
  }
  // A result with no node set, such as one from an expression that yields a number, counts as zero
  // nodes.
  int Size() const { return pResult->nodesetval != nullptr ? pResult->nodesetval->nodeNr : 0; }
  xmlNodePtr At(int i) const { return pResult->nodesetval->nodeTab[i]; }
};

XmlDoc::XmlDoc(const std::string& strText) {
  xmlParserCtxtPtr pParser = xmlNewParserCtxt();
  if (pParser == nullptr) throw std::runtime_error("xmlNewParserCtxt failed");
  // NONET keeps the parser off the network; errors and warnings are silenced and read from the
  // context below instead.
  m_pDoc = xmlCtxtReadMemory(pParser, strText.data(), static_cast<int>(strText.size()), nullptr,
                             "UTF-8", XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (m_pDoc == nullptr) {
    const xmlError* pError = xmlCtxtGetLastError(pParser);
    m_strError = pError != nullptr && pError->message != nullptr ? pError->message : "unknown";
  }
  xmlFreeParserCtxt(pParser);
}

XmlDoc::~XmlDoc() {
  if (m_pDoc != nullptr) xmlFreeDoc(Doc(m_pDoc));
}

std::unique_ptr<XmlDoc::Nodes> XmlDoc::Select(const std::string& strXPath) const {
  auto pNodes = std::make_unique<Nodes>();
  if (m_pDoc == nullptr) throw std::runtime_error("the text is not well-formed: " + m_strError);
  pNodes->pContext = xmlXPathNewContext(Doc(m_pDoc));
  pNodes->pResult = xmlXPathEvalExpression(BAD_CAST strXPath.c_str(), pNodes->pContext);
  // When this throws, pNodes still frees the context it already holds.
  if (pNodes->pResult == nullptr) throw std::runtime_error("bad XPath " + strXPath);
  return pNodes;
}

std::vector<std::string> XmlDoc::Attrs(const std::string& strXPath, const char* pszAttr) const {
  std::unique_ptr<Nodes> pNodes = Select(strXPath);
  std::vector<std::string> vtValues;
  for (int i = 0; i < pNodes->Size(); ++i) {
    // The value comes back with entities decoded and must be freed; a missing attribute gives "".
    xmlChar* pValue = xmlGetProp(pNodes->At(i), BAD_CAST pszAttr);
    vtValues.emplace_back(pValue != nullptr ? reinterpret_cast<const char*>(pValue) : "");
    xmlFree(pValue);
  }
  return vtValues;
}

std::vector<std::string> XmlDoc::Names(const std::string& strXPath) const {
  std::unique_ptr<Nodes> pNodes = Select(strXPath);
  std::vector<std::string> vtNames;
  for (int i = 0; i < pNodes->Size(); ++i)
    vtNames.emplace_back(reinterpret_cast<const char*>(pNodes->At(i)->name));
  return vtNames;
}

}  // namespace xmltest
