// What the application shell asks of the document forms (blanks): the blank
// choosers, the batch options, the blank lists and the
// text viewer.
#pragma once

#include <cstdint>

#include "blanks/batch/batch_options.h"
#include "blanks/list/blank_list_cache.h"
#include "core/short_str.h"

class TWindowBase;

void ChooseBlankToFill();
void ChooseBlankToInstall();
void ChooseBlankArchive();
void ChooseBlankListToOpen();
