#pragma once
#include <windows.h>
#include "KorrelCore.h"

// The text of a dialog field as a new string (empty, never null, on success).
HRESULT ReadDialogField(HWND dialog, int id, RStr* text);
// Overwrites the characters before giving the string back: for a password read for one run.
void WipeAndRelease(RStr* secret);
