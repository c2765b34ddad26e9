// Byte streams of the ICC core: a file opened by path, or a caller's memory.
//
// Every transfer reports how much it moved; a short count is a failure for
// the caller. Nothing here reads or writes outside the stream's bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "IccDefs.h"

enum icSeekVal { icSeekSet, icSeekCur, icSeekEnd };

class CIccIO {
 public:
  virtual ~CIccIO() = default;

  // Raw bytes; both return the number of bytes moved.
  virtual size_t Read8(void* buf, size_t n) = 0;
  virtual size_t Write8(const void* buf, size_t n) = 0;

  virtual uint64_t GetLength() const = 0;
  virtual uint64_t Tell() const = 0;
  // Returns false when the position cannot be taken (see each stream).
  virtual bool Seek(int64_t offset, icSeekVal origin) = 0;

  // Whether a write of n bytes at the position would be taken whole; a
  // stream that cannot tell says true.
  virtual bool Fits(uint64_t n) const {
    (void)n;
    return true;
  }

  // Bytes between the position and the end of the stream.
  uint64_t Remaining() const {
    uint64_t len = GetLength(), pos = Tell();
    return pos < len ? len - pos : 0;
  }

  // Big-endian arrays; each returns the number of whole items moved.
  size_t Read16(icUInt16Number* out, size_t n);
  size_t Read32(icUInt32Number* out, size_t n);
  size_t Read64(icUInt64Number* out, size_t n);
  size_t Write16(const icUInt16Number* in, size_t n);
  size_t Write32(const icUInt32Number* in, size_t n);
  size_t Write64(const icUInt64Number* in, size_t n);

  bool Read16(icUInt16Number& v) { return Read16(&v, 1) == 1; }
  bool Read32(icUInt32Number& v) { return Read32(&v, 1) == 1; }
  bool Read8(icUInt8Number& v) { return Read8(&v, 1) == 1; }
  bool Write16(icUInt16Number v) { return Write16(&v, 1) == 1; }
  bool Write32(icUInt32Number v) { return Write32(&v, 1) == 1; }
  bool Write8(icUInt8Number v) { return Write8(&v, 1) == 1; }

  // Writes zero bytes at the end until the length is a multiple of 4.
  bool Align32();

  // The stream's bytes from 0 to GetLength(), when they lie in memory and
  // are only read; else null.
  virtual const uint8_t* Data() const { return nullptr; }

  // The kept bytes of the tag being read from this stream, when the
  // profile reader kept them (see IccTag.h); none by default.
  virtual const std::shared_ptr<const std::vector<uint8_t>>& KeptBytes() const;
  // How many bytes of decoded values a reader of this stream may still
  // allocate beyond a small multiple of the bytes it reads: what is left of
  // the profile reader's budget. Unbounded by default.
  virtual uint64_t Allowance() const { return UINT64_MAX; }
};

// A file opened through the platform's standard file opening.
class CIccFileIO : public CIccIO {
 public:
  CIccFileIO() = default;
  ~CIccFileIO() override;
  CIccFileIO(const CIccFileIO&) = delete;
  CIccFileIO& operator=(const CIccFileIO&) = delete;

  bool Open(const char* path, const char* mode);
  // Takes ownership of an already open stream.
  bool Attach(FILE* f);
  // Flushes and closes; false if the flush or close failed.
  bool Close();
  FILE* Handle() const { return m_f; }

  using CIccIO::Read8;
  using CIccIO::Write8;
  size_t Read8(void* buf, size_t n) override;
  size_t Write8(const void* buf, size_t n) override;
  uint64_t GetLength() const override;
  uint64_t Tell() const override;
  bool Seek(int64_t offset, icSeekVal origin) override;

 private:
  FILE* m_f = nullptr;
};

// A caller's buffer, attached for reading or for writing with a fixed
// capacity. It never copies or frees the bytes.
class CIccMemIO : public CIccIO {
 public:
  bool Attach(const void* data, size_t length);        // for reading
  bool AttachForWriting(void* data, size_t capacity);  // for writing
  // For reading one tag: the tag's bytes as the profile reader gives them
  // (data, length), and its kept bytes, which hold the first bytes of data
  // (see IccTag.h).
  bool AttachTag(const void* data, size_t length, std::shared_ptr<const std::vector<uint8_t>> kept);
  void SetAllowance(uint64_t bytes) { m_allowance = bytes; }
  uint64_t Allowance() const override { return m_allowance; }

  using CIccIO::Read8;
  using CIccIO::Write8;
  size_t Read8(void* buf, size_t n) override;
  // A write that does not fit within the capacity writes nothing, returns 0
  // and marks the stream as overflowed.
  size_t Write8(const void* buf, size_t n) override;
  uint64_t GetLength() const override { return m_length; }
  uint64_t Tell() const override { return m_pos; }
  bool Seek(int64_t offset, icSeekVal origin) override;
  const std::shared_ptr<const std::vector<uint8_t>>& KeptBytes() const override { return m_kept; }
  const uint8_t* Data() const override { return m_wr ? nullptr : m_rd; }
  // False for a stream attached for reading, or when n bytes at the
  // position would pass the capacity.
  bool Fits(uint64_t n) const override { return m_wr && m_pos <= m_capacity && n <= m_capacity - m_pos; }

  bool Overflowed() const { return m_overflow; }
  // One past the last byte any read took (0 before the first read).
  size_t Reach() const { return m_reach; }

 private:
  std::shared_ptr<const std::vector<uint8_t>> m_kept;
  uint64_t m_allowance = UINT64_MAX;
  size_t m_reach = 0;
  const uint8_t* m_rd = nullptr;
  uint8_t* m_wr = nullptr;
  size_t m_capacity = 0;
  size_t m_length = 0;
  size_t m_pos = 0;
  bool m_overflow = false;
};

// A growable memory sink the core serialises into.
class CIccVectorIO : public CIccIO {
 public:
  explicit CIccVectorIO(std::vector<uint8_t>& out) : m_out(out) {}
  using CIccIO::Read8;
  using CIccIO::Write8;
  size_t Read8(void* buf, size_t n) override;
  size_t Write8(const void* buf, size_t n) override;
  uint64_t GetLength() const override { return m_out.size(); }
  uint64_t Tell() const override { return m_pos; }
  bool Seek(int64_t offset, icSeekVal origin) override;

 private:
  std::vector<uint8_t>& m_out;
  size_t m_pos = 0;
};
