// The interfaces called through their raw virtual tables, slot by index, as a program bound to
// the library's layout calls them; each test checks that the slot is the named operation.
#include "DovrixTestSupport.h"

namespace {

// Reads the object's first pointer-sized word as its virtual table and returns entry index cast to
// Fn. Indices 0 to 2 are QueryInterface, AddRef and Release in the usual COM layout; the
// interfaces' own methods follow from index 3.
template <class Fn>
Fn Slot(void* object, int index) {
  return reinterpret_cast<Fn>((*reinterpret_cast<void***>(object))[index]);
}

using FnAddRef = ULONG(STDMETHODCALLTYPE*)(void*);
using FnQueryInterface = HRESULT(STDMETHODCALLTYPE*)(void*, REFIID, void**);
using FnOutRStr = HRESULT(STDMETHODCALLTYPE*)(void*, RStr*);
using FnOutPtr = HRESULT(STDMETHODCALLTYPE*)(void*, void**);
using FnOutBool = HRESULT(STDMETHODCALLTYPE*)(void*, bool*);
using FnOutDouble = HRESULT(STDMETHODCALLTYPE*)(void*, double*);
using FnOutInt64 = HRESULT(STDMETHODCALLTYPE*)(void*, LONGLONG*);
using FnOutKind = HRESULT(STDMETHODCALLTYPE*)(void*, DVX_KIND*);
using FnCount = ULONGLONG(STDMETHODCALLTYPE*)(void*);
using FnVoid = HRESULT(STDMETHODCALLTYPE*)(void*);
using FnNameRStr = HRESULT(STDMETHODCALLTYPE*)(void*, const wchar_t*, RStr*);
using FnNamePtr = HRESULT(STDMETHODCALLTYPE*)(void*, const wchar_t*, void**);
using FnNameValue = HRESULT(STDMETHODCALLTYPE*)(void*, const wchar_t*, IJSONValue*);
using FnNameBool = HRESULT(STDMETHODCALLTYPE*)(void*, const wchar_t*, bool*);
using FnNameDouble = HRESULT(STDMETHODCALLTYPE*)(void*, const wchar_t*, double*);
using FnNameInt64 = HRESULT(STDMETHODCALLTYPE*)(void*, const wchar_t*, LONGLONG*);
using FnIndexRStr = HRESULT(STDMETHODCALLTYPE*)(void*, ULONGLONG, RStr*);
using FnIndexPtr = HRESULT(STDMETHODCALLTYPE*)(void*, ULONGLONG, void**);
using FnIndexValue = HRESULT(STDMETHODCALLTYPE*)(void*, ULONGLONG, IJSONValue*);
using FnValue = HRESULT(STDMETHODCALLTYPE*)(void*, IJSONValue*);

// Each test gets a freshly parsed document, so the tests that remove, clear or replace members do
// not affect one another.
class DovrixSlots : public testing::Test {
 protected:
  void SetUp() override {
    // There is one member of each kind, in the order s, n, f, b, o, a. That order fixes the member
    // indices used below: index 0 is "s" and index 1 is "n".
    ASSERT_EQ(S_OK, Parse(L"{\"s\":\"text\",\"n\":-42,\"f\":2.5,\"b\":true,\"o\":{\"k\":1},\"a\":[\"x\",{\"y\":2},[3]]}",
                          &doc_));
    ASSERT_EQ(S_OK, doc_->GetObject(&object_));
    // array_ holds a string, an object and an array, in that order.
    ASSERT_EQ(S_OK, object_->GetArray(L"a", &array_));
  }

  // The member's value, for the value slots.
  void Member(const wchar_t* name, IJSONValue** value) { ASSERT_EQ(S_OK, object_->FindMember(name, value)); }

  TRef<IJSONValue> doc_;
  TRef<IJSONObject> object_;
  TRef<IJSONArray> array_;
};

// Copies exactly RStrLength characters rather than relying on a terminator. The caller still
// releases the RStr.
std::wstring Text(RStr s) { return std::wstring(RStrChars(s), RStrLength(s)); }

}  // namespace

TEST_F(DovrixSlots, IUnknownSlots) {
  void* raw = doc_.get();
  IJSONObject* object = nullptr;
  // A successful query through slot 0 adds a reference, which is released later.
  ASSERT_EQ(S_OK, Slot<FnQueryInterface>(raw, 0)(raw, IID_IJSONObject, reinterpret_cast<void**>(&object)));
  // doc_ and object_ are one object; with the reference just taken it holds three.
  EXPECT_EQ(4u, Slot<FnAddRef>(raw, 1)(raw));
  // Slot 2 is Release: it undoes the AddRef just made and reports the count going back to three.
  EXPECT_EQ(3u, Slot<FnAddRef>(raw, 2)(raw));
  object->Release();
  // none starts non-null, so the check below shows that a failed query clears the out pointer.
  void* none = raw;
  // The root is an object, not an array.
  EXPECT_EQ(E_NOINTERFACE, Slot<FnQueryInterface>(raw, 0)(raw, IID_IJSONArray, &none));
  EXPECT_EQ(nullptr, none);
}

TEST_F(DovrixSlots, ValueSlots) {
  TRef<IJSONValue> s, n, f, b, o, a;
  Member(L"s", &s);
  Member(L"n", &n);
  Member(L"f", &f);
  Member(L"b", &b);
  Member(L"o", &o);
  Member(L"a", &a);

  DVX_KIND kind;
  // Slot 3 of a value reports its kind.
  ASSERT_EQ(S_OK, Slot<FnOutKind>(o.get(), 3)(o.get(), &kind));
  EXPECT_EQ(DVX_KIND_OBJECT, kind);
  ASSERT_EQ(S_OK, Slot<FnOutKind>(s.get(), 3)(s.get(), &kind));
  EXPECT_EQ(DVX_KIND_STRING, kind);

  RStr str = 0;
  ASSERT_EQ(S_OK, Slot<FnOutRStr>(s.get(), 4)(s.get(), &str));  // GetString
  EXPECT_EQ(L"text", Text(str));
  // Each RStr returned through a slot belongs to the caller.
  RStrRelease(str);
  // Asking a number for a string fails with a wrong-kind error rather than converting.
  EXPECT_EQ(DVX_E_WRONG_KIND, Slot<FnOutRStr>(n.get(), 4)(n.get(), &str));

  double d = 0;
  ASSERT_EQ(S_OK, Slot<FnOutDouble>(f.get(), 5)(f.get(), &d));  // GetNumber
  EXPECT_EQ(2.5, d);

  void* p = nullptr;
  ASSERT_EQ(S_OK, Slot<FnOutPtr>(o.get(), 6)(o.get(), &p));  // GetObject
  TRef<IJSONObject> inner;
  *&inner = static_cast<IJSONObject*>(p);
  EXPECT_EQ(1u, inner->Count());
  // A wrong-kind failure also writes null to the out pointer.
  EXPECT_EQ(DVX_E_WRONG_KIND, Slot<FnOutPtr>(a.get(), 6)(a.get(), &p));
  EXPECT_EQ(nullptr, p);

  ASSERT_EQ(S_OK, Slot<FnOutPtr>(a.get(), 7)(a.get(), &p));  // GetArray
  TRef<IJSONArray> list;
  *&list = static_cast<IJSONArray*>(p);
  EXPECT_EQ(3u, list->Count());
  EXPECT_EQ(DVX_E_WRONG_KIND, Slot<FnOutPtr>(o.get(), 7)(o.get(), &p));

  LONGLONG i = 0;
  ASSERT_EQ(S_OK, Slot<FnOutInt64>(n.get(), 8)(n.get(), &i));  // GetInteger
  EXPECT_EQ(-42, i);
  // 2.5 has a fraction, so it is not returned as an integer.
  EXPECT_EQ(DVX_E_WRONG_KIND, Slot<FnOutInt64>(f.get(), 8)(f.get(), &i));

  // The number's text is its source spelling.
  ASSERT_EQ(S_OK, Slot<FnOutRStr>(f.get(), 9)(f.get(), &str));  // GetNumberText
  EXPECT_EQ(L"2.5", Text(str));
  RStrRelease(str);

  bool flag = false;
  ASSERT_EQ(S_OK, Slot<FnOutBool>(b.get(), 10)(b.get(), &flag));  // GetBoolean
  EXPECT_TRUE(flag);
  EXPECT_EQ(DVX_E_WRONG_KIND, Slot<FnOutBool>(n.get(), 10)(n.get(), &flag));
}

TEST_F(DovrixSlots, ObjectSlots) {
  void* o = object_.get();
  // The six members of the parsed root object.
  EXPECT_EQ(6u, Slot<FnCount>(o, 3)(o));  // Count

  RStr str = 0;
  // Index 1 is "n", from parse order.
  ASSERT_EQ(S_OK, Slot<FnIndexRStr>(o, 4)(o, 1, &str));  // GetMemberName
  EXPECT_EQ(L"n", Text(str));
  RStrRelease(str);

  void* p = nullptr;
  ASSERT_EQ(S_OK, Slot<FnIndexPtr>(o, 5)(o, 0, &p));  // GetMemberValue
  TRef<IJSONValue> first;
  *&first = static_cast<IJSONValue*>(p);
  ASSERT_EQ(S_OK, first->GetString(&str));
  EXPECT_EQ(L"text", Text(str));
  RStrRelease(str);

  ASSERT_EQ(S_OK, Slot<FnNameRStr>(o, 6)(o, L"s", &str));  // GetString
  EXPECT_EQ(L"text", Text(str));
  RStrRelease(str);

  ASSERT_EQ(S_OK, Slot<FnNamePtr>(o, 7)(o, L"o", &p));  // GetObject
  static_cast<IJSONObject*>(p)->Release();
  // "a" holds an array, so the object getter refuses it.
  EXPECT_EQ(DVX_E_WRONG_KIND, Slot<FnNamePtr>(o, 7)(o, L"a", &p));

  ASSERT_EQ(S_OK, Slot<FnNamePtr>(o, 8)(o, L"a", &p));  // GetArray
  EXPECT_EQ(3u, static_cast<IJSONArray*>(p)->Count());
  static_cast<IJSONArray*>(p)->Release();

  TRef<IJSONValue> no;
  ASSERT_EQ(S_OK, DvxBooleanValue(false, &no));
  ASSERT_EQ(S_OK, Slot<FnNameValue>(o, 9)(o, L"b", no.get()));  // SetMember
  // flag starts true so that reading false shows the value really was written.
  bool flag = true;
  ASSERT_EQ(S_OK, Slot<FnNameBool>(o, 10)(o, L"b", &flag));  // GetBoolean
  EXPECT_FALSE(flag);

  // A null out pointer asks for the removed value not to be returned. Removing again gives S_FALSE
  // when the name is absent, and the count drops only once.
  ASSERT_EQ(S_OK, Slot<FnNamePtr>(o, 11)(o, L"s", nullptr));  // RemoveMember(name, null)
  EXPECT_EQ(S_FALSE, Slot<FnNamePtr>(o, 11)(o, L"s", nullptr));
  EXPECT_EQ(5u, object_->Count());

  double d = 0;
  ASSERT_EQ(S_OK, Slot<FnNameDouble>(o, 13)(o, L"f", &d));  // GetNumber
  EXPECT_EQ(2.5, d);
  LONGLONG i = 0;
  ASSERT_EQ(S_OK, Slot<FnNameInt64>(o, 14)(o, L"n", &i));  // GetInteger
  EXPECT_EQ(-42, i);

  ASSERT_EQ(S_OK, Slot<FnNamePtr>(o, 15)(o, L"n", &p));  // FindMember
  static_cast<IJSONValue*>(p)->Release();
  // "s" was removed above, and the failure clears p.
  EXPECT_EQ(DVX_E_NOT_FOUND, Slot<FnNamePtr>(o, 15)(o, L"s", &p));
  EXPECT_EQ(nullptr, p);

  // Clear sits at slot 12, between RemoveMember and GetNumber. It runs last because it empties the
  // object.
  ASSERT_EQ(S_OK, Slot<FnVoid>(o, 12)(o));  // Clear
  EXPECT_EQ(0u, object_->Count());
  // doc_ sees the change, because it and object_ are one object.
  EXPECT_EQ(L"{}", Serialize(doc_.get()));
}

TEST_F(DovrixSlots, ArraySlots) {
  void* a = array_.get();
  EXPECT_EQ(3u, Slot<FnCount>(a, 3)(a));  // Count

  TRef<IJSONValue> yes;
  ASSERT_EQ(S_OK, DvxBooleanValue(true, &yes));
  // The array was [x, {y}, [3]], so the appended true lands at index 3.
  ASSERT_EQ(S_OK, Slot<FnValue>(a, 4)(a, yes.get()));  // Append
  EXPECT_EQ(4u, array_->Count());

  void* p = nullptr;
  ASSERT_EQ(S_OK, Slot<FnIndexPtr>(a, 5)(a, 3, &p));  // GetValue
  bool flag = false;
  ASSERT_EQ(S_OK, static_cast<IJSONValue*>(p)->GetBoolean(&flag));
  EXPECT_TRUE(flag);
  static_cast<IJSONValue*>(p)->Release();

  TRef<IJSONValue> no;
  ASSERT_EQ(S_OK, DvxBooleanValue(false, &no));
  // Trace from [x, {y}, [3], true]. InsertAt 0 gives [false, x, {y}, [3], true]. RemoveAt 4 drops
  // the true. SetAt 1 replaces x, giving [false, true, {y}, [3]].
  ASSERT_EQ(S_OK, Slot<FnIndexValue>(a, 6)(a, 0, no.get()));  // InsertAt
  ASSERT_EQ(S_OK, Slot<FnIndexPtr>(a, 7)(a, 4, nullptr));     // RemoveAt
  ASSERT_EQ(S_OK, Slot<FnIndexValue>(a, 8)(a, 1, yes.get()));  // SetAt
  EXPECT_EQ(L"{\"s\":\"text\",\"n\":-42,\"f\":2.5,\"b\":true,\"o\":{\"k\":1},\"a\":[false,true,{\"y\":2},[3]]}",
            Serialize(doc_.get()));

  ASSERT_EQ(S_OK, Slot<FnIndexPtr>(a, 9)(a, 2, &p));  // GetObject(index)
  EXPECT_EQ(1u, static_cast<IJSONObject*>(p)->Count());
  static_cast<IJSONObject*>(p)->Release();
  // Index 3 is now [3], an array, not an object.
  EXPECT_EQ(DVX_E_WRONG_KIND, Slot<FnIndexPtr>(a, 9)(a, 3, &p));

  ASSERT_EQ(S_OK, Slot<FnIndexPtr>(a, 10)(a, 3, &p));  // GetArray(index)
  EXPECT_EQ(1u, static_cast<IJSONArray*>(p)->Count());
  static_cast<IJSONArray*>(p)->Release();

  TRef<IJSONValue> docText;
  // A separate document provides a string element, since array_ no longer has one at a known
  // index.
  ASSERT_EQ(S_OK, Parse(L"[\"one\"]", &docText));
  TRef<IJSONArray> strings;
  ASSERT_EQ(S_OK, docText->GetArray(&strings));
  RStr str = 0;
  ASSERT_EQ(S_OK, Slot<FnIndexRStr>(strings.get(), 11)(strings.get(), 0, &str));  // GetString(index)
  EXPECT_EQ(L"one", Text(str));
  RStrRelease(str);

  ASSERT_EQ(S_OK, Slot<FnVoid>(a, 12)(a));  // Clear
  EXPECT_EQ(0u, array_->Count());
}

TEST(DovrixExports, TheTenOrdinalsAreTheNamedOperationsAndNoNamesAreExported) {
  // GetModuleHandleW finds the library only if it is already loaded in the test process, and it
  // adds no reference.
  HMODULE dll = GetModuleHandleW(L"Dovrix.dll");
  ASSERT_NE(nullptr, dll);
  struct Export {
    int ordinal;
    void* function;
  };
  const Export exports[] = {
      {5, reinterpret_cast<void*>(&DvxParse)},          {9, reinterpret_cast<void*>(&DvxSerialize)},
      {40, reinterpret_cast<void*>(&DvxFormatText)},    {17, reinterpret_cast<void*>(&DvxValueOfObject)},
      {18, reinterpret_cast<void*>(&DvxValueOfArray)},  {19, reinterpret_cast<void*>(&DvxNewObject)},
      {20, reinterpret_cast<void*>(&DvxNewArray)},      {21, reinterpret_cast<void*>(&DvxStringValue)},
      {31, reinterpret_cast<void*>(&DvxAddStringMember)}, {34, reinterpret_cast<void*>(&DvxBooleanValue)},
  };
  for (const Export& e : exports) {
    // MAKEINTRESOURCEA passes the ordinal in place of a name, so GetProcAddress looks it up by
    // number.
    EXPECT_EQ(e.function, reinterpret_cast<void*>(GetProcAddress(dll, MAKEINTRESOURCEA(e.ordinal)))) << e.ordinal;
  }
  // Lookup by name fails, so the exports are reachable by ordinal only.
  EXPECT_EQ(nullptr, reinterpret_cast<void*>(GetProcAddress(dll, "DvxParse")));
  // Ordinal 6, which lies among the used ones, is not exported.
  EXPECT_EQ(nullptr, reinterpret_cast<void*>(GetProcAddress(dll, MAKEINTRESOURCEA(6))));
}
