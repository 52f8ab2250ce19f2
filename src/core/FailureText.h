#pragma once
#include <windows.h>

// One sentence in plain words for what a failure code means to a user who tried to read or write
// a file; the code itself goes with it only in brackets, since few users can read it.
const wchar_t* DescribeFailure(HRESULT failure);

// "<what>\n<path>\n\n<reason> (error 0x%.8X)": what could not be done, to which file, why. The
// reason is the caller's when it knows better than the code does, else DescribeFailure's.
HRESULT FormatFailureMessage(wchar_t* buffer, size_t capacity, const wchar_t* what, const wchar_t* path,
                             const wchar_t* reason, HRESULT failure);
