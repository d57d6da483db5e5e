// TFolderListEdit: an input field for a ";"-separated list of folders whose
// button browses for one more, and whose check creates the missing ones.
#pragma once

#include <string>

#include "ui/folder_field.h"

class TWindowBase;

// Every folder of the ";"-separated list exists at the end: a missing one
// is created level by level (relative items under base), after a Yes when
// asking. An empty list gives true; a No or a failed creation false.
bool EnsureFolders(TWindowBase* owner, const std::string& list, const std::string& base, bool ask);

class TFolderListEdit : public TFolderField {
public:
    // At most 255 characters, 29 visible; the caption without its "&".
    TFolderListEdit(TDialog* dialog, int column, int line, const std::string& caption);

    bool ValidateText(ShortStr& text) override;
    bool ButtonAction(ShortStr& text) override;
};
