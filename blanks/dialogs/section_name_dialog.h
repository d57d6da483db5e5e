// The name of a blank section: one line of up to 255 characters.
#pragma once

#include <string>

class TWindowBase;

// True on OK; the text is changed then only.
bool SectionNameDialog(TWindowBase* owner, std::string& section);
