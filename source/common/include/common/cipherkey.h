// The keys of the password cipher, and the AES key under which the MySQL
// server encrypts the stored security key values, are installation settings,
// so that an installation can set its own. All are read from one INI file:
//
//   file:    the path in the environment variable ORV_CIPHER_KEYS_FILE, or
//            "orvcipher.ini" beside the module (library or program) that
//            holds this code when the variable is unset or empty
//   section: [Cipher]
//   keys:    LibraryKey      (the database library's key)
//            ExportKey       (the migration export tool's key)
//            SecurityKeyAes  (the database library's AES key of the stored
//                             security key values, 26 letters and digits)
//
// A missing file, section or key, or an empty value, gives the built-in
// default of that key. The keys are kept between calls; a change of the
// file (another file, size or modification time) is seen within a tenth of a
// second, another path at once. Changing a
// key makes every text stored under the old one unreadable, so it is set
// once, at installation.
#ifndef COMMON_CIPHERKEY_H
#define COMMON_CIPHERKEY_H

#include <string>

#define ORV_CIPHER_KEYS_ENV "ORV_CIPHER_KEYS_FILE"
#define ORV_CIPHER_KEYS_FILE_NAME "orvcipher.ini"
#define ORV_CIPHER_KEYS_SECTION "Cipher"

enum class CipherKeyKind {
  Library,         // LibraryKey
  ExportTool,      // ExportKey
  SecurityKeyAes,  // SecurityKeyAes
};

// The key's bytes (the setting's UTF-8 text).
std::string GetCipherKey(CipherKeyKind eKind);

// The built-in defaults.
const char* DefaultCipherKey(CipherKeyKind eKind);

#endif
