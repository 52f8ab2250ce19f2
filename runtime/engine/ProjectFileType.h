#pragma once
#include <string>

// The ".vtproj" file type: a double click on a project opens it in the VantraStudio.exe of the
// given folder (with its trailing backslash). A folder without VantraStudio.exe (the engines
// installed alone) registers nothing and is no failure. Both return a process exit code.
int RegisterProjectFileType(const std::wstring& folder);
// Removes the type's program id, and ".vtproj" only while it still names that id, so that a
// program that took the extension over keeps it.
int UnregisterProjectFileType();
