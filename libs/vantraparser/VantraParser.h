#pragma once
// VantraParser.dll: the VantraScript compiler and the definition finder. The program and the
// engines bind the exports by ordinal (VantraParser.def) and include only this header.
//
// Ordinal 1 compiles a script file (and the files it includes) into byte code; ordinal 5 finds
// every definition of a name in a file and the files it includes. Both read the files
// themselves, in any encoding the program reads (UTF-16 with either mark, UTF-8 with or without
// a mark, ANSI).
#include <windows.h>
#include <objidl.h>

#include "KorrelCore.h"

#ifdef VANTRAPARSER_BUILD
#define VPAPI extern "C" HRESULT STDAPICALLTYPE  // exported by ordinal through VantraParser.def only
#else
#define VPAPI extern "C" __declspec(dllimport) HRESULT STDAPICALLTYPE
#endif

#define VP_E_COMPILE ((HRESULT)0x8007000DL)  // the source had errors (each one was reported)

// The compiler's callback, a plain table of four operations (no IUnknown). Every call is made on
// the thread that called the compile operation, from within it.
struct IVantraCompilerStatus {
  // 0: a file is about to be read (the starting file, then each included file once).
  virtual void STDMETHODCALLTYPE BeginFile(const wchar_t* fullPath) = 0;
  // 1: the compile has ended; result is what the compile operation is about to return.
  virtual void STDMETHODCALLTYPE EndCompile(HRESULT result) = 0;
  // 2: one error. code is VP_E_COMPILE for a syntax or name error, or the failure of reading a
  // file; line counts from 1 (0 when the error belongs to no line); file is the full path.
  virtual void STDMETHODCALLTYPE ReportError(HRESULT code, int line, const wchar_t* file,
                                             const wchar_t* message) = 0;
  // 3: asks the caller for an option (id below); E_NOTIMPL or any failure means the default.
  virtual HRESULT STDMETHODCALLTYPE QueryOption(unsigned int id, unsigned int* value) = 0;
};

// QueryOption ids.
#define VP_OPTION_MAX_ERRORS 1  // stop after this many errors (default 100)
#define VP_OPTION_DEBUG_NAMES 2  // 1: add the names of locals (the LOCL section) for a debugger

// {6b0f4d6e-2a8c-4f0e-9d4b-8a51c3e7a2f1}
inline constexpr IID IID_IVantraDefinitionList = {0x6b0f4d6e, 0x2a8c, 0x4f0e, {0x9d, 0x4b, 0x8a, 0x51, 0xc3, 0xe7, 0xa2, 0xf1}};

// The definitions found by ordinal 5, in source order (the starting file first, then each
// included file where its include stands). Slot 0 answers IUnknown and this interface.
struct IVantraDefinitionList : public IUnknown {
  // 3: the number of definitions (the value itself, not an HRESULT).
  STDMETHOD_(unsigned int, Count)() PURE;
  // 4: one definition: the file's full path (the caller releases it), the line counting from 1,
  // and the kind of definition ("function", "class", "method", "property", "enum", "enum member",
  // "namespace", "variable", "constant", "interface", "label"), owned by the list.
  STDMETHOD(GetDefinition)(unsigned int index, RStr* file, unsigned int* line,
                           const wchar_t** type) PURE;
};

// Ordinal 1: compiles the file at sourcePath into byte code written to output. The reserved
// arguments are zero. Errors are reported through status (which may be null) and the compile
// goes on to find further errors; it then fails with VP_E_COMPILE and writes nothing. A file
// that cannot be read fails with its own HRESULT (also reported).
VPAPI VpCompile(const wchar_t* sourcePath, INT_PTR reserved1, ISequentialStream* output,
                INT_PTR reserved2, IVantraCompilerStatus* status, INT_PTR reserved3);

// Ordinal 1's type, for callers that bind it at run time or hand in a stand-in.
typedef HRESULT(STDAPICALLTYPE* CompileOperation)(const wchar_t* sourcePath, INT_PTR reserved1,
                                                   ISequentialStream* output, INT_PTR reserved2,
                                                   IVantraCompilerStatus* status, INT_PTR reserved3);

// Ordinal 5: every definition of name in startFile and the files it includes (each read once,
// include paths relative to the including file). Works on files with syntax errors. On success
// *list holds one reference for the caller (possibly an empty list).
VPAPI VpFindDefinitions(const wchar_t* startFile, const wchar_t* name,
                        IVantraDefinitionList** list);

// A file's text as an editor holds it, unsaved changes included: `length` characters, which
// need not end with a terminator.
struct VpSourceText {
  const wchar_t* path;  // full path
  const wchar_t* text;
  unsigned int length;
};

// Ordinal 6: as ordinal 5, but a file whose full path equals one of the `count` texts' paths
// (letters a to z compared without case) is read from that text instead of from the disk, so
// that a definition typed and not yet saved is found at the line the editor shows.
VPAPI VpFindDefinitionsInTexts(const wchar_t* startFile, const wchar_t* name, const VpSourceText* texts,
                               unsigned int count, IVantraDefinitionList** list);

// Ordinal 6's type, for callers that bind it at run time or hand in a stand-in.
typedef HRESULT(STDAPICALLTYPE* FindDefinitionsInTextsOperation)(const wchar_t* startFile, const wchar_t* name,
                                                                 const VpSourceText* texts, unsigned int count,
                                                                 IVantraDefinitionList** list);

// Ordinal 7: as ordinal 1, but a file whose full path equals one of the `count` texts' paths
// (letters a to z compared without case) is read from that text instead of from the disk, so
// that a host can compile script text it holds in memory (an embedding engine's script blocks).
VPAPI VpCompileInTexts(const wchar_t* sourcePath, const VpSourceText* texts, unsigned int count,
                       ISequentialStream* output, IVantraCompilerStatus* status);

// Ordinal 7's type, for callers that bind it at run time.
typedef HRESULT(STDAPICALLTYPE* CompileInTextsOperation)(const wchar_t* sourcePath, const VpSourceText* texts,
                                                         unsigned int count, ISequentialStream* output,
                                                         IVantraCompilerStatus* status);

// Ordinal 8: checks startFile and the files it includes as ordinal 1 compiles them, reading a
// file from one of the `count` texts where its full path matches (as ordinal 6 does), and
// writes nothing. Every error goes to status->ReportError in program order (up to the
// VP_OPTION_MAX_ERRORS it asks for); BeginFile and EndCompile are called as in a compile.
// S_OK for a program without errors, VP_E_COMPILE when it has some, or the failure of reading
// the starting file. Safe to call on several threads at once: a check shares nothing.
VPAPI VpCheckTexts(const wchar_t* startFile, const VpSourceText* texts, unsigned int count,
                   IVantraCompilerStatus* status);

// Ordinal 8's type, for callers that bind it at run time or hand in a stand-in.
typedef HRESULT(STDAPICALLTYPE* CheckTextsOperation)(const wchar_t* startFile, const VpSourceText* texts,
                                                     unsigned int count, IVantraCompilerStatus* status);

// {3d7c9a52-81e4-4b6f-a0c2-5e9f1b7d4c38}
inline constexpr IID IID_IVantraCompletionList = {0x3d7c9a52, 0x81e4, 0x4b6f, {0xa0, 0xc2, 0x5e, 0x9f, 0x1b, 0x7d, 0x4c, 0x38}};

// The items found by ordinal 9, sorted by name without case. Slot 0 answers IUnknown and this
// interface; every text belongs to the list and lives as long as it does.
struct IVantraCompletionList : public IUnknown {
  // 3: the number of items (the value itself, not an HRESULT).
  STDMETHOD_(unsigned int, Count)() PURE;
  // 4: one item: its name, its kind ("keyword", "local", "parameter", "variable", "function",
  // "class", "interface", "enum", "enum member", "namespace", "field", "method", "property",
  // "built-in") and, for something called, the number of its parameters (-1 for anything else).
  STDMETHOD(GetItem)(unsigned int index, const wchar_t** name, const wchar_t** kind, int* paramCount) PURE;
  // 5: one parameter as written ("count", "ref total", "...rest", "[length]" for an optional one).
  STDMETHOD(GetParameter)(unsigned int index, unsigned int param, const wchar_t** text) PURE;
};

// Ordinal 9: the completion items at `offset` (UTF-16 units from the text's start) of `file`,
// read from one of the `count` texts where its full path matches (as ordinal 6 does) or from the
// disk; the files it includes give their declarations too. After "name." the list holds the
// members of what name is (an object made with `new`, `this`, a namespace, an enum, a class's
// static members, an array or a map; none when that is unknown); elsewhere every name visible
// there (locals, parameters, the method's class members, namespaces, globals, functions,
// classes, enums), the built-ins with their parameters and the keywords. Works on text with
// errors. An offset past the end counts as the end. On success *list holds one reference for
// the caller. Safe to call on several threads at once.
VPAPI VpCompleteInTexts(const wchar_t* file, unsigned int offset, const VpSourceText* texts, unsigned int count,
                        IVantraCompletionList** list);

// Ordinal 9's type, for callers that bind it at run time or hand in a stand-in.
typedef HRESULT(STDAPICALLTYPE* CompleteInTextsOperation)(const wchar_t* file, unsigned int offset,
                                                          const VpSourceText* texts, unsigned int count,
                                                          IVantraCompletionList** list);

// {3c5e2a71-9d04-4b6f-8e2a-0f7b6d1c4e93}
inline constexpr IID IID_IVantraReferenceList = {0x3c5e2a71, 0x9d04, 0x4b6f, {0x8e, 0x2a, 0x0f, 0x7b, 0x6d, 0x1c, 0x4e, 0x93}};

// The uses of one symbol found by ordinal 11. Slot 0 answers IUnknown and this interface.
struct IVantraReferenceList : public IUnknown {
  // 3: the number of uses (the value itself, not an HRESULT).
  STDMETHOD_(unsigned int, Count)() PURE;
  // 4: one use: the file's full path, the line and column (both from 1; the column counts UTF-16
  // units), the name's length and the text of its whole line. The texts are owned by the list.
  STDMETHOD(GetReference)(unsigned int index, const wchar_t** file, unsigned int* line, unsigned int* column,
                          unsigned int* length, const wchar_t** lineText) PURE;
};

// Ordinal 10: the definition of the name at `line` and `column` (both from 1) of `file`, as the
// program's scopes see it: a local variable, parameter, catch or loop variable gives its own
// declaration in that function (an inner declaration hides an outer one, a function inside a
// function sees the locals around it); a member after `obj.` gives the member of obj's class when
// the class is known (`new C`, `this`, `super`, a static `C.name`, inherited members included);
// a global gives its declaration. Anywhere else every definition of the word there, as ordinal 6
// lists them. Names are resolved over `file`, the `fileCount` other files (a project's files; may
// be none) and every file they include; `texts` stand in for the files of their paths as in
// ordinal 6. On success *list holds one reference (possibly an empty list).
VPAPI VpDefinitionAt(const wchar_t* file, unsigned int line, unsigned int column, const wchar_t* const* files,
                     unsigned int fileCount, const VpSourceText* texts, unsigned int count,
                     IVantraDefinitionList** list);

typedef HRESULT(STDAPICALLTYPE* DefinitionAtOperation)(const wchar_t* file, unsigned int line, unsigned int column,
                                                       const wchar_t* const* files, unsigned int fileCount,
                                                       const VpSourceText* texts, unsigned int count,
                                                       IVantraDefinitionList** list);

// Ordinal 11: every use of the symbol at `line` and `column` of `file`, resolved as ordinal 10
// does (not a text match: a local hides a global of the same name, a member is counted only where
// its class is known), its declaration included, over the same files. By file, then by place. An
// empty list when no symbol is known there.
VPAPI VpFindReferences(const wchar_t* file, unsigned int line, unsigned int column, const wchar_t* const* files,
                       unsigned int fileCount, const VpSourceText* texts, unsigned int count,
                       IVantraReferenceList** list);

typedef HRESULT(STDAPICALLTYPE* FindReferencesOperation)(const wchar_t* file, unsigned int line, unsigned int column,
                                                         const wchar_t* const* files, unsigned int fileCount,
                                                         const VpSourceText* texts, unsigned int count,
                                                         IVantraReferenceList** list);
