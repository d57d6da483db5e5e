// What the application shell asks of the document forms (blanks): the blank
// choosers, the batch options, the blank lists and the
// text viewer.
#pragma once

#include <cstdint>
#include <string>

#include "blanks/batch/batch_options.h"
#include "blanks/list/blank_list_cache.h"
#include "core/short_str.h"

class TWindowBase;

void ChooseBlankToFill();
void ChooseBlankToInstall();
void ChooseBlankArchive();
// Asks for a blank file (in the first blank folder) and opens it in the
// blank editor.
void ChooseBlankListToOpen();
// The blank file in the blank editor; a file that is no readable blank is
// reported. True when the editor is there.
bool OpenBlankFileInEditor(const std::string& path);
