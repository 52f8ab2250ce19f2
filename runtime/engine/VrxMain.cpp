// VRX.exe: the console engine. VRX.exe "script path" args...
#include "ConsoleEngine.h"

int main() { return vantra::RunConsoleEngine(false); }
