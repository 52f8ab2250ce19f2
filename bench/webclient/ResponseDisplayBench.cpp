// What showing a response costs the dialog: the Response field is a multi-line edit, and under
// the window system every line it holds costs time when the text is set. Measures setting the
// text that FormatResponseText makes from large responses (the shown part and the "not shown"
// line) into an edit with the Response field's styles in a shown window, next to setting the
// whole text, which is what the limits avoid.
#include <windows.h>
#include <cstdio>
#include <string>
#include "KorrelCore.h"
#include "WebRequestText.h"

namespace {

double Now() {
  LARGE_INTEGER frequency, counter;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void Pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

// Seconds to set `text` into the edit and paint it.
double SetText(HWND edit, const wchar_t* text) {
  SetWindowTextW(edit, L"");
  Pump();
  double start = Now();
  SetWindowTextW(edit, text);
  UpdateWindow(edit);
  Pump();
  return Now() - start;
}

std::string TextResponse(size_t bytes) {
  const std::string line = "The quick brown fox jumps over the lazy dog 0123456789.\r\n";
  std::string text;
  while (text.size() < bytes) text += line;
  text.resize(bytes);
  return text;
}

std::string BinaryResponse(size_t bytes) {
  std::string data(bytes, '\0');
  for (size_t i = 0; i < bytes; ++i) data[i] = static_cast<char>(i % 251);
  return data;
}

void Measure(HWND edit, const char* what, const wchar_t* headers, const std::string& body, bool whole) {
  RStr shown = 0;
  double start = Now();
  if (FAILED(FormatResponseText(headers, reinterpret_cast<const BYTE*>(body.data()),
                                static_cast<UINT32>(body.size()), 0, &shown))) {
    printf("%s: formatting failed\n", what);
    return;
  }
  double format = Now() - start;
  double set = SetText(edit, RStrChars(shown));
  printf("%-34s shown %8u characters: format %7.1f ms, set and paint %8.1f ms\n", what, RStrLength(shown),
         format * 1000, set * 1000);
  RStrRelease(shown);
  if (!whole) return;
  // The same response without a limit, for comparison.
  std::wstring all(body.begin(), body.end());
  double unlimited = SetText(edit, all.c_str());
  printf("%-34s whole    %8zu characters:                   set and paint %8.1f ms\n", what, all.size(),
         unlimited * 1000);
}

}  // namespace

int main() {
  HWND window = CreateWindowExW(0, L"STATIC", L"Response", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 700, 300, nullptr,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
  HWND edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                              WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL |
                                  WS_VSCROLL | WS_HSCROLL,
                              10, 10, 660, 240, window, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!edit) {
    printf("no window (is a display set?)\n");
    return 1;
  }
  SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);
  Pump();
  printf("limits: %u bytes of text, %u bytes rendered as binary\n", kShownTextBytes, kShownBinaryBytes);
  Measure(edit, "text/plain, 128 KiB", L"Content-Type: text/plain\r\n", TextResponse(128 * 1024), false);
  Measure(edit, "text/plain, 1 MiB", L"Content-Type: text/plain\r\n", TextResponse(1024 * 1024), true);
  Measure(edit, "text/plain, 8 MB", L"Content-Type: text/plain\r\n", TextResponse(8000000), false);
  Measure(edit, "application/octet-stream, 64 KiB", L"Content-Type: application/octet-stream\r\n",
          BinaryResponse(64 * 1024), false);
  Measure(edit, "application/octet-stream, 10 MB", L"Content-Type: application/octet-stream\r\n",
          BinaryResponse(10000000), false);
  DestroyWindow(window);
  return 0;
}
