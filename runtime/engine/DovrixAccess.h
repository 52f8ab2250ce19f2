#pragma once
// Dovrix.dll's parser for the engine's own use (the debug adapter's messages), loaded the way
// JSONParse loads it.
#include <string>

#include "Dovrix.h"

namespace vantra {

// The parsed document, or a failure: E_NOINTERFACE when Dovrix.dll is not available, else
// the parser's own HRESULT (DVX_E_SYNTAX, DVX_E_TOO_DEEP, ...).
HRESULT DovrixParse(const std::u16string& text, IJSONValue** value);
// The text of a string Dovrix handed out, which is released.
std::u16string DovrixTake(RStr s);

}  // namespace vantra
