// The account list input on its own (the value fields define it): codes
// separated by ";", whose button puts a chosen account in place of the last
// one. Account masks use it without the rest of the value fields.
#pragma once

#include <cstdint>

class TDialog;
class TInputField;

TInputField* NewAccountListField(TDialog* dialog, int column, int line, int width, uint16_t options);
