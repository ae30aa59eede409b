/*
 * Logs entry and rejects a null record or a null output pointer, checking the record first under
 * the renderer's own text. Caught logs a thrown exception without letting the log itself throw.
 */
#include "polsett/xmlview/xml_frame.h"

namespace polsett {
namespace xml {

bool RendererFrame::Enter(const void* pvRecord, const std::string* pstrOut) const {
  DBLOG_AS(m_site, DBLOG_INFO, "Entry.");
  if (pvRecord == nullptr) {
    DBLOG_AS(m_site, DBLOG_ERROR, "%s", m_texts.pszNull);
    return false;
  }
  if (pstrOut == nullptr) {
    DBLOG_AS(m_site, DBLOG_ERROR, "NULL == pstrXml.");
    return false;
  }
  return true;
}

void RendererFrame::Caught() const noexcept {
  try {
    DBLOG_AS(m_site, DBLOG_ERROR, "Exception generated.");
  } catch (...) {
  }
}

}  // namespace xml
}  // namespace polsett
