#pragma once
#include <windows.h>
#include "KorrelCore.h"
#include "TArray.h"

// Characters outside ASCII that a batch line needs. cmd.exe decodes a batch file in its console's
// code page, which need not be the one the file was written in (nor hold every character of a
// path), so such characters travel in environment variables set only while the interpreter is
// started: the line names them as %VANTRA_RUN_1%, %VANTRA_RUN_2%, ... and cmd.exe puts the exact
// UTF-16 text back when it reads the line.
class CRunEnvironment {
 public:
  CRunEnvironment() = default;
  ~CRunEnvironment();
  CRunEnvironment(const CRunEnvironment&) = delete;
  CRunEnvironment& operator=(const CRunEnvironment&) = delete;

  // Keeps `length` characters as the next variable; *number is its number (from 1).
  HRESULT Add(const wchar_t* text, size_t length, int* number);
  // Sets the variables in this process, so that a process started now inherits them.
  HRESULT Apply() const;
  // Removes them again.
  void Clear() const;
  int64_t Count() const { return m_values.count; }
  RStr Value(int64_t index) const { return m_values.data[index]; }

 private:
  TArray<RStr> m_values;  // one reference each
};

// `text` written for one line of a batch file so that cmd.exe hands it on unchanged: '%' is
// doubled, and outside double quotes (whose state is followed as cmd.exe follows it) the
// characters & | < > ^ ( ) get a caret. Every run of non-ASCII characters becomes a variable
// of `environment`. A line break or NUL in the text cannot be written in a line and gives
// 0x8007000D.
HRESULT EscapeBatchLine(const wchar_t* text, size_t length, CRunEnvironment* environment, RStr* line);

// The five lines of "_run.cmd": echo off, the title (the default file's project-relative path),
// the engine with the script parameters, pause, and the batch file deleting itself.
HRESULT MakeBatchText(RStr title, RStr enginePath, RStr scriptParameters, CRunEnvironment* environment, RStr* text);

// Writes `text` (ASCII only) into a file of its own in `folder` (which ends in a backslash),
// "_run-XXXXXXXX.cmd", and puts its path into `path` (MAX_PATH characters). Each run needs its
// own file: a console still open reads its batch file again at a saved offset after every
// command, and deletes it when it ends, so a shared name lets one run cut off or run the tail of
// another. The file is created new, so no file already there, the user's own included, is touched.
HRESULT WriteOwnBatchFile(const wchar_t* folder, RStr text, wchar_t* path);

// The folder (ending in a backslash, MAX_PATH characters) for the batch file of a run of the
// project in `projectFolder`: that folder, unless its path holds a '%'. cmd.exe reads a '%' in
// its command line, and in the batch file's own path as %0 gives it, as the start of a variable
// name, and no quoting or escape stops it, so such a batch file would run something else or
// never find itself to delete; it goes to the temporary folder instead.
HRESULT ChooseBatchFolder(const wchar_t* projectFolder, wchar_t* folder);

// The parameters of cmd.exe that run `batchPath`: /c ""<path>"". With only one pair of quotes
// cmd.exe strips them whenever the path holds & < > ( ) @ ^ | and then reads the path as
// commands; the outer pair is the one it strips, the inner pair keeps the path whole.
HRESULT MakeInterpreterParameters(const wchar_t* batchPath, RStr* parameters);

// ShellExecuteW's result as an HRESULT.
HRESULT HResultFromShellExecute(INT_PTR result);
