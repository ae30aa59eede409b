// MD5 digests (RFC 1321) of buffers and files, and comparison with a known
// digest. Every operation gives 1 for success and 0 for failure; the object
// holds no state (each call works on a context of its own).
#ifndef MIRELUND_MD5_H
#define MIRELUND_MD5_H

#include <platform/types.h>

#pragma pack(push, 1)
typedef struct _MD5_CONTEXT {
  DWORD dwCount[2];  // bit count, low word then high word
  BYTE digest[16];
  BYTE buffer[64];
  DWORD dwState[4];
} MD5_CONTEXT;
#pragma pack(pop)
static_assert(sizeof(MD5_CONTEXT) == 104, "MD5_CONTEXT is 104 bytes");

// The operations in their slot order.
class IMd5 {
public:
  virtual int GetMD5OfFile(const char* pszPath, BYTE* pDigest) = 0;
  virtual int GetMD5OfBuffer(const void* pData, int nLen, BYTE* pDigest) = 0;
  virtual int CompareMD5OfFile(const char* pszPath, const BYTE* pExpected, int* pnMatch) = 0;
  virtual int CompareMD5OfBuffer(const void* pData, int nLen, const BYTE* pExpected,
                                 int* pnMatch) = 0;
  virtual int MD5Init(MD5_CONTEXT* pContext) = 0;
  virtual int MD5Update(MD5_CONTEXT* pContext, const BYTE* pData, DWORD dwLen) = 0;
  virtual int MD5Final(MD5_CONTEXT* pContext) = 0;
  virtual int MD5Transform(const DWORD* pdwInput, DWORD* pdwState) = 0;

protected:
  ~IMd5() = default;
};

class CMd5 : public IMd5 {
public:
  int GetMD5OfFile(const char* pszPath, BYTE* pDigest) override;
  int GetMD5OfBuffer(const void* pData, int nLen, BYTE* pDigest) override;
  int CompareMD5OfFile(const char* pszPath, const BYTE* pExpected, int* pnMatch) override;
  int CompareMD5OfBuffer(const void* pData, int nLen, const BYTE* pExpected,
                         int* pnMatch) override;
  int MD5Init(MD5_CONTEXT* pContext) override;
  int MD5Update(MD5_CONTEXT* pContext, const BYTE* pData, DWORD dwLen) override;
  int MD5Final(MD5_CONTEXT* pContext) override;
  int MD5Transform(const DWORD* pdwInput, DWORD* pdwState) override;
};

#endif
