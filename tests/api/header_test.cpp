// Header fields through the exported interface: each field checked where it
// lands in the written file, and the converted fields against their rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "api_support.h"
#include "bytes.h"
#include "portable.h"
#include "profile_image.h"
#include "tessokit.h"

namespace {

// A tagless profile image with a field of the header overwritten.
std::vector<uint8_t> ImageWith(size_t at, uint32_t value) {
  // The image is copied in first and put32 then overwrites four bytes in place, which puts values
  // into the header that the setters would refuse or could not produce.
  Bytes b;
  b.raw(MakeProfileImage({}));
  b.put32(at, value);
  return b.vec();
}

// The raw 32-bit fields: (name after Get/Set, file offset). RW rows have a
// setter, RO rows only a getter.
#define RAW_HEADER_FIELDS(RW, RO) \
  RW(CMMType, 4)                  \
  RW(ProfClass, 12)               \
  RW(ColorSpace, 16)              \
  RW(PCS, 20)                     \
  RO(Magic, 36)                   \
  RW(Platform, 40)                \
  RW(Manufacturer, 48)            \
  RW(Model, 52)                   \
  RW(RenderingIntent, 64)         \
  RW(Creator, 80)

struct RawField {
  const char* name;
  TessoError (*get)(int32_t, uint32_t*);
  TessoError (*set)(int32_t, uint32_t);  // null for a read-only field
  size_t offset;
};
// Token pasting ties each row to its functions: RW(CMMType, 4) becomes {"CMMType",
// TessoGetCMMType, TessoSetCMMType, 4}. The comma at the end belongs to the macro because the
// field list puts nothing between its rows.
#define ROW_RW(name, offset) {#name, TessoGet##name, TessoSet##name, offset},
#define ROW_RO(name, offset) {#name, TessoGet##name, nullptr, offset},
const RawField kRawFields[] = {RAW_HEADER_FIELDS(ROW_RW, ROW_RO)};
#undef ROW_RW
#undef ROW_RO

// All setters run before anything is checked, so a setter that spills into another field is caught
// when that field is compared. The value depends on the row's index: row 0 gets 0x80A0C000 and row
// 9 gets 0x80A0C009.
TEST(HeaderFieldTest, RawFieldsPassThroughToTheirOwnPlace) {
  Profile p;
  // Distinct values, none of them a defined signature.
  auto valueOf = [](size_t i) { return 0x80A0C000u + uint32_t(i); };
  for (size_t i = 0; i < std::size(kRawFields); ++i)
    if (kRawFields[i].set) {
      ASSERT_EQ(kRawFields[i].set(p.h(), valueOf(i)), TessoErrorNone) << kRawFields[i].name;
    }
  const std::vector<uint8_t> file = p.Written();
  for (size_t i = 0; i < std::size(kRawFields); ++i) {
    const RawField& f = kRawFields[i];
    // The read-only row was skipped by the first loop, so it must still hold its fixed signature
    // after all the other fields have been written around it.
    const uint32_t want = f.set ? valueOf(i) : 0x61637370u;  // 'acsp'
    uint32_t got = 0;
    EXPECT_EQ(f.get(p.h(), &got), TessoErrorNone) << f.name;
    EXPECT_EQ(got, want) << f.name;
    EXPECT_EQ(Be32(file, f.offset), want) << f.name << " at file offset " << f.offset;
  }
}

// The order of the checks is part of the interface: with both a bad handle and a null pointer the
// result is TessoErrorFailed, so the pointer is tested before the handle is looked up.
TEST(HeaderFieldTest, RawFieldsCheckPointerThenHandle) {
  Profile p;
  for (const RawField& f : kRawFields) {
    // A recognisable value shows that a getter which fails leaves the caller's variable alone.
    uint32_t out = 0x12345678;
    EXPECT_EQ(f.get(kUnknownHandle, nullptr), TessoErrorFailed) << f.name;
    EXPECT_EQ(f.get(p.h(), nullptr), TessoErrorFailed) << f.name;
    EXPECT_EQ(f.get(kUnknownHandle, &out), TessoErrorNoProfile) << f.name;
    EXPECT_EQ(out, 0x12345678u) << f.name;
    if (f.set) {
      EXPECT_EQ(f.set(kUnknownHandle, 1), TessoErrorNoProfile) << f.name;
    }
  }
}

TEST(HeaderFieldTest, NewProfileDefaults) {
  // The clock is read on both sides of the creation, so the date stamped into the new profile can
  // be bounded without knowing it exactly.
  const std::time_t before = std::time(nullptr);
  Profile p;
  const std::time_t after = std::time(nullptr);
  struct Want {
    TessoError (*get)(int32_t, uint32_t*);
    uint32_t value;
  };
  const Want wants[] = {
      {TessoGetCMMType, 0x53494343}, {TessoGetCreator, 0x53494343}, {TessoGetPCS, 0x4C616220},
      {TessoGetMagic, 0x61637370},   {TessoGetProfClass, 0},        {TessoGetColorSpace, 0},
      {TessoGetPlatform, 0},         {TessoGetManufacturer, 0},     {TessoGetModel, 0},
      {TessoGetRenderingIntent, 0},
  };
  for (const Want& w : wants) {
    // Starts nonzero because most defaults are 0; a getter that reported success without storing
    // anything would otherwise pass.
    uint32_t v = 1;
    EXPECT_EQ(w.get(p.h(), &v), TessoErrorNone);
    EXPECT_EQ(v, w.value);
  }
  double version = 0;
  EXPECT_EQ(TessoGetVersion(p.h(), &version), TessoErrorNone);
  EXPECT_EQ(version, 4.0);
  int bits[6] = {7, 7, 7, 7, 7, 7};
  EXPECT_EQ(TessoGetFlags(p.h(), &bits[0], &bits[1]), TessoErrorNone);
  EXPECT_EQ(TessoGetAttributes(p.h(), &bits[2], &bits[3], &bits[4], &bits[5]), TessoErrorNone);
  for (int b : bits) EXPECT_EQ(b, 0);
  double x = 0, y = 0, z = 0;
  EXPECT_EQ(TessoGetIlluminantXYZ(p.h(), &x, &y, &z), TessoErrorNone);
  // Exact comparison works here because the values are whole multiples of 1/65536, the step of the
  // stored fixed-point number: 63190/65536 for x and 54061/65536 for z.
  EXPECT_EQ(x, 0.964202880859375);
  EXPECT_EQ(y, 1.0);
  EXPECT_EQ(z, 0.8249053955078125);
  uint8_t id[16];
  std::memset(id, 0xAA, sizeof id);
  EXPECT_EQ(TessoGetProfileID(p.h(), id), TessoErrorNone);
  for (uint8_t b : id) EXPECT_EQ(b, 0);
  TessoDateTime d{};
  EXPECT_EQ(TessoGetDateTime(p.h(), &d), TessoErrorNone);
  std::tm tm{};
  // std::tm counts years from 1900 and months from 0, while the record holds the calendar numbers:
  // year 2024, month 2 becomes 124 and 1.
  tm.tm_year = d.year - 1900, tm.tm_mon = d.month - 1, tm.tm_mday = d.day;
  tm.tm_hour = d.hours, tm.tm_min = d.minutes, tm.tm_sec = d.seconds;
  const std::time_t dated = portable::UtcToTime(&tm);
  EXPECT_GE(dated, before - 2);
  EXPECT_LE(dated, after + 2);
}

TEST(VersionTest, SetAcceptsExactlyFiveValues) {
  struct Case {
    double in;
    TessoError result;
    uint32_t field;  // what the file holds afterwards
    double read;
  };
  // Rejected values are tried on a profile holding 2.2.
  const Case cases[] = {
      {2.0, TessoErrorNone, 0x02000000, 2.0},
      {2.1, TessoErrorNone, 0x02100000, 2.0999999046325684},
      {2.2, TessoErrorNone, 0x02200000, 2.200000047683716},
      {4.0, TessoErrorNone, 0x04000000, 4.0},
      {4.2, TessoErrorNone, 0x04200000, 4.199999809265137},
      {2.4, TessoErrorBadValue, 0x02200000, 2.200000047683716},
      {2.0999999046325684, TessoErrorBadValue, 0x02200000, 2.200000047683716},
      {4.199999809265137, TessoErrorBadValue, 0x02200000, 2.200000047683716},
      {std::nan(""), TessoErrorBadValue, 0x02200000, 2.200000047683716},
      {std::numeric_limits<double>::infinity(), TessoErrorBadValue, 0x02200000, 2.200000047683716},
      {-2.0, TessoErrorBadValue, 0x02200000, 2.200000047683716},
      {0.0, TessoErrorBadValue, 0x02200000, 2.200000047683716},
  };
  for (const Case& c : cases) {
    // A fresh profile for each case keeps an accepted version from leaking into the next one.
    // Since 2.2 is stored first, a rejected value must leave 0x02200000 in the file.
    Profile p;
    ASSERT_EQ(TessoSetVersion(p.h(), 2.2), TessoErrorNone);
    EXPECT_EQ(TessoSetVersion(p.h(), c.in), c.result) << c.in;
    double read = 0;
    EXPECT_EQ(TessoGetVersion(p.h(), &read), TessoErrorNone);
    // The getter's result has passed through single precision, so 4.2 comes back as
    // 4.199999809265137. 2.0 and 4.0 are exact in both precisions and return unchanged.
    EXPECT_EQ(read, c.read) << c.in;
    EXPECT_EQ(p.Written32(8), c.field) << c.in;
  }
  // The value read back after 2.1 is not one of the five.
  Profile p;
  double read = 0;
  ASSERT_EQ(TessoSetVersion(p.h(), 2.1), TessoErrorNone);
  ASSERT_EQ(TessoGetVersion(p.h(), &read), TessoErrorNone);
  // Reading a version and setting it again is therefore not a round trip for 2.1: the setter
  // compares with the double 2.1, not with its single-precision neighbour.
  EXPECT_EQ(TessoSetVersion(p.h(), read), TessoErrorBadValue);
}

TEST(VersionTest, ReadsAnyStoredField) {
  struct Case {
    uint32_t field;
    double read;
  };
  // The top byte gives the major version as two decimal digits, the next nibble counts tenths and
  // the one after it hundredths. For 0x99F90000 that is 99 + 15/10 + 9/100 = 100.59.
  const Case cases[] = {
      {0x02400000, 2.4000000953674316},  // written by another tool
      {0x02110000, 2.11},                // bug-fix level
      {0x0420FFFF, 4.2},                 // the low 16 bits do not count
      {0x10000000, 10.0},                // major is two decimal digits
      {0x99F90000, 100.59},              // nibbles beyond 9 taken at face value
  };
  for (const Case& c : cases) {
    // The field is planted in the image because TessoSetVersion would refuse these versions.
    Profile p(ImageWith(8, c.field));
    double read = 0;
    EXPECT_EQ(TessoGetVersion(p.h(), &read), TessoErrorNone);
    // The expected value is rounded to single precision and widened again, as the getter's result
    // is; the double 2.11 itself would not compare equal.
    EXPECT_EQ(read, double(float(c.read))) << std::hex << c.field;
  }
  EXPECT_EQ(TessoGetVersion(kUnknownHandle, nullptr), TessoErrorFailed);
  double read = -1;
  EXPECT_EQ(TessoGetVersion(kUnknownHandle, &read), TessoErrorNoProfile);
  EXPECT_EQ(read, -1.0);
  // 7.0 is also a value the setter rejects, so this result shows that the handle is looked up
  // before the value is judged.
  EXPECT_EQ(TessoSetVersion(kUnknownHandle, 7.0), TessoErrorNoProfile);
}

TEST(DateTimeTest, RecordPassesThroughUnvalidated) {
  Profile p;
  // A valid leap day, then fields outside the calendar's ranges, then the 16-bit extremes; all
  // must be stored as given, without clamping or normalising.
  const TessoDateTime records[] = {{2024, 2, 29, 23, 59, 58}, {0, 13, 32, 25, 61, 99}, {65535, 0, 0, 0, 0, 65535}};
  for (const TessoDateTime& r : records) {
    ASSERT_EQ(TessoSetDateTime(p.h(), r), TessoErrorNone);
    TessoDateTime back{};
    EXPECT_EQ(TessoGetDateTime(p.h(), &back), TessoErrorNone);
    // Comparing raw memory is valid because the record is six 16-bit fields without padding, which
    // the size check of 12 below confirms.
    EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);
    const std::vector<uint8_t> file = p.Written();
    const uint16_t fields[] = {r.year, r.month, r.day, r.hours, r.minutes, r.seconds};
    // Each field is stored high byte first, from offset 24 on: 2024 is 0x07E8, so byte 24 holds
    // 0x07 and byte 25 holds 0xE8.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(file[24 + 2 * i] << 8 | file[25 + 2 * i], fields[i]);
  }
  EXPECT_EQ(sizeof(TessoDateTime), 12u);
  EXPECT_EQ(TessoGetDateTime(kUnknownHandle, nullptr), TessoErrorFailed);
  TessoDateTime d{};
  EXPECT_EQ(TessoGetDateTime(kUnknownHandle, &d), TessoErrorNoProfile);
  EXPECT_EQ(TessoSetDateTime(kUnknownHandle, d), TessoErrorNoProfile);
  EXPECT_EQ(TessoSetCurrentDateTime(kUnknownHandle), TessoErrorNoProfile);
}

// Runs with the local zone 14 hours ahead of UTC, so local time cannot pass
// for UTC.
TEST(DateTimeTest, CurrentDateTimeIsUtc) {
  const char* oldTz = std::getenv("TZ");
  // The text is copied before the variable changes, since the pointer from getenv may not survive
  // that. Afterwards oldTz serves only to tell an absent variable from an empty one.
  const std::string saved = oldTz ? oldTz : "";
  // In this notation the sign is reversed: -14 means east of Greenwich, hence ahead of UTC.
  portable::SetEnv("TZ", "TST-14");
  portable::ReadTimeZone();
  Profile p;
  // An old date replaces the one stamped at creation, which would otherwise satisfy the time
  // bounds even if TessoSetCurrentDateTime did nothing.
  ASSERT_EQ(TessoSetDateTime(p.h(), TessoDateTime{1999, 1, 1, 0, 0, 0}), TessoErrorNone);
  const std::time_t before = std::time(nullptr);
  EXPECT_EQ(TessoSetCurrentDateTime(p.h()), TessoErrorNone);
  const std::time_t after = std::time(nullptr);
  TessoDateTime d{};
  EXPECT_EQ(TessoGetDateTime(p.h(), &d), TessoErrorNone);
  std::tm local{};
  // Must run before the zone is restored, as it records the hour that a local-time stamp would
  // have carried.
  portable::LocalTime(before, &local);
  portable::SetEnv("TZ", oldTz ? saved.c_str() : nullptr);
  portable::ReadTimeZone();

  std::tm tm{};
  tm.tm_year = d.year - 1900, tm.tm_mon = d.month - 1, tm.tm_mday = d.day;
  tm.tm_hour = d.hours, tm.tm_min = d.minutes, tm.tm_sec = d.seconds;
  const std::time_t stored = portable::UtcToTime(&tm);
  EXPECT_GE(stored, before - 2);
  EXPECT_LE(stored, after + 2);
  // Guards the test itself: at 10:00 UTC the local hour is 0, and a 14-hour shift cannot give
  // equal hours. Equality would mean that the bounds above proved nothing about UTC.
  EXPECT_NE(local.tm_hour, int(d.hours)) << "the local zone did not take effect";
}

TEST(FlagsTest, ReadsBitsZeroAndOne) {
  struct Case {
    uint32_t field;
    int embedded, notIndependent;
  };
  const Case cases[] = {{0x00010003, 1, 1}, {0x00000001, 1, 0}, {0x00010002, 0, 1}, {0xFFFFFFFC, 0, 0}};
  for (const Case& c : cases) {
    Profile p(ImageWith(44, c.field));
    // 7 is neither possible answer, so both outs must really be written, and as plain 0 or 1
    // rather than as the masked bit: bit 1 reads as 1, not 2.
    int e = 7, n = 7;
    EXPECT_EQ(TessoGetFlags(p.h(), &e, &n), TessoErrorNone);
    EXPECT_EQ(e, c.embedded) << std::hex << c.field;
    EXPECT_EQ(n, c.notIndependent) << std::hex << c.field;
    // Each out is optional on its own.
    e = n = 7;
    EXPECT_EQ(TessoGetFlags(p.h(), nullptr, &n), TessoErrorNone);
    EXPECT_EQ(TessoGetFlags(p.h(), &e, nullptr), TessoErrorNone);
    EXPECT_EQ(e, c.embedded);
    EXPECT_EQ(n, c.notIndependent);
    EXPECT_EQ(TessoGetFlags(p.h(), nullptr, nullptr), TessoErrorNone);
  }
  // Null outs are allowed here, unlike in the raw getters, so the unknown handle is what gets
  // reported.
  EXPECT_EQ(TessoGetFlags(kUnknownHandle, nullptr, nullptr), TessoErrorNoProfile);
}

TEST(FlagsTest, SetReplacesTheWholeField) {
  struct Case {
    int embedded, notIndependent;
    uint32_t field;
  };
  // Any nonzero argument counts as set. 7 gives bit 1 alone, and the smallest int, whose lowest
  // bit is 0, still sets its flag, which masking with 1 would miss.
  const Case cases[] = {{5, 0, 1}, {0, 7, 2}, {1, 1, 3}, {0, 0, 0}, {-1, std::numeric_limits<int>::min(), 3}};
  for (const Case& c : cases) {
    // Bit 16 starts set and is absent from every expected field, so the setter rebuilds the word
    // instead of merging into it.
    Profile p(ImageWith(44, 0x00010003));  // a CMM bit set
    EXPECT_EQ(TessoSetFlags(p.h(), c.embedded, c.notIndependent), TessoErrorNone);
    EXPECT_EQ(p.Written32(44), c.field) << c.embedded << ", " << c.notIndependent;
  }
  EXPECT_EQ(TessoSetFlags(kUnknownHandle, 1, 1), TessoErrorNoProfile);
}

TEST(AttributesTest, TouchOnlyTheLowHalfBits) {
  // The vendor's half (bytes 56-59) holds 1, the low half (60-63) 0xF0.
  Bytes image;
  image.raw(MakeProfileImage({})).put32(56, 1).put32(60, 0xF0);
  struct Case {
    int t, m, n, bw;
    uint32_t low;
  };
  // The arguments map to bits 0 to 3 in order: 1, 0, 1, 0 gives 1 + 4 = 5. In the third case 2 and
  // 100 are even, yet count as set, so the result is 0xF.
  const Case cases[] = {{1, 0, 1, 0, 5}, {0, 1, 0, 1, 0xA}, {9, -3, 2, 100, 0xF}, {0, 0, 0, 0, 0}};
  for (const Case& c : cases) {
    Profile p(image.vec());
    EXPECT_EQ(TessoSetAttributes(p.h(), c.t, c.m, c.n, c.bw), TessoErrorNone);
    const std::vector<uint8_t> file = p.Written();
    EXPECT_EQ(Be32(file, 56), 1u);
    // The 0xF0 planted in this word is gone even when all four arguments are 0: the low word is
    // replaced whole, while the word before it is kept.
    EXPECT_EQ(Be32(file, 60), c.low);
    int got[4] = {7, 7, 7, 7};
    EXPECT_EQ(TessoGetAttributes(p.h(), &got[0], &got[1], &got[2], &got[3]), TessoErrorNone);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i], int(c.low >> i & 1)) << i;
  }
  EXPECT_EQ(TessoSetAttributes(kUnknownHandle, 1, 1, 1, 1), TessoErrorNoProfile);
}

TEST(AttributesTest, GetReadsLowBitsAndSkipsNullOuts) {
  Bytes image;
  // Every bit above the low four is set, so a getter that tested the wrong word or failed to mask
  // would report 1 for the two clear bits.
  image.raw(MakeProfileImage({})).put32(56, 0xFFFFFFFF).put32(60, 0xFFFFFFF5);  // bits 0 and 2 of the low four
  Profile p(image.vec());
  int t = 7, m = 7, n = 7, bw = 7;
  // Alternate outs are null, which also shows that a skipped out does not shift the later ones to
  // the wrong bit.
  EXPECT_EQ(TessoGetAttributes(p.h(), &t, nullptr, &n, nullptr), TessoErrorNone);
  EXPECT_EQ(t, 1);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(TessoGetAttributes(p.h(), nullptr, &m, nullptr, &bw), TessoErrorNone);
  EXPECT_EQ(m, 0);
  EXPECT_EQ(bw, 0);
  EXPECT_EQ(TessoGetAttributes(p.h(), nullptr, nullptr, nullptr, nullptr), TessoErrorNone);
  EXPECT_EQ(TessoGetAttributes(kUnknownHandle, nullptr, nullptr, nullptr, nullptr), TessoErrorNoProfile);
}

TEST(IlluminantTest, ReadsSinglePrecisionAndSkipsNullOuts) {
  Bytes image;
  // The lowest, highest and smallest positive values of signed 16.16 fixed point. Near 32768
  // single precision steps by 1/512, so 0x7FFFFFFF rounds up to 32768.
  image.raw(MakeProfileImage({})).put32(68, 0x80000000).put32(72, 0x7FFFFFFF).put32(76, 0x00000001);
  Profile p(image.vec());
  double x = 0, y = 0, z = 0;
  EXPECT_EQ(TessoGetIlluminantXYZ(p.h(), &x, &y, &z), TessoErrorNone);
  EXPECT_EQ(x, -32768.0);
  EXPECT_EQ(y, 32768.0);  // 32767.99998 does not fit single precision
  EXPECT_EQ(z, 1.0 / 65536.0);
  double only = 0;
  EXPECT_EQ(TessoGetIlluminantXYZ(p.h(), nullptr, nullptr, &only), TessoErrorNone);
  EXPECT_EQ(only, z);
  EXPECT_EQ(TessoGetIlluminantXYZ(kUnknownHandle, nullptr, nullptr, nullptr), TessoErrorNoProfile);
}

TEST(ProfileIdTest, CopiesTheHeldBytes) {
  Bytes image;
  image.raw(MakeProfileImage({}));
  // Each word continues the byte count of the one before: 0x01020304, 0x05060708, up to
  // 0x0D0E0F10. The 16 bytes thus read 1 to 16, and any swapped byte or word shows.
  for (int i = 0; i < 4; ++i) image.put32(84 + 4 * i, 0x01020304u + 0x04040404u * uint32_t(i));
  Profile p(image.vec());
  uint8_t id[16] = {};
  EXPECT_EQ(TessoGetProfileID(p.h(), id), TessoErrorNone);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(id[i], i + 1);
  // The pointer is checked before the handle here too, though the out is an array.
  EXPECT_EQ(TessoGetProfileID(kUnknownHandle, nullptr), TessoErrorFailed);
  EXPECT_EQ(TessoGetProfileID(p.h(), nullptr), TessoErrorFailed);
  EXPECT_EQ(TessoGetProfileID(kUnknownHandle, id), TessoErrorNoProfile);
}

}  // namespace
