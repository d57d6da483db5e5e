// Program-wide modal-disable state of the table views.
#include "reports/table_view_modal.h"

TTableViewModalState TableViewModalState;

void TableViewUnitInit() { TableViewModalState = TTableViewModalState{}; }
