// The account look-up of dialog code fields as the program binds it, kept
// apart from the accounting headers (the value fields and the money
// module name a setting alike).
#include "reports/account_chooser.h"
#include "ui/field_services.h"

namespace field_lookup_side {

// On: the program's look-up; off: none, as before.
void UseProgramAccountLookup(bool on) { FieldHelpers.FindAccount = on ? FindAccountForField : nullptr; }

}  // namespace field_lookup_side
