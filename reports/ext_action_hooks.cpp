/*
 * Holds the shared action hooks, each null until start-up fills them.
 */
#include "reports/ext_action_hooks.h"

TReportExtActions ReportExtActions;
