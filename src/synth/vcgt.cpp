// The exports of the 'vcgt' tag: the linear table, reading either form and
// the figures of a channel, and writing a table of the caller's curves.
#include "synth/vcgt.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "IccProfile.h"
#include "frame/find_tag.h"
#include "frame/guard.h"
#include "frame/registry.h"
#include "frame/replace_tag.h"
#include "tessokit.h"

namespace {

constexpr icTagSignature kSigVcgt = icSig("vcgt");

// Translates the core's form into the public code. The return after the switch also catches a
// value that matches no enumerator.
int32_t FormCode(IccVcgtContent::Form form) {
  switch (form) {
    case IccVcgtContent::Form::Table: return TessoVCGTFormTable;
    case IccVcgtContent::Form::Formula: return TessoVCGTFormFormula;
    case IccVcgtContent::Form::Unknown: break;
  }
  return TessoVCGTFormUnknown;
}

// A table entry of 16 bits for a value in 0 ... 1, or false.
bool Entry16(double v, icUInt16Number& out) {
  if (!(v >= 0.0 && v <= 1.0)) return false;  // NaN too
  // The range check above keeps the product within 0 ... 65535, so the cast loses nothing. Halves
  // round away from zero: 0.5 gives 32767.5 and is stored as 32768.
  out = icUInt16Number(std::lround(v * 65535.0));
  return true;
}

// The figures of one channel of a table or a formula: its ends, its range
// and its effective gamma (NaN when it has none).
struct ChannelFigures {
  double atZero = 0.0, atOne = 0.0, minimum = 0.0, maximum = 0.0;
  double effectiveGamma = std::numeric_limits<double>::quiet_NaN();
};

// channel: 0, 1 or 2; tag: a table or a formula.
ChannelFigures FiguresOf(const CIccTagVcgt& tag, int channel) {
  ChannelFigures f;
  double atHalf = 0.0;
  tag.Evaluate(channel, 0.0, f.atZero);
  tag.Evaluate(channel, 0.5, atHalf);
  tag.Evaluate(channel, 1.0, f.atOne);
  if (tag.GetForm() == IccVcgtContent::Form::Table) {
    // Linear between the entries: the range is that of the entries.
    std::vector<double> v(tag.Entries());
    tag.Sample(channel, v.size(), v.data());
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    f.minimum = *lo;
    f.maximum = *hi;
  } else {
    // A formula is monotonic: its range is that of its ends.
    f.minimum = std::min(f.atZero, f.atOne);
    f.maximum = std::max(f.atZero, f.atOne);
  }
  // The g for which the channel, taken relative to its ends, is 0.5^g at
  // 0.5: a formula's own gamma whatever its minimum and maximum.
  if (f.atOne > f.atZero) {
    const double r = (atHalf - f.atZero) / (f.atOne - f.atZero);
    if (r > 0.0 && r < 1.0) f.effectiveGamma = std::log(r) / std::log(0.5);
  }
  return f;
}

}  // namespace

namespace tesso {

TessoError SetLinearVcgt(ProfileTarget& target) {
  return Guard([&] {
    CIccProfile* p = target.Get();
    if (!p) return TessoErrorNoProfile;
    // A default-constructed tag already holds the linear table, so no curve is computed here.
    return ReplaceTag(*p, kSigVcgt, std::make_unique<CIccTagVcgt>());
  });
}

}  // namespace tesso

extern "C" TESSO_API TessoError TessoSetVCGTTagLiner(int32_t profile) {
  tesso::ProfileTarget target(profile);
  return tesso::SetLinearVcgt(target);
}

// Reports the shape of the tag so that a caller can choose between the channel and formula reads.
// An unknown form is a successful answer here, while those two reads refuse it. Each output may be
// null.
extern "C" TESSO_API TessoError TessoGetVCGTtagInfo(int32_t profile, int32_t* form, uint32_t* channels,
                                                    uint32_t* entries, uint32_t* entrySize) {
  return tesso::Guard([&] {
    // The target keeps the profile locked while the tag is used.
    tesso::ProfileTarget target(profile);
    const CIccTagVcgt* tag = nullptr;
    // On failure this returns before any output is touched.
    if (TessoError e = tesso::FindTagAs(target, kSigVcgt, TessoErrorTagType, tag)) return e;
    const IccVcgtContent::Form f = tag->GetForm();
    const bool table = f == IccVcgtContent::Form::Table;
    if (form) *form = FormCode(f);
    // A formula counts as three channels with no entries and an entry size of 0; an unknown form
    // reports 0 for all three numbers.
    if (channels) *channels = table ? tag->Channels() : f == IccVcgtContent::Form::Formula ? 3 : 0;
    if (entries) *entries = table ? tag->Entries() : 0;
    if (entrySize) *entrySize = table ? tag->EntrySize() : 0;
    return TessoErrorNone;
  });
}

// Samples one channel of either form at count points, leaving the evaluation to the tag's Sample.
extern "C" TESSO_API TessoError TessoGetVCGTtagChannel(int32_t profile, int32_t channel, int32_t count,
                                                       double* values) {
  if (!values) return TessoErrorFailed;
  return tesso::Guard([&] {
    // The target keeps the profile locked while the tag is used.
    tesso::ProfileTarget target(profile);
    const CIccTagVcgt* tag = nullptr;
    if (TessoError e = tesso::FindTagAs(target, kSigVcgt, TessoErrorTagType, tag)) return e;
    if (tag->GetForm() == IccVcgtContent::Form::Unknown) return TessoErrorTagType;
    // This check comes before the cast to size_t below, where a negative count would turn into a
    // huge one. It also precedes the channel check, so when both arguments are bad the caller gets
    // TessoErrorBadValue.
    if (count < 1) return TessoErrorBadValue;
    // The accepted range is fixed at 0 ... 2 and does not depend on the channel count a table
    // reports.
    if (channel < 0 || channel > 2) return TessoErrorIndex;
    return tag->Sample(channel, size_t(count), values) ? TessoErrorNone : TessoErrorFailed;
  });
}

extern "C" TESSO_API TessoError TessoGetVCGTtagFormula(int32_t profile, int32_t channel, double* gamma, double* minimum,
                                                       double* maximum) {
  return tesso::Guard([&] {
    // The target keeps the profile locked while the tag is used.
    tesso::ProfileTarget target(profile);
    const CIccTagVcgt* tag = nullptr;
    if (TessoError e = tesso::FindTagAs(target, kSigVcgt, TessoErrorTagType, tag)) return e;
    // A table has no formula parameters to return, so it is refused like an unknown form; its
    // curves are read with TessoGetVCGTtagChannel.
    if (tag->GetForm() != IccVcgtContent::Form::Formula) return TessoErrorTagType;
    if (channel < 0 || channel > 2) return TessoErrorIndex;
    // The values go through locals because FormulaOf fills all three, while the caller may pass
    // null for some.
    double g, lo, hi;
    tag->FormulaOf(channel, g, lo, hi);
    if (gamma) *gamma = g;
    if (minimum) *minimum = lo;
    if (maximum) *maximum = hi;
    return TessoErrorNone;
  });
}

extern "C" TESSO_API TessoError TessoGetVCGTtagChannelFigures(int32_t profile, int32_t channel, double* atZero,
                                                              double* atOne, double* minimum, double* maximum,
                                                              double* effectiveGamma) {
  return tesso::Guard([&] {
    // The target keeps the profile locked while the tag is used.
    tesso::ProfileTarget target(profile);
    const CIccTagVcgt* tag = nullptr;
    if (TessoError e = tesso::FindTagAs(target, kSigVcgt, TessoErrorTagType, tag)) return e;
    if (tag->GetForm() == IccVcgtContent::Form::Unknown) return TessoErrorTagType;
    if (channel < 0 || channel > 2) return TessoErrorIndex;
    const ChannelFigures f = FiguresOf(*tag, channel);
    if (atZero) *atZero = f.atZero;
    if (atOne) *atOne = f.atOne;
    if (minimum) *minimum = f.minimum;
    if (maximum) *maximum = f.maximum;
    if (effectiveGamma) *effectiveGamma = f.effectiveGamma;
    return TessoErrorNone;
  });
}

extern "C" TESSO_API TessoError TessoSetVCGTtagTable(int32_t profile, int32_t entries, const double* red,
                                                     const double* green, const double* blue) {
  if (!red || !green || !blue) return TessoErrorFailed;
  return tesso::Guard([&] {
    tesso::ProfileRef p = tesso::FindProfile(profile);
    if (!p) return TessoErrorNoProfile;
    // The test against 2 runs first, so a negative count never reaches the cast to size_t.
    if (entries < 2 || size_t(entries) > CIccTagVcgt::kMaxEntries) return TessoErrorBadValue;
    const size_t n = size_t(entries);
    // The channels lie one after another, not interleaved: with n = 256, entry 10 of green is at
    // index 266.
    std::vector<icUInt16Number> table(3 * n);
    const double* const channels[3] = {red, green, blue};
    // The whole table is converted before the profile is changed, so one value outside 0 ... 1
    // leaves the existing tag as it was.
    for (size_t c = 0; c < 3; ++c)
      for (size_t i = 0; i < n; ++i)
        if (!Entry16(channels[c][i], table[c * n + i])) return TessoErrorBadValue;
    auto tag = std::make_unique<CIccTagVcgt>();
    tag->SetTable(icUInt16Number(n), std::move(table));
    return tesso::ReplaceTag(*p, kSigVcgt, std::move(tag));
  });
}
