// TFolderField: an input field for one folder whose button browses for it,
// starting at the folder the text names (a relative text under the base
// folder); a folder chosen under the base folder is written relative to it.
#pragma once

#include <cstdint>
#include <string>

#include "ui/input_fields.h"

class TFolderField : public TInputField {
public:
    // The caption (its "&" and "~" dropped) titles the folder chooser.
    TFolderField(TDialog* dialog, int column, int line, int width, std::uint16_t limit, const std::string& caption);

    // Kept upper-cased with a closing backslash.
    void SetBaseFolder(const std::string& folder);

    std::string Caption;
    std::string BaseFolder;

    bool ButtonAction(ShortStr& text) override;

protected:
    // The chooser over start (absolute, or relative to the base folder); the
    // chosen folder upper-cased, relative when it lies under the base
    // folder; empty on Cancel.
    std::string BrowseFrom(const std::string& start);
};
