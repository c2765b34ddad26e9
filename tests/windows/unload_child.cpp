// The child of the unload tests: a program that loads the DLL by name (it
// does not link it, so FreeLibrary really unloads it), opens a large
// profile and then ends one way or another.
//   unload_child exit | ExitProcess   a thread copies the profile out in a
//                                     loop while the process ends
//   unload_child FreeLibrary          the DLL is freed with profiles open
// Its exit code: 0 when it got to its end, another number where it failed.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tessokit.h"

namespace {

using CreateFn = decltype(&TessoCreate);
using SetTableFn = decltype(&TessoSetVCGTtagTable);
using GetBytesFn = decltype(&TessoGetBytes);

template <typename Fn>
Fn Find(HMODULE dll, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}

// A profile whose copy takes a while: a video card table of 65535 steps.
bool OpenLarge(HMODULE dll, int32_t* h) {
  auto create = Find<CreateFn>(dll, "TessoCreate");
  auto setTable = Find<SetTableFn>(dll, "TessoSetVCGTtagTable");
  if (!create || !setTable || create(h) != TessoErrorNone) return false;
  std::vector<double> ramp(65535);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = double(i) / double(ramp.size() - 1);
  return setTable(*h, int32_t(ramp.size()), ramp.data(), ramp.data(), ramp.data()) == TessoErrorNone;
}

struct Copier {
  GetBytesFn getBytes;
  int32_t h;
  std::vector<uint8_t> buffer;
  std::atomic<int> copies{0};
  std::atomic<bool> failed{false};
};

DWORD WINAPI CopyForEver(void* arg) {
  auto* c = static_cast<Copier*>(arg);
  for (;;) {
    if (c->getBytes(c->h, c->buffer.data(), uint32_t(c->buffer.size())) != TessoErrorNone) {
      c->failed = true;
      return 1;
    }
    ++c->copies;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const char* how = argv[1];
  HMODULE dll = LoadLibraryA(TESSOKIT_DLL_NAME);
  if (!dll) return 3;
  int32_t h = 0;
  if (!OpenLarge(dll, &h)) return 4;

  if (std::strcmp(how, "FreeLibrary") == 0) {
    int32_t other = 0;
    if (!OpenLarge(dll, &other)) return 4;
    return FreeLibrary(dll) ? 0 : 5;
  }

  auto* copier = new Copier;
  copier->getBytes = Find<GetBytesFn>(dll, "TessoGetBytes");
  copier->h = h;
  copier->buffer.resize(1 << 20);  // room for the profile's 400 KB
  if (!copier->getBytes || !CreateThread(nullptr, 0, CopyForEver, copier, 0, nullptr)) return 6;
  // Ends while the thread is in the middle of a copy, most likely.
  for (int i = 0; copier->copies < 3; ++i) {
    if (copier->failed || i == 30000) return 7;
    Sleep(1);
  }
  if (std::strcmp(how, "exit") == 0) std::exit(0);
  if (std::strcmp(how, "ExitProcess") == 0) ExitProcess(0);
  return 2;
}
