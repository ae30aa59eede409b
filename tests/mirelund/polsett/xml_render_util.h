// Helpers of the XML renderer tests: a renderer's output checked by a real
// XML parser, and tables of cases (a change to a base record, the elements
// that must and must not appear).
#ifndef MIRELUND_POLSETT_TEST_XML_RENDER_UTIL_H
#define MIRELUND_POLSETT_TEST_XML_RENDER_UTIL_H

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "wide_field.h"
#include "xml_check.h"

namespace polsett_test {

using RenderCall = std::function<bool(std::string*)>;

// The output of a renderer that must succeed; it must be well-formed XML.
inline std::string Rendered(const RenderCall& render) {
  std::string strXml = "left over from before";
  EXPECT_TRUE(render(&strXml));
  const xmltest::XmlDoc doc(strXml);
  EXPECT_TRUE(doc.WellFormed()) << doc.Error() << "\n" << strXml;
  return strXml;
}

template <typename Record>
struct RenderCase {
  const char* pszName;
  void (*pfnChange)(Record&);
  std::vector<std::string> vtPresent;  // exact element texts
  std::vector<std::string> vtAbsent;   // texts that must not appear
};

// Runs every case on a copy of base through render(record, out).
template <typename Record>
void RunCases(const Record& base, const std::function<bool(const Record&, std::string*)>& render,
              const std::vector<RenderCase<Record>>& cases) {
  for (const RenderCase<Record>& c : cases) {
    SCOPED_TRACE(c.pszName);
    Record record = base;
    c.pfnChange(record);
    const std::string strXml = Rendered([&](std::string* p) { return render(record, p); });
    for (const std::string& strPart : c.vtPresent)
      EXPECT_NE(strXml.find(strPart), std::string::npos) << strPart << "\nin\n" << strXml;
    for (const std::string& strPart : c.vtAbsent)
      EXPECT_EQ(strXml.find(strPart), std::string::npos) << strPart << "\nin\n" << strXml;
  }
}

using mirelund_test::U16;

}  // namespace polsett_test

#endif
