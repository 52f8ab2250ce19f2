#pragma once
// Dovrix.dll: JSON documents in memory, parsed from and written to UTF-16 text. The program
// binds the ten exports by ordinal (Dovrix.def) and works through three reference-counted
// interfaces. Every object handed out carries one reference for the receiver, who releases it.
// Reference counts change with interlocked operations; otherwise a document is used by one
// thread at a time.
//
// Parsing is strict RFC 8259:
// - any value may stand at the top level, and only white space may follow it;
// - refused: trailing commas, comments, single quotes, leading zeros, NaN, Infinity, '+' signs,
//   unescaped control characters in strings, unknown escapes, truncated text
//   (DVX_E_SYNTAX), and containers nested deeper than DVX_MAX_DEPTH (DVX_E_TOO_DEEP);
// - each \uXXXX escape is that UTF-16 code unit, so an escaped surrogate pair is that pair;
// - lone surrogates, escaped or raw, are kept in the string as they are; the writers escape
//   them as \uXXXX so that the text survives conversion to UTF-8 and reads back the same;
// - a name repeated within one object is read as JavaScript's JSON.parse reads it: one member
//   of that name, at the place of its first occurrence, with the value of its last (the earlier
//   values are dropped). Parsing never fails with DVX_E_DUPLICATE.
// Numbers keep their exact text: 1.10 or a 20-digit integer is written back as it was read.
// Members keep their order; SetMember replaces a value in place.
//
// A container (object or array) can be held by one container at a time. Inserting one that is
// already held elsewhere fails with DVX_E_HELD; inserting one into itself or into its own
// subtree fails with DVX_E_CYCLE. Strings, numbers and booleans may be shared freely.
//
// Note: windows.h turns the name GetObject into GetObjectW; the slots are the same either way.
#include <windows.h>
#include <objidl.h>

#include "KorrelCore.h"

#ifdef DOVRIX_BUILD
#define DVXAPI extern "C" HRESULT STDAPICALLTYPE  // exported by ordinal through Dovrix.def only
#else
#define DVXAPI extern "C" __declspec(dllimport) HRESULT STDAPICALLTYPE
#endif

#define DVX_MAX_DEPTH 512
#define DVX_E_SYNTAX ((HRESULT)0x8007000DL)     // not JSON text (ERROR_INVALID_DATA)
#define DVX_E_TOO_DEEP ((HRESULT)0x800703E9L)   // nesting beyond DVX_MAX_DEPTH
#define DVX_E_DUPLICATE ((HRESULT)0x800700B7L)  // one object, two members of one name
#define DVX_E_WRONG_KIND ((HRESULT)0x8007065DL) // the value is of another kind
#define DVX_E_NOT_FOUND ((HRESULT)0x80070490L)  // no member of that name
#define DVX_E_OVERFLOW ((HRESULT)0x80070216L)   // a number or size beyond its type
#define DVX_E_CYCLE ((HRESULT)0x80070423L)      // a container into its own subtree
#define DVX_E_HELD ((HRESULT)0x800700AAL)       // a container already held by another
#define DVX_E_SHORT_WRITE ((HRESULT)0x8007001DL)  // the stream took fewer bytes than given
#define DVX_E_BOUNDS ((HRESULT)0x8000000BL)    // an index at or beyond the count (E_BOUNDS)

enum DVX_KIND {
  DVX_KIND_NULL = 0,
  DVX_KIND_BOOLEAN = 1,
  DVX_KIND_NUMBER = 2,
  DVX_KIND_STRING = 3,
  DVX_KIND_ARRAY = 4,
  DVX_KIND_OBJECT = 5,
};

struct IJSONObject;
struct IJSONArray;

// {9d768d04-0810-444e-9c75-d084df8f36c5}
inline constexpr IID IID_IJSONValue = {0x9d768d04, 0x0810, 0x444e, {0x9c, 0x75, 0xd0, 0x84, 0xdf, 0x8f, 0x36, 0xc5}};
// {2c6bfea1-959f-4f61-9f03-1450b488d32c}
inline constexpr IID IID_IJSONObject = {0x2c6bfea1, 0x959f, 0x4f61, {0x9f, 0x03, 0x14, 0x50, 0xb4, 0x88, 0xd3, 0x2c}};
// {4a1856ba-5085-44ce-a4b0-1a4f386c5b5d}
inline constexpr IID IID_IJSONArray = {0x4a1856ba, 0x5085, 0x44ce, {0xa4, 0xb0, 0x1a, 0x4f, 0x38, 0x6c, 0x5b, 0x5d}};

// One value of any kind. Reading it as another kind fails with DVX_E_WRONG_KIND. QueryInterface
// answers IJSONObject or IJSONArray when the value is one.
struct IJSONValue : public IUnknown {
  STDMETHOD(GetKind)(DVX_KIND* kind) PURE;                    // 3
  STDMETHOD(GetString)(RStr* value) PURE;                      // 4: the caller releases it
  STDMETHOD(GetNumber)(double* value) PURE;                    // 5: the nearest double
  STDMETHOD(GetObject)(IJSONObject** object) PURE;             // 6
  STDMETHOD(GetArray)(IJSONArray** array) PURE;                // 7
  STDMETHOD(GetInteger)(LONGLONG* value) PURE;                 // 8: integer text only; DVX_E_OVERFLOW beyond 64 bits
  STDMETHOD(GetNumberText)(RStr* text) PURE;                   // 9: the number's exact text
  STDMETHOD(GetBoolean)(bool* value) PURE;                     // 10
};

// An object: named members in order. Names are NUL-terminated wide strings.
struct IJSONObject : public IUnknown {
  STDMETHOD_(ULONGLONG, Count)() PURE;                                   // 3: members
  STDMETHOD(GetMemberName)(ULONGLONG index, RStr* name) PURE;            // 4
  STDMETHOD(GetMemberValue)(ULONGLONG index, IJSONValue** value) PURE;   // 5
  STDMETHOD(GetString)(const wchar_t* name, RStr* value) PURE;           // 6
  STDMETHOD(GetObject)(const wchar_t* name, IJSONObject** object) PURE;  // 7
  STDMETHOD(GetArray)(const wchar_t* name, IJSONArray** array) PURE;     // 8
  // 9: adds the member at the end, or replaces the value of the member of that name where it
  // stands. The object takes a reference of its own; the caller keeps and releases its own.
  STDMETHOD(SetMember)(const wchar_t* name, IJSONValue* value) PURE;
  STDMETHOD(GetBoolean)(const wchar_t* name, bool* value) PURE;          // 10
  // 11: S_OK when removed, S_FALSE when there was no such member. removed may be null;
  // otherwise it receives the removed value (or null).
  STDMETHOD(RemoveMember)(const wchar_t* name, IJSONValue** removed) PURE;
  STDMETHOD(Clear)() PURE;                                               // 12: removes every member
  STDMETHOD(GetNumber)(const wchar_t* name, double* value) PURE;         // 13
  STDMETHOD(GetInteger)(const wchar_t* name, LONGLONG* value) PURE;      // 14
  // 15: DVX_E_NOT_FOUND when there is no such member.
  STDMETHOD(FindMember)(const wchar_t* name, IJSONValue** value) PURE;
};

// An array: values in order.
struct IJSONArray : public IUnknown {
  STDMETHOD_(ULONGLONG, Count)() PURE;                                      // 3
  STDMETHOD(Append)(IJSONValue* value) PURE;                                // 4: takes its own reference
  STDMETHOD(GetValue)(ULONGLONG index, IJSONValue** value) PURE;            // 5
  STDMETHOD(InsertAt)(ULONGLONG index, IJSONValue* value) PURE;             // 6: index == Count appends
  STDMETHOD(RemoveAt)(ULONGLONG index, IJSONValue** removed) PURE;          // 7: removed may be null
  STDMETHOD(SetAt)(ULONGLONG index, IJSONValue* value) PURE;                // 8: replaces in place
  STDMETHOD(GetObject)(ULONGLONG index, IJSONObject** object) PURE;         // 9
  STDMETHOD(GetArray)(ULONGLONG index, IJSONArray** array) PURE;            // 10
  STDMETHOD(GetString)(ULONGLONG index, RStr* value) PURE;                  // 11
  STDMETHOD(Clear)() PURE;                                                  // 12: removes every element
};

// Ordinal 5: parses `length` characters (no terminator needed); `flags` must be 0.
DVXAPI DvxParse(DWORD flags, const wchar_t* text, UINT length, IJSONValue** value);
// Ordinal 9: writes the object as compact UTF-16 JSON text, no terminator, no white space.
DVXAPI DvxSerialize(IJSONObject* object, ISequentialStream* stream);
// Ordinal 40: parses the text and writes the same document in the layout of saved project files:
// one member or element per line, two spaces of indent per level, "name": value, {} and [] for
// empty containers, CR LF after every line (the last included). The same document always gives
// the same text, so that project files diff cleanly. Text that does not parse writes nothing.
DVXAPI DvxFormatText(const wchar_t* text, UINT length, ISequentialStream* stream);
// Ordinals 17 and 18: the object or array as a value (the same object, another interface).
DVXAPI DvxValueOfObject(IJSONObject* object, IJSONValue** value);
DVXAPI DvxValueOfArray(IJSONArray* array, IJSONValue** value);
// Ordinals 19 and 20: new empty containers.
DVXAPI DvxNewObject(IJSONObject** object);
DVXAPI DvxNewArray(IJSONArray** array);
// Ordinal 21: a string value holding a copy of the string's characters.
DVXAPI DvxStringValue(RStr string, IJSONValue** value);
// Ordinal 31: sets the member `name` to a string of `length` characters (added at the end, or
// replacing the value of a member of that name in place).
DVXAPI DvxAddStringMember(IJSONObject* object, RStr name, const wchar_t* chars, UINT length);
// Ordinal 34: a boolean value.
DVXAPI DvxBooleanValue(bool value, IJSONValue** result);
