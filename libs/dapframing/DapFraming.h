#pragma once
// The protocol's framing: "Content-Length: N" headers, an empty line, then N bytes of JSON.
// Bounded on every side: a header block over 8 KB, a length over 16 MB, a missing or malformed
// length or an unknown header line end the session, since nothing after them can be trusted.
#include <string>

#include "DapStream.h"

namespace vantra {

enum FrameResult { FR_MESSAGE, FR_END, FR_BAD };

class CDapFramer {
 public:
  explicit CDapFramer(IDapChannel* channel) : channel_(channel) {}
  // The next message's body; *why says what was wrong with a bad frame.
  FrameResult Next(std::string* body, std::string* why);

  static constexpr size_t kMaxHeader = 8192;
  static constexpr size_t kMaxBody = 16u << 20;

 private:
  bool Fill();
  IDapChannel* channel_;
  std::string buffer_;
};

// One message as it goes on the stream: the Content-Length header, the empty line, the body.
std::string FrameMessage(const std::string& body);

}  // namespace vantra
