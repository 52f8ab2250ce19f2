#pragma once
// Static files as they are, with validators for conditional GET.
#include "FileContents.h"
#include "SiteFiles.h"
#include "WebTypes.h"

void ServeStaticFile(const CWebRequest& request, const SiteFile& file, CFileContents& contents, CWebResponse& response);
