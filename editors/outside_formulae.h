// Lets a blank's formulae open in the outside editor while it is in use
// (kept apart from the formulae kind's header, whose editor command names
// meet the table view's in the shell's service file).
#pragma once

void InstallOutsideFormulaeLink();
