/* A host program built against an installed TessoKit. */
#include <stdio.h>
#include <tessokit.h>

int main(void) {
  int32_t h = 0;
  if (TessoLibVersion() != 0x01030001u || TessoCreate(&h) != TessoErrorNone) return 1;
  printf("TessoKit %08x, profile %d\n", (unsigned)TessoLibVersion(), (int)h);
  return TessoClose(h) == TessoErrorNone ? 0 : 1;
}
