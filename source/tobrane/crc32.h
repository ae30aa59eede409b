// CRC-32 (reflected polynomial 0xEDB88320) that guards the contents of
// "ver.cnf" against damage.
#ifndef TOBRANE_CRC32_H
#define TOBRANE_CRC32_H

#include <cstddef>
#include <cstdint>

namespace tobrane {

class CCrc32 {
 public:
  CCrc32();  // builds the lookup table

  // Feeds more bytes into the running value.
  void UpdateCrc32(const std::uint8_t* pData, std::size_t cbData);
  // The CRC of every byte fed so far (final inversion applied).
  std::uint32_t Value() const { return ~m_dwValue; }

 private:
  void BuildCrc32Table();

  std::uint32_t m_adwTable[256];
  std::uint32_t m_dwValue = 0xFFFFFFFFu;
};

}  // namespace tobrane

#endif
