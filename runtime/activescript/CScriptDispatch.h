#pragma once
// The engine's script dispatch (IActiveScript::GetScriptDispatch): the script's global functions
// as methods and its global variables as properties, for the host to call.
#include <windows.h>
#include <oaidl.h>

namespace vantra {

class CScriptEngine;

// One reference for the caller; holds one on the engine.
IDispatch* NewScriptDispatch(CScriptEngine* engine);

}  // namespace vantra
