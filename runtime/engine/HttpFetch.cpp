// fetch() and eventsource() through WinHTTP, synchronously: the calling fiber (and the
// program's other fibers) wait for the answer, or for the next event.
#include "HttpExchange.h"

namespace vantra {
namespace {

// eventsource(): a server-sent event stream, read one event at a time.
struct GcEventSource final : GcHandle {
  CHttpExchange http;
  // Bytes still unparsed; capacity() counts toward the handle's size for the heap.
  std::string pending;  // bytes received and not yet parsed
  bool ended = false;
  size_t Bytes() const override { return sizeof(*this) + pending.capacity(); }

  // The next line without its end (LF, CR LF or CR); false when the stream has ended first.
  bool NextLine(CVm& vm, std::string* line, int* status) {
    for (;;) {
      size_t end = pending.find_first_of("\r\n");
      // A CR that ends what has arrived may be half of CR LF, so it is only taken once more bytes
      // follow or the stream has ended; e.g. "data: x\r\n" gives "data: x" and drops both bytes.
      if (end != std::string::npos && (pending[end] == '\n' || end + 1 < pending.size() || ended)) {
        *line = pending.substr(0, end);
        size_t skip = pending[end] == '\r' && end + 1 < pending.size() && pending[end + 1] == '\n' ? 2 : 1;
        pending.erase(0, end + skip);
        return true;
      }
      // At the end, leftover text with no line end is handed out as a last line.
      if (ended) {
        if (pending.empty()) return false;
        line->swap(pending);
        pending.clear();
        return true;
      }
      char buffer[4096];
      DWORD got = 0;
      if (!http.Read(buffer, sizeof buffer, &got)) {
        *status = vm.Error("read: the event stream failed (error %lu)", static_cast<unsigned long>(GetLastError()));
        return false;
      }
      // A read of zero bytes marks the end; the loop then goes round once more to hand out what
      // remains.
      if (!got) ended = true;
      pending.append(buffer, got);
      if (pending.size() > (size_t(16) << 20)) {
        *status = vm.Error("read: an event is larger than 16 MB");
        return false;
      }
    }
  }

  // Lines are collected until a blank line that follows at least one event, data or id field.
  // Earlier blank lines, ":" comments and unknown fields are skipped and do not count. Data lines
  // are joined with LF, e.g. "data: a" then "data: b" give "a\nb". The event name defaults to
  // "message", and all values are decoded as UTF-8.
  int ReadEvent(CVm& vm, Value* out) {
    std::string line, event, data, id;
    bool any = false, haveData = false;
    int status = ST_OK;
    while (NextLine(vm, &line, &status)) {
      if (line.empty()) {
        if (!any) continue;
        break;
      }
      if (line[0] == ':') continue;
      size_t colon = line.find(':');
      std::string field = line.substr(0, colon);
      std::string value = colon == std::string::npos ? std::string() : line.substr(colon + 1);
      // Only one space after the colon is dropped, so "data:  x" keeps " x".
      if (!value.empty() && value[0] == ' ') value.erase(0, 1);
      if (field == "event") event = value;
      else if (field == "data") {
        if (haveData) data += "\n";
        data += value;
        haveData = true;
      }
      else if (field == "id") id = value;
      else continue;
      any = true;
    }
    // A read failure wins, even over fields already collected.
    if (status != ST_OK) return status;
    // The stream ended with no event left, which gives null.
    if (!any) {
      *out = Value();
      return ST_OK;
    }
    GcMap* map = vm.NewMap();
    *map->Insert(vm.Str(u"event")) = vm.Str(FromUtf8(event.empty() ? "message" : event));
    *map->Insert(vm.Str(u"data")) = vm.Str(FromUtf8(data));
    *map->Insert(vm.Str(u"id")) = vm.Str(FromUtf8(id));
    *out = Value::Object(VK_MAP, map);
    return ST_OK;
  }

  int CallMember(CVm& vm, const std::u16string& name, Value* args, unsigned count, Value* out) override {
    if (name == u"read") return ReadEvent(vm, out);
    if (name == u"close") {
      http.Close();
      // After close, read finds the stream ended and nothing pending, so it gives null.
      ended = true;
      pending.clear();
      *out = Value();
      return ST_OK;
    }
    return GcHandle::CallMember(vm, name, args, count, out);
  }
};

GcMap* OptionsMap(const Value& options) {
  return options.kind == VK_MAP ? static_cast<GcMap*>(options.o) : nullptr;
}

}  // namespace

int CEngineHost::Fetch(CVm& vm, const std::u16string& url, const Value& options, Value* result) {
  CHttpExchange http;
  // A nonzero status from Start is the machine's error and is passed up as it is.
  if (int st = http.Start(vm, "fetch", url, OptionsMap(options), nullptr)) return st;
  GcMap* answer = vm.NewMap();
  *result = Value::Object(VK_MAP, answer);
  *answer->Insert(vm.Str(u"status")) = Value::Int(http.Status());
  *answer->Insert(vm.Str(u"headers")) = Value::Object(VK_MAP, http.Headers(vm));
  std::string bytes;
  for (;;) {
    char buffer[65536];
    DWORD got = 0;
    if (!http.Read(buffer, sizeof buffer, &got))
      return vm.Error("fetch: reading the answer failed (error %lu)", static_cast<unsigned long>(GetLastError()));
    if (!got) break;
    bytes.append(buffer, got);
    // The 256 MB limit is checked after each chunk of up to 64 KB; the body is then decoded like a
    // file's text.
    if (bytes.size() > (size_t(256) << 20)) return vm.Error("fetch: the answer is larger than 256 MB");
  }
  *answer->Insert(vm.Str(u"body")) = vm.Str(DecodeText(bytes));
  return ST_OK;
}

int CEngineHost::EventSource(CVm& vm, const std::u16string& url, const Value& options, Value* result) {
  auto* source = vm.Heap().New<GcEventSource>();
  *result = Value::Object(VK_HANDLE, source);
  if (int st = source->http.Start(vm, "eventsource", url, OptionsMap(options), L"text/event-stream")) return st;
  DWORD status = source->http.Status();
  // Any status but 200 is an error, e.g. 204 as much as 404.
  if (status != 200) return vm.Error("eventsource: the server answered %lu", static_cast<unsigned long>(status));
  return ST_OK;
}

}  // namespace vantra
