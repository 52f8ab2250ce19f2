/*
 * Builds a UTF-8 test script with a byte order mark from numbered blocks, each a class plus a
 * function that uses it. It then writes the script and a project file naming it into a folder
 * under the temporary folder. The script stops inside an unclosed function, so callers can append
 * text that closes it or put the caret at its end.
 */
#include "BenchScript.h"
#include <windows.h>
#include <cstdio>
#include <utility>

std::string BenchScript(int lines) {
  std::string text = "\xEF\xBB\xBF";
  char block[2048];
  // Each block adds 29 newlines and the loop counts them, so it stops at the first block that
  // reaches `lines`: 100 gives 4 blocks and 116 lines.
  for (int i = 0, written = 0; written < lines; ++i) {
    snprintf(block, sizeof(block),
             "class CShape%d {\r\n  var width%d = 0;\r\n  var height = 1;\r\n  static var made = 0;\r\n"
             "  function CShape%d(w) { width%d = w; CShape%d.made++; }\r\n"
             "  function area(scale, offset) {\r\n    var a = width%d * height;\r\n    return a * scale + offset;\r\n  }\r\n"
             "  virtual function describe(prefix) {\r\n    return prefix + string(area(1, 0));\r\n  }\r\n}\r\n"
             "function use%d(list, count) {\r\n  var shape = new CShape%d(count);\r\n  var total = 0;\r\n"
             "  for (var item : list) {\r\n    total += shape.area(item, %d);\r\n  }\r\n"
             "  if (total > 100) {\r\n    total = total / 2;\r\n  } else {\r\n    total = total + 1;\r\n  }\r\n"
             "  var text = shape.describe(\"n\") + string(total);\r\n  println(text);\r\n  return total;\r\n}\r\n\r\n",
             i, i, i, i, i, i, i, i, i % 97);
    text += block;
    for (const char* c = block; *c; ++c) written += *c == '\n';
  }
  text += "function last(items) {\r\n  var shape = new CShape3(4);\r\n  var sum = 0;\r\n  ";
  return text;
}

std::wstring WriteBenchProject(const wchar_t* folderName, const std::string& script) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  // GetTempPathW's result ends in a backslash, so the folder name is appended directly.
  const std::wstring folder = std::wstring(temp) + folderName;
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::string json = "{\"target\": \"vrx\", \"files\": [{\"path\": \".\\\\big.vantra\"}]}";
  // The pairs hold pointers to the bytes to write, and CREATE_ALWAYS replaces files left by an
  // earlier run.
  for (const auto& file : {std::make_pair(folder + L"\\big.vantra", &script), std::make_pair(folder + L"\\bench.vtproj", &json)}) {
    HANDLE handle = CreateFileW(file.first.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD done = 0;
    WriteFile(handle, file.second->data(), static_cast<DWORD>(file.second->size()), &done, nullptr);
    CloseHandle(handle);
  }
  return folder + L"\\bench.vtproj";
}
