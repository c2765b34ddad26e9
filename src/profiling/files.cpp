// Bytes of any kind (a picture, a calibration's text) written as a profile
// is saved, so every client of the library writes its files alike.
#include <cerrno>
#include <cstdint>
#include <vector>

#include "frame/save.h"
#include "profiling/messages.h"
#include "tessokit.h"

using namespace tesso::profiling;

TESSO_API TessoError TessoWriteFile(const char* path, const uint8_t* bytes, uint32_t length) {
  return MessageCall([&] {
    if (!path) return SetFailure(TessoErrorFailed, "path must not be null");
    if (!bytes && length) return SetFailure(TessoErrorFailed, "bytes must not be null");
    tesso::platform::SaveTarget target;
    errno = 0;
    if (!tesso::FindWriteTarget(path, &target))
      return SetFailure(TessoErrorFailed, errno == EACCES && target.exists && !target.writable
                                              ? "read-only; not replaced"
                                              : tesso::SystemReason(errno, "cannot write the file"));
    const std::vector<uint8_t> image(bytes, bytes + length);
    errno = 0;
    if (!tesso::WriteToTarget(target, image))
      return SetFailure(TessoErrorFailed, tesso::SystemReason(errno, "cannot write the file"));
    return TessoErrorNone;
  });
}
