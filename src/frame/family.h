// Export families: the exports that differ only in the tag (or header
// field) they work on, each family declared once as two X-lists in its
// list file (a .def next to the operations it calls):
//
//   rows:        #define TESSO_..._ROWS(R, ...) R(prefix, infix, key, __VA_ARGS__) ...
//                one row per tag: the name parts and the key (a tag
//                signature, or a header field) the operation is given;
//   operations:  TESSO_OP(rows, pre, post, fn, (params), (args))
//                one line per operation, over the rows of the named list.
//
// Each operation and row make the export
//
//   TessoError Tesso<prefix><pre><infix><post>(int32_t profile, params...)
//
// whose body calls tesso::fn(target, key, args...) on the profile named by
// the handle, under Guard. scripts/gen-header writes the declarations
// into include/tessokit.h from the same lines (a comment line right above
// an operation heads its declarations there).
//
// A .cpp expands its list inside extern "C":
//   #define TESSO_OP TESSO_OP_EXPORTS
//   #include "tags/trc.def"
//   #undef TESSO_OP
#pragma once

#include "frame/guard.h"
#include "frame/registry.h"

#define TESSO_EXPORT_PARAMS(...) int32_t profile __VA_OPT__(, ) __VA_ARGS__
#define TESSO_EXPORT_ARGS(...) __VA_OPT__(, ) __VA_ARGS__

// One export: an operation for one row.
#define TESSO_DEFINE_EXPORT(prefix, infix, key, pre, post, fn, params, args)            \
  TESSO_API TessoError Tesso##prefix##pre##infix##post(TESSO_EXPORT_PARAMS params) {    \
    tesso::ProfileTarget target(profile);                                               \
    return tesso::Guard([&] { return tesso::fn(target, key TESSO_EXPORT_ARGS args); }); \
  }

// The exports of one operation line, for every row of its list.
#define TESSO_OP_EXPORTS(rows, pre, post, fn, params, args) rows(TESSO_DEFINE_EXPORT, pre, post, fn, params, args)
