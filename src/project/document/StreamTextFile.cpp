#include "StreamTextFile.h"

#include <cstdlib>
#include <cstring>

#include "DecodeText.h"
#include "HResult.h"
#include "TComPtr.h"
#include "TextDecode.h"

namespace {

enum class EMark { None, Utf8, Utf16Le, Utf16Be };

EMark MarkOf(const BYTE* bytes, DWORD count, DWORD* markLength) {
  vantra::TextForm form = vantra::DetectTextForm(bytes, count);
  *markLength = static_cast<DWORD>(form.markLength);
  if (!form.markLength) return EMark::None;
  switch (form.encoding) {
    case vantra::TextEncoding::kUtf16Le: return EMark::Utf16Le;
    case vantra::TextEncoding::kUtf16Be: return EMark::Utf16Be;
    default: return EMark::Utf8;
  }
}

// Reads until `wanted` bytes are in or the file ends.
HRESULT ReadUpTo(HANDLE file, BYTE* into, DWORD wanted, DWORD* got) {
  *got = 0;
  while (*got < wanted) {
    DWORD read = 0;
    if (!ReadFile(file, into + *got, wanted - *got, &read, nullptr)) return HResultFromLastError();
    if (read == 0) break;
    *got += read;
  }
  return S_OK;
}

// Where the bytes [0, count) may be cut without splitting a UTF-8 sequence: before a lead byte
// whose sequence does not end within them. Malformed bytes are found on one side or the other.
DWORD Utf8Cut(const BYTE* bytes, DWORD count) {
  DWORD at = count;
  while (at > 0 && count - at < 3 && (bytes[at - 1] & 0xC0) == 0x80) --at;
  if (at == 0) return count;
  BYTE lead = bytes[at - 1];
  DWORD length = lead >= 0xF0 ? 4 : (lead >= 0xE0 ? 3 : (lead >= 0xC0 ? 2 : 1));
  return at - 1 + length > count ? at - 1 : count;
}

// S_FALSE: the bytes are not well-formed UTF-8.
HRESULT LoadUtf8(IEditorTextLoader* loader, const BYTE* bytes, DWORD count) {
  DWORD done = 0;
  while (done < count) {
    wchar_t* space = nullptr;
    INT64 available = 0;
    HRESULT hr = loader->LoadSpace(8, &space, &available);
    if (FAILED(hr)) return hr;
    // A UTF-8 byte never makes more than one UTF-16 unit.
    DWORD take = count - done;
    if (take > available) take = Utf8Cut(bytes + done, static_cast<DWORD>(available));
    long made = vantra::DecodeUtf8Units(bytes + done, take, reinterpret_cast<char16_t*>(space));
    if (made < 0) return S_FALSE;
    hr = loader->LoadCommit(made);
    if (FAILED(hr)) return hr;
    done += take;
  }
  return S_OK;
}

HRESULT LoadUtf16(IEditorTextLoader* loader, const BYTE* bytes, DWORD count, bool bigEndian) {
  DWORD units = count / 2;
  DWORD done = 0;
  while (done < units) {
    wchar_t* space = nullptr;
    INT64 available = 0;
    HRESULT hr = loader->LoadSpace(1, &space, &available);
    if (FAILED(hr)) return hr;
    DWORD take = units - done < available ? units - done : static_cast<DWORD>(available);
    const BYTE* from = bytes + 2 * done;
    for (DWORD i = 0; i < take; ++i)
      space[i] = bigEndian ? static_cast<wchar_t>((from[2 * i] << 8) | from[2 * i + 1])
                           : static_cast<wchar_t>(from[2 * i] | (from[2 * i + 1] << 8));
    hr = loader->LoadCommit(take);
    if (FAILED(hr)) return hr;
    done += take;
  }
  return S_OK;
}

// The file from just after its mark, `remaining` bytes, read and decoded a chunk at a time; a
// UTF-8 sequence or UTF-16 unit cut by a chunk's end waits for the next chunk. S_FALSE: the
// UTF-8 is malformed somewhere.
HRESULT LoadMarked(HANDLE file, EMark mark, const BYTE* markBytes, DWORD markLength, DWORD headLength,
                   DWORD remaining, IEditorTextLoader* loader, DWORD chunkBytes) {
  BYTE* buffer = static_cast<BYTE*>(malloc(chunkBytes));
  if (!buffer) return E_OUTOFMEMORY;
  // The bytes read with the mark that are already text.
  DWORD carry = headLength - markLength;
  memcpy(buffer, markBytes + markLength, carry);
  HRESULT hr = S_OK;
  bool last = false;
  while (SUCCEEDED(hr) && !last) {
    DWORD wanted = chunkBytes - carry < remaining ? chunkBytes - carry : remaining;
    DWORD got = 0;
    hr = ReadUpTo(file, buffer + carry, wanted, &got);
    if (FAILED(hr)) break;
    remaining -= got;
    // The file may have shrunk meanwhile: what is there is the text.
    last = remaining == 0 || got < wanted;
    DWORD count = carry + got;
    DWORD cut = count;
    if (!last) cut = mark == EMark::Utf8 ? Utf8Cut(buffer, count) : count & ~1u;
    if (last && mark != EMark::Utf8 && (count & 1)) {
      hr = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
      break;
    }
    hr = mark == EMark::Utf8 ? LoadUtf8(loader, buffer, cut) : LoadUtf16(loader, buffer, cut, mark == EMark::Utf16Be);
    if (hr == S_FALSE) break;
    carry = count - cut;
    memmove(buffer, buffer + cut, carry);
  }
  free(buffer);
  return hr;
}

HRESULT LoadWhole(const wchar_t* path, IEditorControl* editor) {
  wchar_t* text = nullptr;
  UINT32 length = 0;
  HRESULT hr = ReadTextFile(path, &text, &length);
  if (SUCCEEDED(hr)) hr = editor->SetText(text, length);
  free(text);
  return hr;
}

}  // namespace

HRESULT StreamTextFileIntoEditor(const wchar_t* path, IEditorControl* editor, DWORD chunkBytes) {
  if (!path || !editor) return E_INVALIDARG;
  if (chunkBytes < 16) chunkBytes = 16;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return HResultFromLastError();
  LARGE_INTEGER size{};
  BYTE head[3] = {};
  DWORD headLength = 0;
  HRESULT hr = S_OK;
  if (!GetFileSizeEx(file, &size)) {
    hr = HResultFromLastError();
  } else if (size.QuadPart > kMaxWholeFileBytes) {
    hr = HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
  } else {
    hr = ReadUpTo(file, head, size.QuadPart < 3 ? static_cast<DWORD>(size.QuadPart) : 3, &headLength);
  }
  DWORD markLength = 0;
  EMark mark = SUCCEEDED(hr) ? MarkOf(head, headLength, &markLength) : EMark::None;
  TComPtr<IEditorTextLoader> loader;
  if (SUCCEEDED(hr) && mark != EMark::None)
    editor->QueryInterface(IID_IEditorTextLoader, reinterpret_cast<void**>(&loader));
  if (FAILED(hr) || !loader) {
    CloseHandle(file);
    // Without a mark, DecodeText's rule decides the encoding from all of the bytes.
    return FAILED(hr) ? hr : LoadWhole(path, editor);
  }
  DWORD remaining = static_cast<DWORD>(size.QuadPart) - headLength;
  hr = loader->LoadBegin((size.QuadPart - markLength) / (mark == EMark::Utf8 ? 1 : 2));
  if (SUCCEEDED(hr)) hr = LoadMarked(file, mark, head, markLength, headLength, remaining, loader.Get(), chunkBytes);
  CloseHandle(file);
  HRESULT ended = loader->LoadEnd(hr == S_OK);
  if (hr == S_FALSE) return LoadWhole(path, editor);
  return FAILED(hr) ? hr : ended;
}
