// Everything of the platform layer: the Windows functions and types this
// system uses, implemented over POSIX.
#ifndef ORV_PLATFORM_WIN32_H
#define ORV_PLATFORM_WIN32_H

#include "platform/types.h"
#include "platform/text.h"
#include "platform/format.h"
#include "platform/misc.h"
#include "platform/memory.h"
#include "platform/sync.h"
#include "platform/security.h"
#include "platform/files.h"
#include "platform/io.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/modules.h"
#include "platform/strsafe.h"

#endif
