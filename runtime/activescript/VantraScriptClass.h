#pragma once
// The engine's class identifier: VantraScript.dll answers it, VantraRegister.exe writes it.
#include <windows.h>

namespace vantra {

// {B82ECA54-BD16-4300-B718-515AF48D11B6}
inline constexpr CLSID CLSID_VantraScript = {0xb82eca54, 0xbd16, 0x4300, {0xb7, 0x18, 0x51, 0x5a, 0xf4, 0x8d, 0x11, 0xb6}};
constexpr wchar_t kVantraScriptClassId[] = L"{B82ECA54-BD16-4300-B718-515AF48D11B6}";
constexpr wchar_t kVantraScriptDll[] = L"VantraScript.dll";

}  // namespace vantra
