// TLibFuncEdit: an input field for the name of a library routine, with a
// button that runs the library routine chooser over the library the field
// was given and puts the chosen routine's name in the field.
#pragma once

#include <cstdint>
#include <string>

#include "ui/input_fields.h"

class TLibFuncEdit : public TInputField {
public:
    // At most 255 characters; width visible characters.
    TLibFuncEdit(TDialog* dialog, int column, int line, int width);

    // Options and signature pattern of the chooser.
    void SetFunction(std::uint32_t options, const std::string& pattern);
    void SetLibrary(const std::string& library);

    std::uint32_t RoutineOptions = 0;
    std::string Pattern;
    std::string Library;

    bool ButtonAction(ShortStr& text) override;
};
