// The compiler settings dialog: four check boxes over the code option bits
// of a compiler settings record (the program-wide one or a blank's own).
#pragma once

#include <cstdint>

#include "script/compiler/compiler_config.h"
#include "ui/dialog.h"

class TButtonGroup;

class TCompilerSettingsDialog : public TDialog {
public:
    using TDialog::TDialog;
    static TCompilerSettingsDialog* Create(TWindowBase* parent);
    bool BuildControls() override;

    TButtonGroup* Options = nullptr;
};

// The boxes of the dialog for the code options and back: box 1 stands for
// the names and position-records bits together, boxes 2 to 4 for the
// warnings, digit-suffix arrays and global form variables bits.
std::uint16_t CompilerSettingsBoxes(std::uint16_t codeOptions);
std::uint16_t CompilerSettingsFromBoxes(std::uint16_t codeOptions, std::uint16_t boxes);

// Shows the dialog for the record; on OK the code option bits 0 to 4 take
// the boxes (the other bits and the two sizes stay) and the answer is true.
bool EditCompilerSettings(TWindowBase* parent, TCompilerSettings& settings);
