#pragma once
// The DLL's count of live objects and server locks, for DllCanUnloadNow.
namespace vantra {

void ModuleAddRef();
void ModuleRelease();
bool ModuleInUse();

}  // namespace vantra
