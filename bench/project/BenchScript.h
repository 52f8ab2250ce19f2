#pragma once
// The generated script the project benchmarks open, written with its project file.
#include <string>

// Blocks of 30 lines: a class with fields, a constructor and two methods, and a function that
// uses it; the script ends in a function left open, whose last line is where a benchmark works.
std::string BenchScript(int lines);
// Writes the script as big.vantra with a project file naming it into a folder of that name under
// the temporary folder; the project file's path.
std::wstring WriteBenchProject(const wchar_t* folderName, const std::string& script);
