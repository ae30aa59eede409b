// The fixed sub-folders of the root folder.
#include <pellicor/pellicor.h>
#include <platform/win32.h>

#include <string>

#include "buffer_copy.h"
#include "trace.h"

namespace {

// Root folders use the install root; WebConsoleRoot folders use the result of
// GetAdmnConWebConsoleRootDir, which in turn is root plus "web".
enum class Base { Root, WebConsoleRoot };

struct FolderSpec {
  const char* function;
  Base base;
  // The base text already ends in the separator, so the sub-folder is appended directly and the
  // separator is added after it.
  const char16_t* subFolder;  // without the final separator; empty: the base itself
  // Only these folders are created on demand, and only the last level: the base must already
  // exist.
  bool createWhenMissing;
};

constexpr FolderSpec kBin{"GetAdmnConBinDir", Base::Root, u"", false};
constexpr FolderSpec kConfig{"GetAdmnConConfigDir", Base::Root, u"config", false};
constexpr FolderSpec kVirusLog{"GetAdmnConVirusLogDir", Base::Root, u"clnlog", true};
constexpr FolderSpec kInstallerLog{"GetAdmnConInstallerLogDir", Base::Root, u"instlog", true};
constexpr FolderSpec kEventLog{"GetAdmnConEventLogDir", Base::Root, u"eventlog", true};
constexpr FolderSpec kTemp{"GetAdmnConTempDir", Base::Root, u"temp", false};
constexpr FolderSpec kWebRoot{"GetAdmnConWebConsoleRootDir", Base::Root, u"web", false};
constexpr FolderSpec kWebPage{"GetAdmnConWebConsolePageDir", Base::WebConsoleRoot, u"html", false};
constexpr FolderSpec kWebTemp{"GetAdmnConWebConsoleTempDir", Base::WebConsoleRoot, u"temp", false};
constexpr FolderSpec kClientBuild{"GetAdmnConClientBuildDir", Base::WebConsoleRoot, u"build",
                                  false};

// The base is written straight into the caller's buffer with the caller's byte size, so the base
// alone must fit there too.
bool GetBase(Base base, WCHAR* pwszBuffer, int nSize) {
  return base == Base::Root ? GetAdmnConRootDir(pwszBuffer, nSize)
                            : GetAdmnConWebConsoleRootDir(pwszBuffer, nSize);
}

// An existing directory counts as success. A file of the same name makes CreateDirectoryW fail,
// and so does a missing parent folder.
bool EnsureFolder(const std::u16string& folder) {
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return true;
  }
  return CreateDirectoryW(folder.c_str(), nullptr) != FALSE;
}

bool GetFolder(const FolderSpec& spec, WCHAR* pwszBuffer, int nSize) {
  PEL_LOG(PEL_DEBUG, spec.function, "Called");
  if (pwszBuffer == nullptr) {
    PEL_LOG(PEL_ERROR, spec.function, "Invalid Params.");
    return false;
  }
  const std::size_t capacity = pellicor::WideCapacityOfBytes(nSize);
  if (capacity > 0) pwszBuffer[0] = u'\0';
  if (!GetBase(spec.base, pwszBuffer, nSize)) {
    PEL_LOG(PEL_ERROR, spec.function, "Invalid Params.");
    return false;
  }

  std::u16string folder(pwszBuffer);
  folder += spec.subFolder;
  // Refuse before creating anything: the whole result must fit the buffer.
  const bool appendsSeparator = spec.subFolder[0] != u'\0';
  // Example: a capacity of 14 units with a 13-unit folder plus a separator gives 14 >= 14, which
  // is refused; 12 units plus a separator gives 13 units and a terminator, which fits.
  if (folder.size() + (appendsSeparator ? 1 : 0) >= capacity) {
    PEL_LOG(PEL_ERROR, spec.function, "Buffer too small for the folder.");
    pwszBuffer[0] = u'\0';
    return false;
  }
  if (spec.createWhenMissing && !EnsureFolder(folder)) {
    PEL_LOG(PEL_ERROR, spec.function, "CreateDirectory failed.");
    pwszBuffer[0] = u'\0';
    return false;
  }
  if (appendsSeparator) folder.push_back(plat::kPathSepW);
  // The result is not checked because the size test above already proved that the text and its
  // terminator fit.
  pellicor::CopyToBuffer(pwszBuffer, capacity, folder);

  PEL_LOGW(PEL_INFO, spec.function, u"%s", pwszBuffer);
  PEL_LOG(PEL_DEBUG, spec.function, "Success");
  return true;
}

}  // namespace

ORV_EXPORT bool WINAPI GetAdmnConBinDir(WCHAR* pwszBuffer, int nSize) {
  return GetFolder(kBin, pwszBuffer, nSize);
}
ORV_EXPORT bool WINAPI GetAdmnConConfigDir(WCHAR* pwszBuffer, int nSize) {
  return GetFolder(kConfig, pwszBuffer, nSize);
}
ORV_EXPORT bool WINAPI GetAdmnConVirusLogDir(WCHAR* pwszBuffer, int nSize) {
  return GetFolder(kVirusLog, pwszBuffer, nSize);
}
ORV_EXPORT bool WINAPI GetAdmnConInstallerLogDir(WCHAR* pwszBuffer, int nSize) {
  return GetFolder(kInstallerLog, pwszBuffer, nSize);
}
ORV_EXPORT bool WINAPI GetAdmnConEventLogDir(WCHAR* pwszBuffer, int nSize) {
  return GetFolder(kEventLog, pwszBuffer, nSize);
}
ORV_EXPORT bool WINAPI GetAdmnConClientBuildDir(WCHAR* pwszBuffer, int nSize) {
  return GetFolder(kClientBuild, pwszBuffer, nSize);
}
ORV_EXPORT bool WINAPI GetAdmnConTempDir(WCHAR* pwszBuffer, int nSize) {
  return GetFolder(kTemp, pwszBuffer, nSize);
}
ORV_EXPORT bool WINAPI GetAdmnConWebConsoleRootDir(WCHAR* pwszBuffer, int nSize) {
  return GetFolder(kWebRoot, pwszBuffer, nSize);
}
ORV_EXPORT bool WINAPI GetAdmnConWebConsolePageDir(WCHAR* pwszBuffer, int nSize) {
  return GetFolder(kWebPage, pwszBuffer, nSize);
}
ORV_EXPORT bool WINAPI GetAdmnConWebConsoleTempDir(WCHAR* pwszBuffer, int nSize) {
  return GetFolder(kWebTemp, pwszBuffer, nSize);
}
