#pragma once
#include <windows.h>
#include "MemoryStream.h"

// Writes the .ico file held in `icon` (its bytes from the read position to the end) into an open
// resource update: one RT_ICON per image, named idBase + 1 onwards in the order of the images'
// widths (256 first), and the RT_GROUP_ICON directory `groupName` that lists them. Neither begins
// nor ends the update; on failure the caller discards it. E_FAIL when the header or directory
// does not fit, E_INVALIDARG for no images, 0x8007000D when an image lies outside the data.
HRESULT WriteIconResources(HANDLE update, CMemoryStream* icon, WORD groupName, unsigned int idBase);
