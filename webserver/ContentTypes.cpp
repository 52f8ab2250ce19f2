/*
 * Maps a file name to a Content-Type by looking up its extension, without regard to case, in a
 * fixed table, and falls back to a generic binary type.
 */
#include "ContentTypes.h"

#include <cwchar>

namespace {
struct CONTENT_TYPE_ENTRY {
  const wchar_t* extension;
  const char* type;
};

// Searched in order on each call; extensions are stored without their dot.
const CONTENT_TYPE_ENTRY kTypes[] = {
    {L"html", "text/html; charset=utf-8"},      {L"htm", "text/html; charset=utf-8"},
    {L"css", "text/css; charset=utf-8"},        {L"js", "text/javascript; charset=utf-8"},
    {L"mjs", "text/javascript; charset=utf-8"}, {L"json", "application/json; charset=utf-8"},
    {L"txt", "text/plain; charset=utf-8"},      {L"md", "text/markdown; charset=utf-8"},
    {L"csv", "text/csv; charset=utf-8"},        {L"xml", "application/xml; charset=utf-8"},
    {L"svg", "image/svg+xml; charset=utf-8"},   {L"png", "image/png"},
    {L"jpg", "image/jpeg"},                     {L"jpeg", "image/jpeg"},
    {L"gif", "image/gif"},                      {L"webp", "image/webp"},
    {L"ico", "image/x-icon"},                   {L"bmp", "image/bmp"},
    {L"pdf", "application/pdf"},                {L"zip", "application/zip"},
    {L"wasm", "application/wasm"},              {L"woff", "font/woff"},
    {L"woff2", "font/woff2"},                   {L"ttf", "font/ttf"},
    {L"mp3", "audio/mpeg"},                     {L"mp4", "video/mp4"},
    {L"webm", "video/webm"},                    {L"wav", "audio/wav"},
};
}  // namespace

std::string ContentTypeForName(const std::wstring& name) {
  size_t dot = name.rfind(L'.');
  size_t slash = name.find_last_of(L"\\/");
  // The dot must come after the last separator of either kind, so "v1.2/readme" has no extension,
  // while "a.tar.gz" looks up "gz" alone.
  if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash)) {
    const wchar_t* extension = name.c_str() + dot + 1;
    for (const CONTENT_TYPE_ENTRY& entry : kTypes)
      if (_wcsicmp(extension, entry.extension) == 0) return entry.type;
  }
  // Reached for a name with no extension, an empty one as in "notes.", or one the table does not
  // hold.
  return "application/octet-stream";
}
