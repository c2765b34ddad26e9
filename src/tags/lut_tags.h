// The seven LUT tags, one row each: (export infix, tag signature). Every LUT
// export family expands over this list, so each operation is written once.
//
// TESSO_LUT_TAGS(M, extra...) expands M(infix, signature, extra...) per tag.
#pragma once

#include "frame/guard.h"
#include "frame/registry.h"

#define TESSO_LUT_TAGS(M, ...)                       \
  M(AToB0, 0x41324230u __VA_OPT__(, ) __VA_ARGS__)   \
  M(AToB1, 0x41324231u __VA_OPT__(, ) __VA_ARGS__)   \
  M(AToB2, 0x41324232u __VA_OPT__(, ) __VA_ARGS__)   \
  M(BToA0, 0x42324130u __VA_OPT__(, ) __VA_ARGS__)   \
  M(BToA1, 0x42324131u __VA_OPT__(, ) __VA_ARGS__)   \
  M(BToA2, 0x42324132u __VA_OPT__(, ) __VA_ARGS__)   \
  M(Gamut, 0x67616D74u __VA_OPT__(, ) __VA_ARGS__)

#define TESSO_UNPAREN(...) __VA_ARGS__

// One export of a LUT operation for one tag: Tesso<pre><infix><post>(int32_t
// profile, params...) calling tesso::<fn>(profile, signature, args...).
// The body runs under Guard: reading may decode a table on first use.
#define TESSO_LUT_DEFINE_EXPORT(infix, sig, pre, post, fn, params, args)                      \
  TESSO_API TessoError Tesso##pre##infix##post(int32_t profile, TESSO_UNPAREN params) {       \
    tesso::ProfileTarget target(profile);                                                    \
    return tesso::Guard([&] { return tesso::fn(target, sig, TESSO_UNPAREN args); });         \
  }

// Expands the operations of a .def file (lines of TESSO_LUT_OP(pre, post,
// fn, (params), (args))) into their exports for all seven tags. Include it
// inside extern "C" after defining nothing else:
//   #define TESSO_LUT_OP TESSO_LUT_OP_EXPORTS
//   #include "tags/lut_mft_ops.def"
//   #undef TESSO_LUT_OP
#define TESSO_LUT_OP_EXPORTS(pre, post, fn, params, args) \
  TESSO_LUT_TAGS(TESSO_LUT_DEFINE_EXPORT, pre, post, fn, params, args)
