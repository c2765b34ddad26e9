/*
 * Moves bytes between the ICC core and three kinds of backing, a stdio file, a caller's memory
 * block and a growing vector, through the same Read8, Write8 and Seek. The 16-, 32- and 64-bit
 * array calls share two templates that convert to and from big-endian in a stack buffer and reach
 * the backing through those virtual byte calls. Each Seek turns its request into an absolute
 * position with Resolve, then applies its own limit. File and memory streams move nothing until
 * something is opened or attached.
 */
#include "IccIO.h"

#include <climits>
#include <cstring>

#include "IccByteReader.h"
#include "platform/platform.h"

namespace {

// Resolves a seek request to an absolute position; false when negative or
// not representable.
bool Resolve(int64_t offset, icSeekVal origin, uint64_t pos, uint64_t len, uint64_t& out) {
  int64_t base = 0;
  switch (origin) {
    case icSeekSet: base = 0; break;
    case icSeekCur: base = int64_t(pos); break;
    case icSeekEnd: base = int64_t(len); break;
  }
  if (offset < 0 && base < -offset) return false;
  // Compared as a subtraction, because base + offset itself could overflow before it was tested.
  if (offset > 0 && base > INT64_MAX - offset) return false;
  out = uint64_t(base + offset);
  return true;
}

// Moves whole items through a small stack buffer, so no count drives an
// allocation.
template <typename T>
size_t ReadArray(CIccIO& io, T* out, size_t n) {
  uint8_t chunk[1024];
  // 512, 256 or 128 items: 1024 is a multiple of each item size, so no item straddles two chunks.
  const size_t per = sizeof(chunk) / sizeof(T);
  size_t done = 0;
  while (done < n) {
    size_t want = n - done < per ? n - done : per;
    // The division drops a trailing partial item. With 10 bytes left, a request for three 32-bit
    // items returns 2, yet the position has passed all 10 bytes.
    size_t got = io.Read8(chunk, want * sizeof(T)) / sizeof(T);
    for (size_t i = 0; i < got; ++i) out[done + i] = icGetBE<T>(chunk + i * sizeof(T));
    done += got;
    if (got < want) break;
  }
  return done;
}

template <typename T>
size_t WriteArray(CIccIO& io, const T* in, size_t n) {
  uint8_t chunk[1024];
  const size_t per = sizeof(chunk) / sizeof(T);
  size_t done = 0;
  while (done < n) {
    size_t want = n - done < per ? n - done : per;
    for (size_t i = 0; i < want; ++i) icPutBE<T>(chunk + i * sizeof(T), in[done + i]);
    // A refusal applies to one chunk, not the whole array: 300 32-bit items into 1100 bytes of
    // capacity store the first 256, then the 176-byte remainder is refused and 256 is returned.
    size_t put = io.Write8(chunk, want * sizeof(T)) / sizeof(T);
    done += put;
    if (put < want) break;
  }
  return done;
}

}  // namespace

size_t CIccIO::Read16(icUInt16Number* out, size_t n) { return ReadArray(*this, out, n); }
size_t CIccIO::Read32(icUInt32Number* out, size_t n) { return ReadArray(*this, out, n); }
size_t CIccIO::Read64(icUInt64Number* out, size_t n) { return ReadArray(*this, out, n); }
size_t CIccIO::Write16(const icUInt16Number* in, size_t n) { return WriteArray(*this, in, n); }
size_t CIccIO::Write32(const icUInt32Number* in, size_t n) { return WriteArray(*this, in, n); }
size_t CIccIO::Write64(const icUInt64Number* in, size_t n) { return WriteArray(*this, in, n); }

bool CIccIO::Align32() {
  if (!Seek(0, icSeekEnd)) return false;
  static const uint8_t zeros[4] = {0, 0, 0, 0};
  // The outer % 4 turns a pad of 4 into 0: length 10 gives 2, length 12 gives 0.
  size_t pad = size_t((4 - GetLength() % 4) % 4);
  return pad == 0 || Write8(zeros, pad) == pad;
}

const std::shared_ptr<const std::vector<uint8_t>>& CIccIO::KeptBytes() const {
  // Static because the function returns a reference, which must outlive the call.
  static const std::shared_ptr<const std::vector<uint8_t>> none;
  return none;
}

// ---- CIccFileIO ----

CIccFileIO::~CIccFileIO() { Close(); }

bool CIccFileIO::Open(const char* path, const char* mode) {
  Close();
  if (!path || !mode) return false;
  m_f = tesso::platform::OpenFile(path, mode);
  return m_f != nullptr;
}

bool CIccFileIO::Attach(FILE* f) {
  Close();
  m_f = f;
  return m_f != nullptr;
}

bool CIccFileIO::Close() {
  if (!m_f) return true;
  bool ok = std::fclose(m_f) == 0;
  // Cleared even when fclose fails, since the handle may not be used again after it.
  m_f = nullptr;
  return ok;
}

size_t CIccFileIO::Read8(void* buf, size_t n) {
  if (!m_f || n == 0) return 0;
  return std::fread(buf, 1, n, m_f);
}

size_t CIccFileIO::Write8(const void* buf, size_t n) {
  if (!m_f || n == 0) return 0;
  return std::fwrite(buf, 1, n, m_f);
}

// Measures by moving to the end and back, so even this const call touches the file position. A
// failure reads as length 0.
uint64_t CIccFileIO::GetLength() const {
  if (!m_f) return 0;
  int64_t pos = tesso::platform::Tell(m_f);
  if (pos < 0 || !tesso::platform::Seek(m_f, 0, SEEK_END)) return 0;
  int64_t end = tesso::platform::Tell(m_f);
  tesso::platform::Seek(m_f, pos, SEEK_SET);
  return end < 0 ? 0 : uint64_t(end);
}

uint64_t CIccFileIO::Tell() const {
  if (!m_f) return 0;
  int64_t pos = tesso::platform::Tell(m_f);
  return pos < 0 ? 0 : uint64_t(pos);
}

bool CIccFileIO::Seek(int64_t offset, icSeekVal origin) {
  if (!m_f) return false;
  uint64_t target;
  // Tell and GetLength may run in either order here, because GetLength returns to the position it
  // found.
  if (!Resolve(offset, origin, Tell(), GetLength(), target)) return false;
  if (target > uint64_t(INT64_MAX)) return false;
  return tesso::platform::Seek(m_f, int64_t(target), SEEK_SET);
}

// ---- CIccMemIO ----

bool CIccMemIO::Attach(const void* data, size_t length) {
  m_rd = static_cast<const uint8_t*>(data);
  m_wr = nullptr;
  m_length = data ? length : 0;
  m_capacity = m_length;
  m_pos = 0;
  m_overflow = false;
  m_reach = 0;
  m_kept.reset();
  return data != nullptr;
}

bool CIccMemIO::AttachTag(const void* data, size_t length, std::shared_ptr<const std::vector<uint8_t>> kept) {
  // Attach clears m_kept, so it has to run before the new value is stored. It leaves m_allowance
  // alone, so a stream attached again keeps its limit.
  const bool ok = Attach(data, length);
  m_kept = std::move(kept);
  return ok;
}

bool CIccMemIO::AttachForWriting(void* data, size_t capacity) {
  m_wr = static_cast<uint8_t*>(data);
  // Reading is possible here too, but only up to m_length, which starts at 0 and grows with writes
  // and seeks.
  m_rd = m_wr;
  m_capacity = data ? capacity : 0;
  m_length = 0;
  m_pos = 0;
  m_overflow = false;
  m_reach = 0;
  m_kept.reset();
  return data != nullptr;
}

size_t CIccMemIO::Read8(void* buf, size_t n) {
  if (!m_rd || m_pos >= m_length) return 0;
  size_t avail = m_length - m_pos;
  size_t k = n < avail ? n : avail;
  if (k) std::memcpy(buf, m_rd + m_pos, k);  // an empty read may come with a null buffer
  m_pos += k;
  // A high-water mark: seeking back does not lower it. The profile reader uses it to decide how
  // many bytes past a tag's recorded size to keep.
  if (k && m_pos > m_reach) m_reach = m_pos;
  return k;
}

size_t CIccMemIO::Write8(const void* buf, size_t n) {
  if (!m_wr || n == 0) return 0;
  // The position is tested first so that the subtraction cannot wrap. The overflow mark stays set
  // until the next attach.
  if (m_pos > m_capacity || n > m_capacity - m_pos) {
    m_overflow = true;
    return 0;
  }
  std::memcpy(m_wr + m_pos, buf, n);
  m_pos += n;
  if (m_pos > m_length) m_length = m_pos;
  return n;
}

bool CIccMemIO::Seek(int64_t offset, icSeekVal origin) {
  uint64_t target;
  if (!Resolve(offset, origin, m_pos, m_length, target)) return false;
  if (!m_wr) {
    if (target > m_length) return false;
  } else {
    if (target > m_capacity) return false;
    if (target > m_length) {
      // Bytes skipped over become part of the stream, so they are zeroed: seeking to 16 at length
      // 10 clears bytes 10 to 15 and makes the length 16.
      std::memset(m_wr + m_length, 0, size_t(target) - m_length);
      m_length = size_t(target);
    }
  }
  m_pos = size_t(target);
  return true;
}

// ---- CIccVectorIO ----

size_t CIccVectorIO::Read8(void* buf, size_t n) {
  if (m_pos >= m_out.size()) return 0;
  size_t avail = m_out.size() - m_pos;
  size_t k = n < avail ? n : avail;
  if (k) std::memcpy(buf, m_out.data() + m_pos, k);
  m_pos += k;
  return k;
}

size_t CIccVectorIO::Write8(const void* buf, size_t n) {
  if (n == 0) return 0;
  // Grows only by what passes the end: 4 bytes at position 8 of a 10-byte vector overwrite two and
  // extend it to 12.
  if (m_pos + n > m_out.size()) m_out.resize(m_pos + n);
  std::memcpy(m_out.data() + m_pos, buf, n);
  m_pos += n;
  return n;
}

bool CIccVectorIO::Seek(int64_t offset, icSeekVal origin) {
  uint64_t target;
  if (!Resolve(offset, origin, m_pos, m_out.size(), target)) return false;
  if (target > m_out.size()) {
    // Bounds how far a seek alone can enlarge the vector; positions within the current size skip
    // this test.
    if (target > (uint64_t(1) << 32)) return false;
    m_out.resize(size_t(target), 0);
  }
  m_pos = size_t(target);
  return true;
}
