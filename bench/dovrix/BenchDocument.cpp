/*
 * Builds the benchmark's JSON text from a fixed-seed generator, one record at a time. CTextOut
 * either stores characters or, with a null buffer, only counts them, so a caller can run
 * GenerateDocument once to size a buffer and once to fill it. Each call starts a new CRandom, and
 * Record draws its numbers in a fixed order, so equal record counts give equal text.
 */
#include "BenchDocument.h"

#include <cstdint>
#include <cstdio>
#include <cwchar>

namespace {

class CTextOut {
 public:
  explicit CTextOut(wchar_t* out) : out_(out) {}
  void Put(const wchar_t* s) {
    for (; *s; ++s) Put(*s);
  }
  void Put(wchar_t c) {
    // Nothing bounds the write, so the buffer must hold the length that a counting pass returned.
    if (out_) out_[length_] = c;
    ++length_;
  }
  void Number(long long n) {
    // 32 characters hold any long long, which needs at most 20 digits and a sign.
    wchar_t buffer[32];
    swprintf(buffer, 32, L"%lld", n);
    Put(buffer);
  }
  size_t Length() const { return length_; }

 private:
  wchar_t* out_;
  size_t length_ = 0;
};

class CRandom {
 public:
  uint32_t Next() {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    // Returns the top 31 bits of the state, so every value is below 2^31.
    return static_cast<uint32_t>(state_ >> 33);
  }
  // n must not be zero; every caller in this file passes a nonzero constant.
  uint32_t Below(uint32_t n) { return Next() % n; }

 private:
  uint64_t state_ = 0x2545F4914F6CDD1Dull;
};

// Twelve words and eight escapes, matching Below(12) and Below(8).
const wchar_t* const kWords[] = {L"alpha", L"beta", L"gamma", L"delta", L"project", L"vantra", L"script",
                                 L"Z\u00fcrich", L"caf\u00e9", L"\u65e5\u672c\u8a9e", L"na\u00efve", L"data"};
const wchar_t* const kEscapes[] = {L"\\\"", L"\\\\", L"\\n", L"\\t", L"\\u00e9", L"\\/", L"\\ud83d\\ude00", L"\\r\\n"};

void Words(CTextOut& out, CRandom& random, int count, bool escapes) {
  for (int i = 0; i < count; ++i) {
    if (i) out.Put(L' ');
    out.Put(kWords[random.Below(12)]);
    // About one word in four is followed by a JSON escape, written as its backslash sequence.
    if (escapes && random.Below(4) == 0) out.Put(kEscapes[random.Below(8)]);
  }
}

void Record(CTextOut& out, CRandom& random, size_t index) {
  out.Put(L"{\"id\":");
  out.Number(static_cast<long long>(index));
  out.Put(L",\"name\":\"");
  Words(out, random, 2 + random.Below(3), true);
  out.Put(L"\",\"active\":");
  out.Put(random.Below(2) ? L"true" : L"false");
  out.Put(L",\"score\":");
  out.Number(random.Below(100000));
  // The fraction is not zero-padded, so a draw of 7 gives 42.7, not 42.007.
  out.Put(L".");
  out.Number(random.Below(1000));
  out.Put(L",\"ratio\":-");
  out.Number(1 + random.Below(9));
  out.Put(L".5e-");
  out.Number(random.Below(20));
  // Makes a 20-digit integer from 12345678901234561000 to 12345678901234569999, above the signed
  // 64-bit maximum.
  out.Put(L",\"big\":1234567890123456");
  out.Number(1000 + random.Below(9000));
  out.Put(L",\"tags\":[");
  for (uint32_t i = 0, n = random.Below(5); i < n; ++i) {
    if (i) out.Put(L',');
    out.Put(L'"');
    out.Put(kWords[random.Below(12)]);
    out.Put(L'"');
  }
  out.Put(L"],\"address\":{\"street\":\"");
  out.Number(1 + random.Below(999));
  out.Put(L" Main Street\\nFloor ");
  out.Number(random.Below(40));
  out.Put(L"\",\"city\":\"");
  out.Put(kWords[random.Below(12)]);
  out.Put(L"\",\"geo\":[");
  out.Number(random.Below(90));
  out.Put(L".");
  out.Number(random.Below(1000000));
  out.Put(L",-");
  out.Number(random.Below(180));
  out.Put(L".");
  out.Number(random.Below(1000000));
  out.Put(L"]},\"notes\":\"");
  Words(out, random, 6 + random.Below(10), true);
  out.Put(L"\",\"parent\":null}");
}

}  // namespace

size_t GenerateDocument(size_t records, wchar_t* out) {
  CTextOut text(out);
  CRandom random;
  text.Put(L"{\"generator\":\"bench\",\"version\":1.10,\"records\":[\r\n");
  for (size_t i = 0; i < records; ++i) {
    if (i) text.Put(L",\r\n");
    Record(text, random, i);
  }
  text.Put(L"\r\n]}");
  return text.Length();
}

size_t RecordsForBytes(size_t bytes) {
  const size_t sample = 2000;
  size_t chars = GenerateDocument(sample, nullptr);
  // Here bytes / 2 is the target count of characters, and multiplying before dividing keeps
  // precision. If 2000 records took 1,000,000 characters, 50 MB (52,428,800 bytes) would give
  // 52,428 records.
  return bytes / 2 * sample / chars;
}
