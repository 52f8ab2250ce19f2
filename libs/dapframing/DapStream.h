#pragma once
// The byte stream a debug adapter and its client talk over. Reads happen on the protocol's own
// thread while another thread writes, so a stream allows one reader and one writer at a time.
#include <cstddef>

namespace vantra {

class IDapChannel {
 public:
  virtual ~IDapChannel() {}
  // Up to size bytes; false at the end of the stream or on an error.
  virtual bool Read(char* data, size_t size, size_t* got) = 0;
  virtual bool Write(const char* data, size_t size) = 0;
};

}  // namespace vantra
