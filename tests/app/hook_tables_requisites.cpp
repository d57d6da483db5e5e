// The requisites' hook table for the start-up test.
#include "accounting/requisites.h"
#include "hook_tables.h"

THookTable RequisitesHookTable() { return Table("NamedTextFileServices", NamedTextFileServices); }
