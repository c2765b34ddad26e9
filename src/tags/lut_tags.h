// The seven LUT tags, one row each: (prefix, export infix, tag signature).
// The three LUT export families (frame/family.h) expand their operations
// over this list: lut_mft_ops.def, lut_clut_ops.def and lut_ab_ops.def.
#pragma once

#define TESSO_LUT_TAGS(R, ...)                       \
  R(, AToB0, 0x41324230u __VA_OPT__(, ) __VA_ARGS__) \
  R(, AToB1, 0x41324231u __VA_OPT__(, ) __VA_ARGS__) \
  R(, AToB2, 0x41324232u __VA_OPT__(, ) __VA_ARGS__) \
  R(, BToA0, 0x42324130u __VA_OPT__(, ) __VA_ARGS__) \
  R(, BToA1, 0x42324131u __VA_OPT__(, ) __VA_ARGS__) \
  R(, BToA2, 0x42324132u __VA_OPT__(, ) __VA_ARGS__) \
  R(, Gamut, 0x67616D74u __VA_OPT__(, ) __VA_ARGS__)
