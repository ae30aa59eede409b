// Where the shared cipher code sends its trace lines. The database library
// hands in a sink that writes to the event log; the export tool passes none
// and so writes no trace.
#ifndef COMMON_CIPHERTRACE_H
#define COMMON_CIPHERTRACE_H

#include <platform/types.h>

class ICipherTrace {
public:
  virtual void Trace(DWORD dwLevel, const char* pszFunction, unsigned uLine,
                     const char* pszMessage) const = 0;

protected:
  ~ICipherTrace() = default;
};

// Level bits of the trace lines (as the event log library defines them).
const DWORD CIPHER_TRACE_ERROR = 0x1;
const DWORD CIPHER_TRACE_INFO = 0x2;
const DWORD CIPHER_TRACE_DEBUG = 0x8;

#endif
