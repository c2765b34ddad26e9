/*
 * Turns measured display data and a caller's options into a new profile held by its handle.
 * Settings checks the options and fills in defaults; BuildProfile then copies the measurements
 * into a zeroed record for the library's exports and passes on the strings, manufacturer and
 * model. The error code or zero handle of an export becomes a thrown Failure. The handle goes into
 * the NewProfile as soon as it exists, so a throw from a later step lets that holder close the
 * unfinished profile.
 */
#include "profiling/build.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

#include "display/white.h"
#include "profiling/handles.h"
#include "profiling/messages.h"

namespace tesso::profiling {
namespace {

// Clearing first leaves whatever else the struct holds, padding included, at zero instead of stack
// contents.
colour ToColour(const Xyz& v) {
  colour c;
  std::memset(&c, 0, sizeof c);
  c.X = v.X;
  c.Y = v.Y;
  c.Z = v.Z;
  return c;
}

// A template because the two display-data records are filled by the same code. Only the fields of
// the curve's own kind are set; those of the other kinds stay zero from the memset.
template <typename Trc>
void ToTrc(const Curve& curve, Trc& t) {
  std::memset(&t, 0, sizeof t);
  switch (curve.kind) {
    case Curve::Kind::Gamma:
      t.type = TessoExtTRCGamma;
      t.gamma = curve.gamma;
      break;
    case Curve::Kind::Table:
      t.type = TessoExtTRCTable;
      // Stops at the shorter of the two tables, the record's length being taken from its own
      // array. A 256-entry curve in a 1024-entry array would leave entries 256 to 1023 at zero.
      for (std::size_t i = 0; i < curve.table.size() && i < sizeof t.table / sizeof t.table[0]; ++i)
        t.table[i] = curve.table[i];
      break;
    case Curve::Kind::Parametric:
      t.type = TessoExtTRCParametric;
      t.functionType = curve.functionType;
      for (int i = 0; i < 7; ++i) t.params[i] = curve.params[i];
      break;
  }
}

// The curves are taken in the order red, green, blue, so m.curves must keep it. The memset
// requires Data to stay a plain C struct.
template <typename Data>
std::unique_ptr<Data> ToRecord(const Measurements& m) {
  auto d = std::make_unique<Data>();
  std::memset(d.get(), 0, sizeof *d);
  d->whiteLuminance = m.whiteLuminance;
  d->white = ToColour(m.white);
  d->black = ToColour(m.black);
  d->red = ToColour(m.red);
  d->green = ToColour(m.green);
  d->blue = ToColour(m.blue);
  ToTrc(m.curves[0], d->redTRC);
  ToTrc(m.curves[1], d->greenTRC);
  ToTrc(m.curves[2], d->blueTRC);
  return d;
}

// A step of the build refused what every check before it passed.
[[noreturn]] void BuildFailed(const char* step, TessoError e) {
  throw Failure(TessoErrorFailed, std::string("the library could not build the profile (") + step + ": error " +
                                      std::to_string(int(e)) + ")");
}

}  // namespace

// Null gives the defaults, and so does a zero or null field. The strings are kept as pointers, not
// copied, so the caller's text must outlive the returned settings.
ProfileSettings Settings(const TessoProfileOptions* o) {
  ProfileSettings s;
  if (!o) return s;
  // Stops the build if the fields up to calibration move, since callers passing the smaller size
  // rely on that layout.
  static_assert(TESSO_PROFILE_OPTIONS_SIZE_1 == offsetof(TessoProfileOptions, calibration) + sizeof(int32_t) + 4);
  if (o->size != sizeof(TessoProfileOptions) && o->size != TESSO_PROFILE_OPTIONS_SIZE_1)
    throw Failure(TessoErrorBadValue, "options.size is " + std::to_string(o->size) + "; set it to " +
                                          std::to_string(sizeof(TessoProfileOptions)));
  // The fields after the first size may be read only when this is true; a caller with the smaller
  // struct has no memory there.
  const bool second = o->size == sizeof(TessoProfileOptions);
  constexpr uint32_t kFlags = TESSO_PROFILE_BLACK_IN_PRIMARIES | TESSO_PROFILE_BLACK_IN_CURVES |
                              TESSO_PROFILE_NO_BLACK | TESSO_PROFILE_NO_CALIBRATION;
  if (o->flags & ~kFlags) throw Failure(TessoErrorBadValue, "options.flags: unknown flags " + std::to_string(o->flags));
  if (o->version && o->version != 0x02020000 && o->version != 0x04020000) {
    // The text takes ten characters and a terminator, so 16 is enough.
    char v[16];
    std::snprintf(v, sizeof v, "0x%08X", unsigned(o->version));
    throw Failure(TessoErrorBadValue, std::string("options.version ") + v + ": 0x02020000 or 0x04020000");
  }
  if (o->tableSize && o->tableSize != 256 && o->tableSize != 1024)
    throw Failure(TessoErrorBadValue, "options.tableSize " + std::to_string(o->tableSize) + ": 256 or 1024");
  if (o->calibration && (o->flags & TESSO_PROFILE_NO_CALIBRATION))
    throw Failure(TessoErrorBadValue, "options: a calibration and TESSO_PROFILE_NO_CALIBRATION together");
  if (second) {
    // Relies on TESSO_DISPLAY_MODEL_AUTO being the highest model constant.
    if (o->displayModel > TESSO_DISPLAY_MODEL_AUTO)
      throw Failure(TessoErrorBadValue, "options.displayModel " + std::to_string(o->displayModel) +
                                            ": TESSO_DISPLAY_MODEL_DEFAULT, _MATRIX, _LUT or _AUTO");
    if (o->gridPoints && (o->gridPoints < TESSO_PROFILE_MIN_GRID || o->gridPoints > TESSO_PROFILE_MAX_GRID))
      throw Failure(TessoErrorBadValue, "options.gridPoints " + std::to_string(o->gridPoints) + ": " +
                                            std::to_string(TESSO_PROFILE_MIN_GRID) + " to " +
                                            std::to_string(TESSO_PROFILE_MAX_GRID) + ", or 0 for the chart's choice");
    if (o->displayModel) s.displayModel = o->displayModel;
    // An explicit matrix model with gridPoints 0 does not count as given, as it equals the
    // default; a matrix model with a nonzero gridPoints does.
    s.modelGiven = o->displayModel > TESSO_DISPLAY_MODEL_MATRIX || o->gridPoints;
    s.gridPoints = o->gridPoints;
  }
  if (o->version) s.version = o->version;
  if (o->description) s.description = o->description;
  s.copyright = o->copyright;
  s.manufacturer = o->manufacturer;
  s.model = o->model;
  if (o->tableSize) s.tableSize = o->tableSize;
  s.flags = o->flags;
  s.calibration = o->calibration;
  return s;
}

// Zero means no profile is held, which is also what Release leaves behind.
NewProfile::~NewProfile() {
  if (handle_) TessoClose(handle_);
}

// Pass an empty holder: Set overwrites its handle without closing the previous one. The
// calibration comes from the pointer, not from s.calibration.
void BuildProfile(const ProfileSettings& s, const Measurements& m, bool blackInPrimaries, bool blackInCurves,
                  const CalibrationCurves* calibration, NewProfile& out) {
  // The exports below each lock the new profile for their own step; no
  // other profile is held meanwhile.
  const TessoExtBlackLevelReflection primaries =
      blackInPrimaries ? TessoExtBlackLevelReflected : TessoExtBlackLevelNotReflected;
  const TessoExtBlackLevelReflection curves =
      blackInCurves ? TessoExtBlackLevelReflected : TessoExtBlackLevelNotReflected;
  // The colorants exact: the display-data exports write a negative
  // component of an adapted primary (a wide gamut's red Z) as 0 for their
  // callers; the profile made here holds it as it is.
  const tesso::ExactColorants exact;
  // The measurements' own table length picks the road; s.tableSize is not consulted here.
  if (m.TableLength() != 1024) {
    // The temporary record lives until the end of the full expression, so the reference is valid
    // throughout the call.
    const int32_t h = TessoExtCreateDisplayProfile(s.version, s.description, s.copyright,
                                                   *ToRecord<TessoExtDisplayData>(m), primaries, curves);
    if (!h) throw Failure(TessoErrorFailed, "the library could not build the profile from these measurements");
    out.Set(h);
  } else {
    int32_t h = 0;
    if (const TessoError e = TessoCreate(&h)) BuildFailed("create", e);
    out.Set(h);
    if (const TessoError e = TessoExtSetDesc(h, s.version, s.description, s.copyright)) BuildFailed("description", e);
    if (const TessoError e = TessoExtSetHeader(h)) BuildFailed("header", e);
    if (const TessoError e = TessoExtSetDisplayData10bit(h, *ToRecord<TessoExtDisplayData10bit>(m), primaries, curves))
      BuildFailed("display data", e);
    // Runs before the calibration step, which would otherwise be followed by this write to the
    // same table.
    if (const TessoError e = TessoSetVCGTTagLiner(h)) BuildFailed("video-card gamma table", e);
  }
  if (calibration) {
    // The calibration the measurements were taken through, as the card
    // is to be loaded with it.
    const auto& c = calibration->curves;
    // One entry count serves all three channels, so each curve must hold at least Entries()
    // values.
    if (const TessoError e =
            TessoSetVCGTtagTable(out.Get(), int32_t(calibration->Entries()), c[0].data(), c[1].data(), c[2].data()))
      throw Failure(TessoErrorFailed,
                    "the library could not write the calibration ('vcgt': error " + std::to_string(int(e)) + ")");
  }
  if (s.manufacturer)
    if (const TessoError e = TessoSetManufacturer(out.Get(), s.manufacturer)) BuildFailed("device manufacturer", e);
  if (s.model)
    if (const TessoError e = TessoSetModel(out.Get(), s.model)) BuildFailed("device model", e);
}

}  // namespace tesso::profiling
