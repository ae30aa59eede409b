// Memory shared between processes under a name: a small file in the runtime
// folder, mapped by every process that opens it (see sync.h for the naming
// and lifetime rules).
#ifndef ORV_PLATFORM_SRC_SHARED_OBJECT_H
#define ORV_PLATFORM_SRC_SHARED_OBJECT_H

#include <sys/types.h>

#include <functional>
#include <string>

#include "platform/types.h"

namespace plat::detail {

struct SharedMapping;

// What to open: kind is the file-name prefix ("mutex", "event", "value").
struct SharedRequest {
  const char* kind;
  std::u16string name;  // empty: a private object (not shared, no file)
  size_t size;
  mode_t mode;          // of a new file
  bool create;          // false: only open an existing object
  std::function<void(void*)> init;  // fills a new object before others see it
  // Undoes what init did to an object that was never published (another
  // process made one of that name first); may be empty.
  std::function<void(void*)> discard;
};

// Opens (or makes) the object; one mapping per object and process, counted.
// Null on failure with the last error set; *created tells whether it was made.
SharedMapping* OpenShared(const SharedRequest& request, bool* created);
void* MappingData(SharedMapping* mapping);
// Drops one reference. keepMapped: the caller still needs the memory (a
// mutex this process owns); the mapping then stays until a later release.
void ReleaseShared(SharedMapping* mapping, bool keepMapped = false);

// File name of an object name: prefix dropped, unsafe characters as %XX.
// Empty when the name is too long.
std::string EscapeObjectName(const std::u16string& name);

}  // namespace plat::detail

#endif
