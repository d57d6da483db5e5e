// The account inputs on their own (the value fields define them), for
// places that cannot include the rest of the value fields: the list of
// codes separated by ";", whose button puts a chosen account in place of the
// last one (account masks), and one account code checked on OK and chosen
// with the drop button (the posting dialog).
#pragma once

#include <cstdint>

class TDialog;
class TInputField;

TInputField* NewAccountListField(TDialog* dialog, int column, int line, int width, uint16_t options);
TInputField* NewAccountCodeField(TDialog* dialog, int column, int line, bool requireLeaf, const char* title,
                                 int width);
