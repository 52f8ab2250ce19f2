#pragma once
#include <string>

// The Content-Type for a file name by its extension; text types carry charset=utf-8.
std::string ContentTypeForName(const std::wstring& name);
