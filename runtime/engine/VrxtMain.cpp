// VRXT.BIN: the console template that Compile copies and fills with its resources.
#include "ConsoleEngine.h"

int main() { return vantra::RunConsoleEngine(true); }
