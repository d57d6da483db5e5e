// Where the guide's pages live and whether the guide can be shown: the
// "docs" folder beside the program (else in the current folder), its pages
// under "guide\lv8", the start page "index.html". The guide is available
// when that folder was found and the plug-in accepted it.
#pragma once

#include "core/short_str.h"

void InitGuide();
void DoneGuide();
void LocateDocsFolder();
bool IsGuideAvailable();

ShortStr GetDocsFolder();
ShortStr GuideFolder();
// The page file of a name, "html" when it has no extension.
ShortStr GuidePagePath(const ShortStr& name);
ShortStr GuidePageUrl(const ShortStr& name);
ShortStr GuideIndexPath();
// The start page file exists.
bool GuideExists();
