// The machine-wide 32-bit value of sync.h.
#include <mutex>
#include <new>
#include <unordered_map>

#include "platform/sync.h"
#include "platform/text.h"
#include "shared_object.h"

namespace {

constexpr uint32_t kValueMagic = 0x4C56524Fu;  // "ORVL"

struct ValueState {
  uint32_t magic;
  std::atomic<DWORD> value;
};

std::mutex g_lock;
// Each value handed out: its mapping (null for a private fallback) and how
// many times it was handed out (a name mapped twice gives the same value).
struct Use {
  plat::detail::SharedMapping* mapping;
  int count;
};
std::unordered_map<std::atomic<DWORD>*, Use> g_values;

}  // namespace

namespace plat {

std::atomic<DWORD>* MapSharedDword(const char* name, DWORD initialValue) {
  auto init = [initialValue](void* p) {
    auto* s = new (p) ValueState{};
    s->value = initialValue;
    s->magic = kValueMagic;
  };
  bool created = false;
  plat::detail::SharedMapping* m = nullptr;
  if (name && *name) {
    m = plat::detail::OpenShared({"value", ToU16(name), sizeof(ValueState), 0666, true, init, nullptr},
                                 &created);
  }
  std::atomic<DWORD>* value;
  auto* s = m ? static_cast<ValueState*>(plat::detail::MappingData(m)) : nullptr;
  if (s && s->magic == kValueMagic) {
    value = &s->value;
  } else {
    if (m) plat::detail::ReleaseShared(m);
    m = nullptr;
    value = new std::atomic<DWORD>(initialValue);
  }
  std::lock_guard<std::mutex> lock(g_lock);
  ++g_values.emplace(value, Use{m, 0}).first->second.count;
  return value;
}

void UnmapSharedDword(std::atomic<DWORD>* value) {
  plat::detail::SharedMapping* m;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = g_values.find(value);
    if (it == g_values.end()) return;
    m = it->second.mapping;
    if (--it->second.count == 0) g_values.erase(it);
  }
  if (m) plat::detail::ReleaseShared(m);
  else delete value;
}

}  // namespace plat
