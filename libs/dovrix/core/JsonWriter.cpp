/*
 * Writes a document as JSON text through a fixed buffer that goes to the JsonSink whenever it
 * fills and once at the end. CWriter walks the tree without recursion. Open writes scalars and
 * empty containers whole and pushes a Frame for any other container. Run's loop writes each
 * frame's next child, or its closing bracket once all of its children are done. The first failure,
 * from the sink, the stack or the depth limit, is kept in result_ and stops both the loop and any
 * further writes to the sink.
 */
#include "JsonWriter.h"

#include <cstring>
#include <new>

#include "JsonNumber.h"
#include "JsonScan.h"
#include "JsonStack.h"

namespace dovrix {

namespace {

struct Frame {
  const JsonContainer* container;
  uint32_t next;  // index of the next child to write
};

class CWriter {
 public:
  CWriter(JsonSink* sink, bool pretty) : sink_(sink), pretty_(pretty) {}

  JsonResult Run(const JsonNode* root) {
    Open(root);
    while (!frames_.Empty() && !JsonFailed(result_)) {
      Frame& f = frames_.Top();
      const JsonContainer* c = f.container;
      // The frame is popped before NewLine, so the closing bracket is indented one level less than
      // the children.
      if (f.next == c->length) {
        frames_.Pop();
        NewLine();
        Put(c->kind == JsonKind::Object ? u'}' : u']');
        continue;
      }
      uint32_t i = f.next++;
      // A comma goes before every child but the first, ahead of the line break, so each comma ends
      // the previous line.
      if (i) Put(u',');
      NewLine();
      const JsonNode* value;
      if (c->kind == JsonKind::Object) {
        const JsonMember& m = JsonMembers(c)[i];
        String(m.name);
        Put(u':');
        if (pretty_) Put(u' ');
        value = m.value;
      } else {
        value = JsonElements(c)[i];
      }
      Open(value);  // may grow the frame stack, so f is not used after this
    }
    if (pretty_) Put(u"\r\n", 2);
    Flush();
    return result_;
  }

 private:
  // Writes a scalar or an empty container whole; opens any other container.
  void Open(const JsonNode* entry) {
    JsonNumberCopy copy;
    const JsonNode* n = JsonEntryNode(entry, &copy);
    switch (n->kind) {
      case JsonKind::Null: Put(u"null", 4); return;
      case JsonKind::False: Put(u"false", 5); return;
      case JsonKind::True: Put(u"true", 4); return;
      case JsonKind::Number: Number(n); return;
      case JsonKind::String: String(n); return;
      case JsonKind::Array:
      case JsonKind::Object: break;
    }
    const JsonContainer* c = JsonAsContainer(n);
    Put(c->kind == JsonKind::Object ? u'{' : u'[');
    if (c->length == 0) {
      Put(c->kind == JsonKind::Object ? u'}' : u']');
      return;
    }
    // Frames count the open containers, so opening the 513th nested one fails after its bracket is
    // buffered.
    if (frames_.Count() >= kJsonMaxDepth) {
      Fail(kJsonTooDeep);
      return;
    }
    Fail(frames_.Push(Frame{c, 0}));
  }

  void NewLine() {
    if (!pretty_) return;
    Put(u"\r\n", 2);
    // The indent follows the open frames: an object inside an array gives two frames and four
    // spaces.
    for (size_t depth = frames_.Count(); depth; --depth) Put(u"  ", 2);
  }

  void Number(const JsonNode* n) {
    // A number that fits in the buffer is unpacked in one call; a longer one goes through
    // JsonNumberChar one character at a time.
    char16_t* out = Room(n->length);
    if (out) {
      JsonUnpackNumber(n, out);
      used_ += n->length;
    } else {
      for (uint32_t i = 0; i < n->length; ++i) Put(JsonNumberChar(n, i));
    }
  }

  void String(const JsonNode* n) {
    Put(u'"');
    const char16_t* s = JsonText(n);
    const char16_t* end = s + n->length;
    while (s < end) {
      const char16_t* plain = JsonSkipUnescaped(s, end);
      Put(s, static_cast<size_t>(plain - s));
      s = plain;
      if (s == end) break;
      char16_t c = *s;
      // Only a high surrogate followed by a low one is copied as it is; a lone surrogate, a quote,
      // a backslash or a control character is escaped.
      if (c >= 0xD800 && c <= 0xDBFF && end - s > 1 && s[1] >= 0xDC00 && s[1] <= 0xDFFF) {
        Put(s, 2);
        s += 2;
        continue;
      }
      Escape(c);
      ++s;
    }
    Put(u'"');
  }

  void Escape(char16_t c) {
    static const char16_t kHex[] = u"0123456789abcdef";
    char16_t escape[6] = {u'\\', 0, 0, 0, 0, 0};
    size_t length = 2;
    switch (c) {
      case u'"': escape[1] = u'"'; break;
      case u'\\': escape[1] = u'\\'; break;
      case 0x08: escape[1] = u'b'; break;
      case 0x0C: escape[1] = u'f'; break;
      case 0x0A: escape[1] = u'n'; break;
      case 0x0D: escape[1] = u'r'; break;
      case 0x09: escape[1] = u't'; break;
      default:
        escape[1] = u'u';
        escape[2] = kHex[(c >> 12) & 15];
        escape[3] = kHex[(c >> 8) & 15];
        escape[4] = kHex[(c >> 4) & 15];
        escape[5] = kHex[c & 15];
        length = 6;
    }
    Put(escape, length);
  }

  // Room for `count` characters at the end of the buffer, flushing it first when needed; null
  // when the buffer cannot hold that many at all. The caller adds what it wrote to used_.
  char16_t* Room(size_t count) {
    if (count > kBuffer) return nullptr;
    // Since count is at most kBuffer, the buffer just flushed always has room.
    if (kBuffer - used_ < count) Flush();
    return buffer_ + used_;
  }

  void Put(char16_t c) {
    if (used_ == kBuffer) Flush();
    buffer_[used_++] = c;
  }

  void Put(const char16_t* chars, size_t count) {
    if (kBuffer - used_ >= count) {
      memcpy(buffer_ + used_, chars, count * 2);
      used_ += count;
      return;
    }
    while (count) {
      if (used_ == kBuffer) Flush();
      size_t n = kBuffer - used_ < count ? kBuffer - used_ : count;
      memcpy(buffer_ + used_, chars, n * 2);
      used_ += n;
      chars += n;
      count -= n;
    }
  }

  void Flush() {
    // After a failure nothing more reaches the sink, but used_ is still reset, so Put keeps
    // working.
    if (used_ && !JsonFailed(result_)) Fail(sink_->Write(buffer_, used_));
    used_ = 0;
  }

  void Fail(JsonResult r) {
    if (JsonFailed(r) && !JsonFailed(result_)) result_ = r;
  }

  static constexpr size_t kBuffer = 32768;
  JsonSink* sink_;
  bool pretty_;
  JsonResult result_ = kJsonOk;
  size_t used_ = 0;
  TJsonStack<Frame> frames_;
  char16_t buffer_[kBuffer];
};

}  // namespace

JsonResult JsonWrite(const JsonNode* root, JsonLayout layout, JsonSink* sink) {
  if (!root || !sink) return kJsonInvalidArg;
  // The writer's buffer is too big for small thread stacks.
  auto* writer = static_cast<CWriter*>(JsonAllocate(sizeof(CWriter)));
  if (!writer) return kJsonOutOfMemory;
  new (writer) CWriter(sink, layout == JsonLayout::kJsonProjectFile);
  JsonResult r = writer->Run(root);
  writer->~CWriter();
  JsonFree(writer);
  return r;
}

}  // namespace dovrix
