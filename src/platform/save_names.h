// The names of a save's temporary files, one rule on every system (bytes on
// POSIX systems, UTF-16 units on Windows). The temporary of a save to NAME is
//
//   .NAME.tesso-XXXXXX.tmp
//
// beside NAME, where XXXXXX are six random characters of 0-9 and a-z. When
// that is longer than the folder takes, NAME is cut (at a character's
// boundary) and the hash of the whole NAME follows it:
//
//   .NA~HHHHHHHH.tesso-XXXXXX.tmp
//
// so a temporary always names its target, and the temporaries of one target
// are told from every other file by their name alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace tesso::platform {

template <typename Char>
struct SaveNames {
  using String = std::basic_string<Char>;
  using View = std::basic_string_view<Char>;

  static constexpr size_t kRandom = 6;  // the characters XXXXXX
  static constexpr size_t kHash = 8;    // the characters HHHHHHHH

  static View Tag() {
    static constexpr Char tag[] = {'.', 't', 'e', 's', 's', 'o', '-', 0};
    return View(tag, 7);
  }
  static View Ending() {
    static constexpr Char ending[] = {'.', 't', 'm', 'p', 0};
    return View(ending, 4);
  }

  // What every temporary of a save to base begins with, in a folder whose
  // names take at most limit units; empty when no temporary name fits.
  static String Prefix(View base, size_t limit) {
    const size_t fixed = 1 + Tag().size() + kRandom + Ending().size();
    String prefix(1, Char('.'));
    if (fixed + base.size() <= limit) {
      prefix.append(base);
    } else {
      if (limit < fixed + 1 + kHash) return String();
      size_t keep = limit - fixed - 1 - kHash;
      while (keep > 0 && keep < base.size() && Inside(base, keep)) --keep;
      prefix.append(base.substr(0, keep));
      prefix += Char('~');
      uint32_t hash = 2166136261u;  // FNV-1a of the whole name
      for (Char c : base) {
        hash ^= uint32_t(std::make_unsigned_t<Char>(c));
        hash *= 16777619u;
      }
      for (int shift = 28; shift >= 0; shift -= 4) prefix += Digit((hash >> shift) & 15);
    }
    prefix.append(Tag());
    return prefix;
  }

  // A temporary's name: the prefix, then six characters drawn from seed,
  // bits that differ between calls, threads and processes (a clock, a
  // process id, a counter), mixed here. They need only make a clash
  // unlikely: a temporary is created exclusively, another name tried after
  // a clash.
  static String Name(const String& prefix, uint64_t seed) {
    uint64_t x = seed + 0x9E3779B97F4A7C15ull;  // splitmix64's mixing
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    String name = prefix;
    for (size_t i = 0; i < kRandom; ++i, x /= 36) name += Digit(unsigned(x % 36));
    name.append(Ending());
    return name;
  }

  // Whether name is a temporary of the target whose prefix is given.
  static bool IsTemporary(View name, const String& prefix) {
    if (name.size() != prefix.size() + kRandom + Ending().size() || name.substr(0, prefix.size()) != prefix ||
        name.substr(prefix.size() + kRandom) != Ending())
      return false;
    for (Char c : name.substr(prefix.size(), kRandom))
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return false;
    return true;
  }

 private:
  static Char Digit(unsigned d) { return Char(d < 10 ? '0' + d : 'a' + d - 10); }
  // Whether a cut before base[at] falls inside a character: a UTF-8
  // continuation byte, or the low half of a UTF-16 surrogate pair.
  static bool Inside(View base, size_t at) {
    const auto u = uint32_t(std::make_unsigned_t<Char>(base[at]));
    return sizeof(Char) == 1 ? (u & 0xC0) == 0x80 : (u >= 0xDC00 && u <= 0xDFFF);
  }
};

}  // namespace tesso::platform
