// The measurement records cross the interface by value and by pointer, so
// their layout is part of the ABI: every size and offset is pinned here.
#include <cstddef>

#include "tessokit.h"

// The sizes add up without gaps: reserved1 fills the 56 bytes before X, the five doubles X to y
// run from 56 to 96, and reserved2 takes the remaining 48 of the 144.
static_assert(sizeof(colour) == 144);
static_assert(offsetof(colour, reserved1) == 0);
static_assert(offsetof(colour, X) == 56);
static_assert(offsetof(colour, Y) == 64);
static_assert(offsetof(colour, Z) == 72);
static_assert(offsetof(colour, x) == 80);
static_assert(offsetof(colour, y) == 88);
static_assert(offsetof(colour, reserved2) == 96);

// The gamma, the table and the functionType with its params all start at offset 8, so they share
// storage and type tells which one is held. The checks run only once the template is instantiated,
// which the calls below do.
template <typename TRC, size_t Entries>
constexpr bool TRCLayout() {
  static_assert(sizeof(TRC) == 8 + 8 * Entries);
  static_assert(offsetof(TRC, type) == 0);
  static_assert(offsetof(TRC, gamma) == 8);
  static_assert(offsetof(TRC, table) == 8);
  static_assert(offsetof(TRC, functionType) == 8);
  static_assert(offsetof(TRC, params) == 16);
  static_assert(sizeof(TRC::params) == 56);
  return true;
}
static_assert(TRCLayout<TessoExtTRC, 256>() && sizeof(TessoExtTRC) == 2056);
static_assert(TRCLayout<TessoExtTRC10bit, 1024>() && sizeof(TessoExtTRC10bit) == 8200);

// Each colour takes 144 bytes, so white at 8 puts black at 152, and blue at 584 ends at 728, where
// the three curves follow back to back: 728 + 3 × 2056 = 6896.
template <typename Data, size_t TRCBytes>
constexpr bool DisplayLayout() {
  static_assert(offsetof(Data, whiteLuminance) == 0);
  static_assert(offsetof(Data, white) == 8);
  static_assert(offsetof(Data, black) == 152);
  static_assert(offsetof(Data, red) == 296);
  static_assert(offsetof(Data, green) == 440);
  static_assert(offsetof(Data, blue) == 584);
  static_assert(offsetof(Data, redTRC) == 728);
  static_assert(offsetof(Data, greenTRC) == 728 + TRCBytes);
  static_assert(offsetof(Data, blueTRC) == 728 + 2 * TRCBytes);
  static_assert(sizeof(Data) == 728 + 3 * TRCBytes);
  return true;
}
static_assert(DisplayLayout<TessoExtDisplayData, 2056>() && sizeof(TessoExtDisplayData) == 6896);
static_assert(DisplayLayout<TessoExtDisplayData10bit, 8200>() && sizeof(TessoExtDisplayData10bit) == 25328);
static_assert(sizeof(TessoExtBlackLevelReflection) == 4 && sizeof(TessoExtTRCType) == 4);
