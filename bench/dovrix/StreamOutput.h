#pragma once
// RapidJSON's output stream concept over a CMemoryStream, so that both writers fill the same
// kind of buffer with the same growth policy: the stream's own (a fresh block of twice the
// capacity, from 1 KB, and a copy of the contents at every step). RapidJSON's characters go
// straight into the stream's buffer; Dovrix hands its text to the stream's Write, as the
// program calls it.
#include "MemoryStream.h"

class CStreamOutput {
 public:
  typedef wchar_t Ch;

  explicit CStreamOutput(CMemoryStream* stream) : stream_(stream) {}
  CStreamOutput(const CStreamOutput&) = delete;
  CStreamOutput& operator=(const CStreamOutput&) = delete;

  void Put(Ch c) {
    if (next_ == end_ && !Reserve()) return;
    *next_++ = c;
  }
  void Flush() {}
  // Gives back the room taken but not filled; false when the stream could not grow.
  bool Finish() {
    stream_->length -= static_cast<UINT32>((end_ - next_) * sizeof(Ch));
    next_ = end_ = nullptr;
    return !failed_;
  }

 private:
  // Takes the room the stream has left, letting it grow first when it has none.
  bool Reserve() {
    if (failed_) return false;
    BYTE* room;
    UINT32 bytes = (stream_->capacity - stream_->length) & ~static_cast<UINT32>(1);
    if (bytes == 0) {
      if (FAILED(stream_->AppendSpace(sizeof(Ch), &room))) return Fail();
      next_ = reinterpret_cast<Ch*>(room);
      end_ = next_ + 1;
      bytes = (stream_->capacity - stream_->length) & ~static_cast<UINT32>(1);
      if (bytes == 0) return true;
    }
    if (FAILED(stream_->AppendSpace(bytes, &room))) return Fail();
    if (next_ != end_) {
      end_ += bytes / sizeof(Ch);  // follows the one character just taken
    } else {
      next_ = reinterpret_cast<Ch*>(room);
      end_ = next_ + bytes / sizeof(Ch);
    }
    return true;
  }
  bool Fail() {
    failed_ = true;
    return false;
  }

  CMemoryStream* stream_;
  Ch* next_ = nullptr;
  Ch* end_ = nullptr;
  bool failed_ = false;
};
