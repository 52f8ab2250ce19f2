#pragma once
// Hands the writer's text to an ISequentialStream as UTF-16 bytes.
#include "Dovrix.h"
#include "core/JsonWriter.h"

class CStreamSink final : public dovrix::JsonSink {
 public:
  explicit CStreamSink(ISequentialStream* stream) : stream_(stream) {}
  dovrix::JsonResult Write(const char16_t* chars, size_t count) override;

 private:
  ISequentialStream* stream_;
};
