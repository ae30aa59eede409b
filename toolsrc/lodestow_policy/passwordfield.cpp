/*
 * Enciphers a UTF-16 password field and writes it as text. The field is converted to UTF-8 and
 * held in a CWipedText, passed to EncryptData, and only the cipher text is given to the writer.
 */
#include "lodestow_policy/passwordfield.h"

#include "lodestow_policy/toolcipher.h"

namespace {

// Overwrites a clear text when it goes out of scope.
class CWipedText {
public:
  explicit CWipedText(std::string strText) : m_strText(std::move(strText)) {}
  ~CWipedText() {
    // Writing through a volatile pointer keeps the zeroing stores from being dropped as dead;
    // &m_strText[0] is valid even for an empty string.
    volatile char* p = &m_strText[0];
    for (size_t i = 0; i < m_strText.size(); ++i) p[i] = '\0';
  }
  CWipedText(const CWipedText&) = delete;
  CWipedText& operator=(const CWipedText&) = delete;

  const char* c_str() const { return m_strText.c_str(); }

private:
  std::string m_strText;
};

}  // namespace

bool WritePasswordField(CJsonOut& out, CToolLog& log, const char* pszKey, const void* pvField,
                        size_t cchField) {
  // If the conversion fails, WideFieldUtf8 throws before EncryptData runs. If out.Text throws
  // later, the destructor still wipes the clear copy.
  const CWipedText password(WideFieldUtf8(pvField, cchField));
  std::string strCipher;
  if (!EncryptData(password.c_str(), &strCipher)) {
    log.Write(TOOLLOG_ERROR, u"Encryption failed, Exit.");
    return false;
  }
  out.Text(pszKey, strCipher);
  return true;
}
