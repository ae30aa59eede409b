// Section 3: mail protection, spam filtering with white and black lists,
// trusted mail clients, attachment control and the watched mail ports.
#ifndef MIRELUND_POLSETT_EMAIL_RECORDS_H
#define MIRELUND_POLSETT_EMAIL_RECORDS_H

#include <platform/win32.h>

#include <string>
#include <vector>

// Attachment control, the last part of EMAIL_SETTINGS (columns of
// EmailSettings, extensions from EsExtensionSettings).
struct EMAIL_ATTACHMENT_SETTINGS {
  BYTE BlockAttachmentMultipleExt = 0;
  BYTE BlockVulnerableEmails = 0;
  BYTE AttachmentControl = 0;
  BYTE BlockAttachmentType = 1;  // 1: all attachments, else the extensions below
  std::vector<std::string> vtExtensions;
};

// Main table EmailSettings.
struct EMAIL_SETTINGS {
  BYTE EmailProtection = 0;
  BYTE TrustedMailClients = 0;
  BYTE SpamProtection = 0;
  BYTE SpamProtLevel = 0;
  BYTE WhiteList = 0;
  BYTE BlackList = 0;
  BYTE SSLScanning = 0;
  DWORD POP3Port = 0;
  DWORD IMAPPort = 0;
  DWORD POP3PortOverSSL = 0;
  DWORD IMAPPortOverSSL = 0;
  DWORD SMTPPort = 0;
  DWORD SMTPSSLPort = 0;
  std::vector<std::u16string> vtWhiteList;          // EmailWhiteBlackList, Type 1
  std::vector<std::u16string> vtBlackList;          // EmailWhiteBlackList, other types
  std::vector<std::u16string> vtTrustedClientList;  // EmailTrustedClientList
  EMAIL_ATTACHMENT_SETTINGS AttachmentSettings;
};

#endif
