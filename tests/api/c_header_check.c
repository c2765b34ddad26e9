/* The public header as a C99 program sees it: this unit is compiled with
 * -std=c99 -pedantic-errors -Werror, and calls a few functions from C,
 * passing the date-time record by value. Returns 0, or the failing step. */
#include <string.h>

#include "tessokit.h"

int c_header_check_run(void);

int c_header_check_run(void) {
  int32_t profile = 0;
  TessoDateTime when = {2024, 2, 29, 23, 59, 58};
  TessoDateTime back;
  double version = 0.0;
  uint32_t pcs = 0;
  char text[5];
  int result = 0;

  if (TessoCreate(&profile) != TessoErrorNone) return 1;
  if (TessoSetVersion(profile, 2.2) != TessoErrorNone)
    result = 2;
  else if (TessoGetVersion(profile, &version) != TessoErrorNone || version != (double)2.2f)
    result = 3;
  else if (TessoSetDateTime(profile, when) != TessoErrorNone)
    result = 4;
  else if (TessoGetDateTime(profile, &back) != TessoErrorNone || memcmp(&when, &back, sizeof when) != 0)
    result = 5;
  else if (TessoSetPCS(profile, TessoStrToSig("XYZ")) != TessoErrorNone)
    result = 6;
  else if (TessoGetPCS(profile, &pcs) != TessoErrorNone || strcmp(TessoSigToStr(pcs, text), "XYZ ") != 0)
    result = 7;
  else if (TessoGetFlags(profile, NULL, NULL) != TessoErrorNone)
    result = 8;
  if (TessoClose(profile) != TessoErrorNone && result == 0) result = 9;
  return result;
}
