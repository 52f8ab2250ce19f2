/*
 * Splits a byte stream from an IDapChannel into framed messages, and frames outgoing ones. Next
 * reads into buffer_ until the header block has ended, parses Content-Length, then reads until the
 * whole body is buffered. Bytes that arrive past one message stay in buffer_ for the next call.
 * FrameMessage builds the matching header for a body.
 */
#include "DapFraming.h"

namespace vantra {

bool CDapFramer::Fill() {
  char chunk[16384];
  size_t got = 0;
  // Read returns false at the end of the stream or on an error. Either one ends the framing.
  if (!channel_->Read(chunk, sizeof(chunk), &got)) return false;
  buffer_.append(chunk, got);
  return true;
}

FrameResult CDapFramer::Next(std::string* body, std::string* why) {
  size_t end;
  while ((end = buffer_.find("\r\n\r\n")) == std::string::npos) {
    if (buffer_.size() > kMaxHeader) {
      *why = "the header block is longer than 8 KB";
      return FR_BAD;
    }
    if (!Fill()) {
      // End is clean only when no partial message is buffered.
      if (buffer_.empty()) return FR_END;
      *why = "the stream ended inside a header";
      return FR_BAD;
    }
  }
  if (end > kMaxHeader) {
    *why = "the header block is longer than 8 KB";
    return FR_BAD;
  }
  long long length = -1;
  size_t pos = 0;
  while (pos < end) {
    size_t eol = buffer_.find("\r\n", pos);
    std::string line = buffer_.substr(pos, eol - pos);
    pos = eol + 2;
    size_t colon = line.find(':');
    if (colon == std::string::npos) {
      *why = "a header line without ':'";
      return FR_BAD;
    }
    std::string name = line.substr(0, colon);
    // Header names are compared without regard to ASCII case.
    for (char& c : name) c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (name != "content-length") continue;  // Content-Type and the like are allowed and ignored
    size_t i = colon + 1;
    while (i < line.size() && line[i] == ' ') ++i;
    if (i == line.size()) {
      *why = "Content-Length has no value";
      return FR_BAD;
    }
    // If Content-Length is repeated, the last value wins.
    length = 0;
    for (; i < line.size(); ++i) {
      // The bound is checked before each multiply, so length never overflows.
      if (line[i] < '0' || line[i] > '9' || length > (long long)kMaxBody) {
        *why = line[i] < '0' || line[i] > '9' ? "Content-Length is not a number" : "Content-Length is over 16 MB";
        return FR_BAD;
      }
      length = length * 10 + (line[i] - '0');
    }
    if (length > (long long)kMaxBody) {
      *why = "Content-Length is over 16 MB";
      return FR_BAD;
    }
  }
  if (length < 0) {
    *why = "a message without Content-Length";
    return FR_BAD;
  }
  // For "Content-Length: 2\r\n\r\n{}", end is 17 and 21 bytes are dropped, leaving "{}" at the
  // front.
  buffer_.erase(0, end + 4);
  while (buffer_.size() < size_t(length)) {
    if (!Fill()) {
      *why = "the stream ended inside a message";
      return FR_BAD;
    }
  }
  body->assign(buffer_, 0, size_t(length));
  buffer_.erase(0, size_t(length));
  return FR_MESSAGE;
}

std::string FrameMessage(const std::string& body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace vantra
