/*
 * Checks CCrc32 against fixed expected values, that feeding data in pieces gives the same value as
 * feeding it at once, and that SwapNibbles exchanges the two halves of each byte and gives back
 * the original when applied twice.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "crc32.h"
#include "nibbles.h"

namespace tobrane {
namespace {

TEST(Crc32, MatchesTheStandardCheckValues) {
  struct Case {
    const char* text;
    std::uint32_t crc;
  };
  // The empty text must give 0, the value of a CCrc32 fed nothing.
  const Case cases[] = {
      {"", 0x00000000u},
      {"a", 0xE8B7BE43u},
      {"123456789", 0xCBF43926u},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
  };
  for (const Case& c : cases) {
    CCrc32 crc;
    crc.UpdateCrc32(reinterpret_cast<const std::uint8_t*>(c.text), std::strlen(c.text));
    EXPECT_EQ(crc.Value(), c.crc) << '"' << c.text << '"';
  }
}

TEST(Crc32, PiecewiseUpdatesEqualOneUpdate) {
  std::uint8_t data[3000];
  for (std::size_t i = 0; i < sizeof(data); ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 3);
  CCrc32 whole;
  whole.UpdateCrc32(data, sizeof(data));
  CCrc32 pieces;
  // 3000 bytes go in as 1024, 1024 and a short last piece of 952.
  for (std::size_t at = 0; at < sizeof(data); at += 1024)
    pieces.UpdateCrc32(data + at, std::min<std::size_t>(1024, sizeof(data) - at));
  EXPECT_EQ(pieces.Value(), whole.Value());
}

TEST(SwapNibbles, ExchangesHalvesAndUndoesItself) {
  std::uint8_t data[] = {0x07, 0x04, 0x70, 0xAB, 0x00, 0xFF};
  SwapNibbles(data, sizeof(data));
  // 0x00 and 0xFF have equal halves, so the swap leaves them as they were.
  const std::uint8_t swapped[] = {0x70, 0x40, 0x07, 0xBA, 0x00, 0xFF};
  EXPECT_EQ(0, std::memcmp(data, swapped, sizeof(data)));
  SwapNibbles(data, sizeof(data));
  const std::uint8_t original[] = {0x07, 0x04, 0x70, 0xAB, 0x00, 0xFF};
  EXPECT_EQ(0, std::memcmp(data, original, sizeof(data)));
}

}  // namespace
}  // namespace tobrane
