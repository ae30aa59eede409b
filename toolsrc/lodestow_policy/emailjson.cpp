// "emailSettings": mail protection, the spam lists, attachment control and
// the watched ports. The trusted mail clients are not part of the document.
#include "lodestow_policy/sections.h"
#include "lodestow_policy/sectionframe.h"

namespace {

// Frame handed to WriteSection for this section: the log name, the "emailSettings" key, the
// message for a missing record and the log lines before and after the fields.
const SECTION_FRAME kFrame = {u"GetEmailSettingInJson",
                              "emailSettings",
                              2,
                              u"NULL == pEmailSetting.",
                              u"Creating Json of EmailSettings.",
                              u"After creating Json of EmailSettings.",
                              TOOLLOG_ERROR};

// Each id becomes one wide-string element, in the vector's order; an empty vector still writes the
// key with an empty array.
void WriteMailIds(CJsonOut& out, const char* pszKey, const std::vector<std::u16string>& vtIds) {
  out.BeginArray(pszKey);
  for (const std::u16string& wstrId : vtIds) out.WideElement(wstrId);
  out.EndArray();
}

// The six ports go out as the record stores them, inside a nested "portcnf" object.
void WritePorts(CJsonOut& out, const EMAIL_SETTINGS& email) {
  out.BeginObject("portcnf");
  out.Number("pop3", email.POP3Port);
  out.Number("imap", email.IMAPPort);
  out.Number("pop3ssl", email.POP3PortOverSSL);
  out.Number("imapssl", email.IMAPPortOverSSL);
  out.Number("smtp", email.SMTPPort);
  out.Number("smtpssl", email.SMTPSSLPort);
  out.EndObject();
}

// Each list follows its own switch ("enwhl" then "emwhl", "enbkl" then "embkl"), and the
// attachment fields are read from the nested AttachmentSettings record rather than from the email
// record itself.
void WriteSettings(CJsonOut& out, const EMAIL_SETTINGS& email) {
  const EMAIL_ATTACHMENT_SETTINGS& attachments = email.AttachmentSettings;
  out.Number("eprt", email.EmailProtection);
  out.Number("trecli", email.TrustedMailClients);
  out.Number("sprot", email.SpamProtection);
  out.Number("sprotl", email.SpamProtLevel);
  out.Number("enwhl", email.WhiteList);
  WriteMailIds(out, "emwhl", email.vtWhiteList);
  out.Number("enbkl", email.BlackList);
  WriteMailIds(out, "embkl", email.vtBlackList);
  out.Number("atctrl", attachments.AttachmentControl);
  out.Number("batmext", attachments.BlockAttachmentMultipleExt);
  out.Number("bvulem", attachments.BlockVulnerableEmails);
  out.Number("batty", attachments.BlockAttachmentType);
  out.TextArray("urspext", attachments.vtExtensions);
  out.Number("scnssl", email.SSLScanning);
  WritePorts(out, email);
}

}  // namespace

// The lambda dereferences pEmailSetting, so it depends on the passed non-null condition; once
// started it always reports success, because none of these writes can fail here.
bool GetEmailSettingInJson(const EMAIL_SETTINGS* pEmailSetting, JsonWriter& writer) {
  return WriteSection(writer, kFrame, pEmailSetting != nullptr, [&](CJsonOut& out, CToolLog&) {
    WriteSettings(out, *pEmailSetting);
    return true;
  });
}
