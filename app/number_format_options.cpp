/*
 * Hands the stored number and journal display options to the globals that the display code reads.
 * They are copies, so a changed option shows only after the next call.
 */
#include "app/number_format_options.h"

#include "accounting/journal_cells.h"
#include "accounting/money.h"
#include "app/shell_options.h"
#include "ui/input_fields.h"

void ApplyNumberFormatOptions()
{
    const TNumberFormatOptions& options = ShellSettings.NumberFormatOptions;
    // The low byte alone is kept, so 0x0104 arrives as 0x04.
    NumberSettings.Flags = static_cast<std::uint8_t>(options.Flags & 0xFF);
    NumberSettings.AmountDigits = options.Word2;
    NumberSettings.QuantityDecimals = options.Word6;
    NumberFormatFlags = static_cast<std::uint8_t>(options.Flags & 0xFF);
    // The journal's display word comes along: its cells follow it too.
    JournalDisplayOptions = ShellSettings.PeriodOptions.Word0;
    JournalPaneRows = ShellSettings.PeriodOptions.Byte2;
    JournalFrozenColumnMode = ShellSettings.PeriodOptions.Byte9;
}
