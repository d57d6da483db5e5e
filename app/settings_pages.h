// The pages of the settings dialog, one built dialog each, made by the
// tabbed page list when its tab is selected.
#pragma once

#include "ui/dialog.h"
#include "ui/tab_page_list.h"

struct TSettingsRecord;

// Page index 0..12 to its page maker over the record.
TTabPageFactory SettingsPageFactory(int index, TSettingsRecord* record);
// The part of the record the page edits, nil for the table pages.
void* SettingsPageBuffer(int index, TSettingsRecord* record);
