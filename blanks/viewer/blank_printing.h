// Printing a filled blank: through the print job and the blank's page view
// (with or without the print dialog, steered by the print parameters of a
// script), the page settings as "key=value" lists for scripts, and the
// print script LVPRINT.TXT of the outside print program.
#pragma once

#include <string>
#include <vector>

#include "reports/print_job.h"
#include "ui/universal_editor.h"

class TViewingMachine;

// The blank's pages through the print job; false when nothing was printed.
bool PrintBlank(TViewingMachine& viewer, bool showDialog, const TPrintOptions* request);
// "printer", "file", "copies", "from", "to" (name in any case, blanks
// around name and value dropped), each at most once; copies and pages an
// unsigned 16-bit number other than 0. False at the first text that is not
// accepted; an empty list is accepted with no request (any false).
bool ParsePrintParameters(const std::vector<std::string>& list, TPrintOptions& request, bool& any);
// "PRINT" with parameters: nothing printed unless all are accepted.
bool PrintBlankWithParameters(TViewingMachine& viewer, const std::vector<std::string>& parameters);

// FieldL, FieldR, FieldT, FieldB, Scale, Horizontal, ShowPages, then
// CharsInPage, LinesInPage, MaxLineLen and LineCount when the current
// printer has a device context.
void LoadPageSettings(TViewingMachine& viewer, std::vector<std::string>& list);
// The writable keys (names exact); SaveCustom true stores the changed
// settings as the user's. True when something changed.
bool SavePageSettings(TViewingMachine& viewer, const std::vector<std::string>& list);

// The print script's text (lines ended by CR LF).
std::string PrintScriptText(TViewingMachine& viewer);
// A text between double quotes, inner quotes doubled, at most 255 characters.
std::string PrintScriptQuoted(const std::string& text);
// A margin or scale value with a point, at most six decimals, no trailing zeros.
std::string PlainNumberText(double value);

// What the print program needs from the program around it.
struct TPrintProgramHooks {
    // The export section's lvprint key is on and Word or Excel was found.
    bool (*Enabled)() = nullptr;
    // The office export of the blank, when the print program is not used.
    void (*OfficeExport)(TViewingMachine& viewer, int kind) = nullptr;
};
extern TPrintProgramHooks PrintProgramHooks;
// Word (0) or Excel (1) through LVPRINT.EXE of the program folder: the
// blank's own LVPRINT.TXT of the current folder, or one written now.
// False when the print program was not started.
bool WritePrintScript(TViewingMachine& viewer, int kind);
