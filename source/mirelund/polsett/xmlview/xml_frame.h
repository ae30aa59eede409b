// The course every section renderer of the XML view runs: "Entry.", the
// record checked, the output cleared, the progress lines around the
// elements (logged at the error level, as the view's readers expect them
// there), "Exit."; anything thrown while the elements are written ends the
// renderer with "Exception generated.". All lines go under the renderer's
// own name.
#ifndef MIRELUND_POLSETT_XML_FRAME_H
#define MIRELUND_POLSETT_XML_FRAME_H

#include <string>

#include "polsett/xmlview/xml_elements.h"
#include "shared/dblog.h"

namespace polsett {
namespace xml {

// The log texts of one renderer.
struct RendererTexts {
  const char* pszNull;      // "NULL == p<Record>."
  const char* pszCreating;  // "Creating XML of ..."
  const char* pszAfter;     // "After creating XML of ..."
};

class RendererFrame {
 public:
  RendererFrame(const mirelund_log::Site& site, const RendererTexts& texts)
      : m_site(site), m_texts(texts) {}

  // "Entry." and the record and output checked.
  bool Enter(const void* pvRecord, const std::string* pstrOut) const;

  // Clears *pstrOut and writes the elements body(Elements&) appends.
  template <typename Body>
  bool Render(std::string* pstrOut, Body&& body) const {
    try {
      pstrOut->clear();
      DBLOG_AS(m_site, DBLOG_ERROR, "%s", m_texts.pszCreating);
      Elements xml(m_site, pstrOut);
      body(xml);
      if (!xml.Ok()) return false;
      DBLOG_AS(m_site, DBLOG_ERROR, "%s", m_texts.pszAfter);
      DBLOG_AS(m_site, DBLOG_INFO, "Exit.");
      return true;
    } catch (...) {
      Caught();
      return false;
    }
  }

  void Caught() const noexcept;
  const mirelund_log::Site& Site() const { return m_site; }

 private:
  mirelund_log::Site m_site;
  RendererTexts m_texts;
};

// The whole course for a renderer that needs nothing before its elements.
template <typename Record, typename Body>
bool RunRenderer(const mirelund_log::Site& site, const RendererTexts& texts, const Record* pRecord,
                 std::string* pstrOut, Body&& body) {
  const RendererFrame frame(site, texts);
  if (!frame.Enter(pRecord, pstrOut)) return false;
  return frame.Render(pstrOut, [&](Elements& xml) { body(*pRecord, xml); });
}

}  // namespace xml
}  // namespace polsett

#endif
