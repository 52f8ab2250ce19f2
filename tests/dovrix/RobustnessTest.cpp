// Input that must fail cleanly or work at scale: deep nesting, huge strings and arrays, failing
// streams, references changed from many threads.
#include <thread>
#include <vector>

#include "DovrixTestSupport.h"

namespace {

// Wraps 0 in depth levels: depth 2 gives [[0]] for arrays and {"a":{"a":0}} for objects.
std::wstring Nested(size_t depth, bool objects) {
  std::wstring text;
  for (size_t i = 0; i < depth; ++i) text += objects ? L"{\"a\":" : L"[";
  text += L"0";
  for (size_t i = 0; i < depth; ++i) text += objects ? L"}" : L"]";
  return text;
}

// A stream that takes only part of what it is given, or fails.
class CFailingStream : public ISequentialStream {
 public:
  // result_ is what every Write returns, and limit_ caps the byte count Write reports as written.
  explicit CFailingStream(HRESULT result, ULONG limit) : result_(result), limit_(limit) {}
  STDMETHODIMP QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The counts are fixed because the stream lives on the stack and nothing frees it through
  // Release.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP Read(void*, ULONG, ULONG*) override { return E_NOTIMPL; }
  STDMETHODIMP Write(const void*, ULONG bytes, ULONG* written) override {
    *written = bytes < limit_ ? bytes : limit_;
    return result_;
  }

 private:
  HRESULT result_;
  ULONG limit_;
};

}  // namespace

TEST(DovrixRobustness, NestingIsLimitedWithoutExhaustingTheStack) {
  TRef<IJSONValue> value;
  // Exactly DVX_MAX_DEPTH levels are accepted, and one more level is refused.
  EXPECT_EQ(S_OK, Parse(Nested(DVX_MAX_DEPTH, false), &value));
  EXPECT_EQ(S_OK, Parse(Nested(DVX_MAX_DEPTH, true), &value));
  EXPECT_EQ(DVX_E_TOO_DEEP, Parse(Nested(DVX_MAX_DEPTH + 1, false), &value));
  EXPECT_EQ(DVX_E_TOO_DEEP, Parse(Nested(DVX_MAX_DEPTH + 1, true), &value));
  // A million unclosed brackets report TOO_DEEP rather than SYNTAX, so the depth check comes
  // before the end of the text is reached.
  EXPECT_EQ(DVX_E_TOO_DEEP, Parse(std::wstring(1000000, L'['), &value));
  EXPECT_EQ(DVX_E_TOO_DEEP, Parse(Nested(200000, true), &value));
  // value holds nothing after the last failing parse.
  EXPECT_FALSE(value);
}

TEST(DovrixRobustness, DeepDocumentsBuiltByHandAreFreedAndRefusedByTheWriter) {
  // A chain far deeper than any stack would take recursively.
  TRef<IJSONObject> root;
  ASSERT_EQ(S_OK, DvxNewObject(&root));
  // tip holds its own reference to the current end of the chain. Each step puts a new object under
  // tip's "a", drops the wrapper and tip's old reference, and moves tip on.
  IJSONObject* tip = root.get();
  tip->AddRef();
  for (int i = 0; i < 200000; ++i) {
    IJSONObject* next;
    ASSERT_EQ(S_OK, DvxNewObject(&next));
    IJSONValue* nextValue;
    ASSERT_EQ(S_OK, DvxValueOfObject(next, &nextValue));
    ASSERT_EQ(S_OK, tip->SetMember(L"a", nextValue));
    nextValue->Release();
    tip->Release();
    tip = next;
  }
  tip->Release();
  CMemoryStream stream;
  // The writer refuses the 200001-level chain rather than walking it.
  EXPECT_EQ(DVX_E_TOO_DEEP, DvxSerialize(root.get(), &stream));
  root.Reset();  // frees all 200001 objects
}

TEST(DovrixRobustness, HugeStringsAndArrays) {
  // 20,000,000 x's followed by the escape \n, so the parsed length is 20,000,001 with the newline
  // at index 20,000,000.
  std::wstring big(1, L'"');
  big.append(20000000, L'x');
  big += L"\\n\"";
  TRef<IJSONValue> value;
  ASSERT_EQ(S_OK, Parse(big, &value));
  CRStrHolder s;
  ASSERT_EQ(S_OK, value->GetString(&s));
  EXPECT_EQ(20000001u, RStrLength(s.get()));
  EXPECT_EQ(L'\n', RStrChars(s.get())[20000000]);

  std::wstring array = L"[";
  for (int i = 0; i < 3000000; ++i) array += i ? L",0" : L"0";
  array += L"]";
  ASSERT_EQ(S_OK, Parse(array, &value));
  TRef<IJSONArray> list;
  ASSERT_EQ(S_OK, value->GetArray(&list));
  EXPECT_EQ(3000000u, list->Count());
  // Truncated in the middle: still a clean failure.
  EXPECT_EQ(DVX_E_SYNTAX, DvxParse(0, array.data(), static_cast<UINT>(array.size() - 1), &value));
  EXPECT_EQ(DVX_E_SYNTAX, DvxParse(0, big.data(), static_cast<UINT>(big.size() - 1), &value));
}

TEST(DovrixRobustness, WritesThatTheStreamRefusesFail) {
  TRef<IJSONValue> value;
  ASSERT_EQ(S_OK, Parse(L"{\"a\":[1,2,3]}", &value));
  TRef<IJSONObject> object;
  ASSERT_EQ(S_OK, value->GetObject(&object));
  // Every write fails with STG_E_MEDIUMFULL, and the serializer passes that code through.
  CFailingStream failing(STG_E_MEDIUMFULL, 0);
  EXPECT_EQ(STG_E_MEDIUMFULL, DvxSerialize(object.get(), &failing));
  CFailingStream shortWrites(S_OK, 4);
  // Writes succeed but take at most 4 bytes each, which the serializer reports as
  // DVX_E_SHORT_WRITE, as DvxFormatText does too.
  EXPECT_EQ(DVX_E_SHORT_WRITE, DvxSerialize(object.get(), &shortWrites));
  EXPECT_EQ(DVX_E_SHORT_WRITE, DvxFormatText(L"[1]", 3, &shortWrites));
}

TEST(DovrixRobustness, SerialisedTextIsTheStreamsUnreadBytes) {
  TRef<IJSONValue> value;
  ASSERT_EQ(S_OK, Parse(L"{\"a\":1}", &value));
  TRef<IJSONObject> object;
  ASSERT_EQ(S_OK, value->GetObject(&object));
  CMemoryStream stream;
  ULONG written;
  // Four bytes written and then read leave the read position past them, so the checks below see
  // only the serialised text.
  ASSERT_EQ(S_OK, stream.Write("xyzw", 4, &written));
  char skip[4];
  ULONG read;
  ASSERT_EQ(S_OK, stream.Read(skip, 4, &read));
  ASSERT_EQ(S_OK, DvxSerialize(object.get(), &stream));
  EXPECT_EQ(14u, stream.ContentLength());  // seven characters, no terminator
  EXPECT_EQ(L"{\"a\":1}", StreamText(stream));
}

// Four threads each run 100,000 AddRef, FindMember and Release rounds on one object.
TEST(DovrixRobustness, ReferenceCountsAreInterlocked) {
  TRef<IJSONValue> value;
  ASSERT_EQ(S_OK, Parse(L"{\"shared\":[1,2,3]}", &value));
  TRef<IJSONObject> object;
  ASSERT_EQ(S_OK, value->GetObject(&object));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&object] {
      for (int i = 0; i < 100000; ++i) {
        object->AddRef();
        IJSONValue* member = nullptr;
        // The member's reference is released only when FindMember succeeded.
        if (SUCCEEDED(object->FindMember(L"shared", &member))) member->Release();
        object->Release();
      }
    });
  }
  // All threads have finished before the count is checked, so any lost update would show up in the
  // value Release returns.
  for (auto& t : threads) t.join();
  // value and object are one object with two references.
  object->AddRef();
  EXPECT_EQ(2u, object->Release());
}
