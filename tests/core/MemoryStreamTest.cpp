/*
 * Exercises CMemoryStream, a byte buffer that is read and written as an ISequentialStream, by
 * checking its fields directly. data and capacity hold the allocation, length counts the bytes
 * written, and readPosition marks how far reading has got. Writes grow the allocation from 1024
 * bytes by doubling, but first move the unread bytes to the front when that frees enough room.
 * AppendSpace reserves bytes that the caller fills in place. The object is reference counted,
 * starting at one.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "MemoryStream.h"

namespace {

HRESULT WriteBytes(CMemoryStream& s, const char* text, ULONG n, ULONG* written) {
  return s.Write(text, n, written);
}

TEST(CMemoryStream, NewStreamIsEmpty) {
  CMemoryStream s;
  EXPECT_EQ(1, s.refCount);
  EXPECT_EQ(nullptr, s.data);
  EXPECT_EQ(0u, s.capacity);
  EXPECT_EQ(0u, s.length);
  EXPECT_EQ(0u, s.readPosition);
  char buffer[4];
  // Prefilled with 99 so the test can see Read set the count to zero on an empty stream.
  ULONG read = 99;
  EXPECT_EQ(S_FALSE, s.Read(buffer, 4, &read));
  EXPECT_EQ(0u, read);
}

TEST(CMemoryStream, WriteGrowsFrom1024ByDoubling) {
  CMemoryStream s;
  ULONG written = 0;
  EXPECT_EQ(S_OK, WriteBytes(s, "", 0, &written));  // nothing to write still succeeds
  EXPECT_EQ(0u, written);
  EXPECT_EQ(S_OK, WriteBytes(s, "abc", 3, &written));
  EXPECT_EQ(3u, written);
  EXPECT_EQ(1024u, s.capacity);
  char big[3000];
  memset(big, 'x', sizeof(big));
  EXPECT_EQ(S_OK, s.Write(big, sizeof(big), &written));
  // 3 bytes plus 3000 makes 3003, more than both 1024 and 2048, so the capacity doubles twice; the
  // first 3 bytes survive the moves.
  EXPECT_EQ(4096u, s.capacity);  // 1024 -> 2048 -> 4096
  EXPECT_EQ(3003u, s.length);
  EXPECT_EQ(0, memcmp(s.data, "abc", 3));
}

TEST(CMemoryStream, NullArguments) {
  CMemoryStream s;
  ULONG n = 0;
  char b[2];
  EXPECT_EQ(E_INVALIDARG, s.Write("a", 1, nullptr));
  EXPECT_EQ(E_INVALIDARG, s.Write(nullptr, 1, &n));
  EXPECT_EQ(E_INVALIDARG, s.Read(nullptr, 1, &n));
  EXPECT_EQ(E_INVALIDARG, s.Read(b, 1, nullptr));
  BYTE* p = nullptr;
  EXPECT_EQ(E_INVALIDARG, s.AppendSpace(0, &p));
  EXPECT_EQ(E_INVALIDARG, s.AppendSpace(4, nullptr));
}

TEST(CMemoryStream, ShortReadAndFullRead) {
  CMemoryStream s;
  ULONG n = 0;
  s.Write("hello", 5, &n);
  char b[16] = {};
  EXPECT_EQ(S_OK, s.Read(b, 3, &n));
  EXPECT_EQ(3u, n);
  // Only 2 of the 5 bytes remain and Read still gives S_OK; S_FALSE comes only when no byte at all
  // is left.
  EXPECT_EQ(S_OK, s.Read(b, 16, &n));  // short read still succeeds
  EXPECT_EQ(2u, n);
  EXPECT_EQ(0, memcmp(b, "lo", 2));
  EXPECT_EQ(S_FALSE, s.Read(b, 16, &n));
  EXPECT_EQ(0u, n);
}

TEST(CMemoryStream, CompactsBeforeGrowing) {
  CMemoryStream s;
  char fill[1000];
  for (int i = 0; i < 1000; ++i) fill[i] = static_cast<char>(i);
  ULONG n = 0;
  ASSERT_EQ(S_OK, s.Write(fill, 1000, &n));
  ASSERT_EQ(1024u, s.capacity);
  char sink[600];
  ASSERT_EQ(S_OK, s.Read(sink, 600, &n));
  BYTE* before = s.data;
  char more[500];
  memset(more, 'm', sizeof(more));
  // 400 bytes remain unread and 500 arrive. 900 fits in 1024 once the 600 read bytes are dropped,
  // so the block is compacted in place rather than grown, and the data pointer stays the same.
  ASSERT_EQ(S_OK, s.Write(more, 500, &n));
  EXPECT_EQ(1024u, s.capacity);
  EXPECT_EQ(before, s.data);
  EXPECT_EQ(0u, s.readPosition);
  EXPECT_EQ(900u, s.length);
  // The first byte is now fill[600], which holds 600 % 256, and the last of the 900 bytes is an
  // 'm'.
  EXPECT_EQ(static_cast<char>(600 % 256), static_cast<char>(s.data[0]));
  EXPECT_EQ('m', s.data[899]);
  EXPECT_EQ(900u, s.ContentLength());
}

TEST(CMemoryStream, AppendSpaceReservesAndCompacts) {
  CMemoryStream s;
  BYTE* p = nullptr;
  ASSERT_EQ(S_OK, s.AppendSpace(10, &p));
  EXPECT_EQ(10u, s.length);
  EXPECT_EQ(s.data, p);
  memcpy(p, "0123456789", 10);
  char b[4];
  ULONG n = 0;
  s.Read(b, 4, &n);
  // 4 of the 10 bytes have been read, leaving 6; 6 + 1018 is exactly 1024.
  ASSERT_EQ(S_OK, s.AppendSpace(1018, &p));  // needs the 4 consumed bytes: compacts, no growth
  EXPECT_EQ(1024u, s.capacity);
  EXPECT_EQ(1024u, s.length);  // 6 unread bytes + 1018 reserved
  EXPECT_EQ(0u, s.readPosition);
  EXPECT_EQ('4', s.data[0]);
  // The returned pointer lies just past the 6 unread bytes that were moved to the front.
  EXPECT_EQ(s.data + 6, p);
}

TEST(CMemoryStream, InterfaceAndReferenceCount) {
  CMemoryStream* s = new CMemoryStream();
  ISequentialStream* seq = nullptr;
  EXPECT_EQ(E_POINTER, s->QueryInterface(IID_ISequentialStream, nullptr));
  ASSERT_EQ(S_OK, s->QueryInterface(IID_ISequentialStream, reinterpret_cast<void**>(&seq)));
  EXPECT_EQ(2, s->refCount);
  // Preset to a non-null value so the test can see QueryInterface clear the output on failure.
  IUnknown* unknown = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(E_NOINTERFACE, s->QueryInterface(IID_IStream, reinterpret_cast<void**>(&unknown)));
  EXPECT_EQ(nullptr, unknown);
  EXPECT_EQ(1u, seq->Release());
  // The count reaches zero here and the object is freed, so s must not be used after this line.
  EXPECT_EQ(0u, s->Release());  // frees the object
}

TEST(CMemoryStream, GrowOverflowFails) {
  CMemoryStream s;
  // On a new stream Grow(16) gives a capacity of exactly 16, not the 1024 that Write starts with.
  ASSERT_EQ(S_OK, s.Grow(16));
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_ARITHMETIC_OVERFLOW), s.Grow(0xFFFFFFFFu));
  // The failed Grow leaves the capacity as it was.
  EXPECT_EQ(16u, s.capacity);
}

}  // namespace
