#pragma once
// GDI+'s headers want min and max inside their namespace and the COM basics in scope.
#include <windows.h>
#include <objidl.h>
#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>
