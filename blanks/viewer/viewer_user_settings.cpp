// The user's own settings of a filled blank (BLANKS\<name>.CONF): the
// print settings over the header's when the blank allows its own, and the
// main font in place of the header's.
#include "blanks/settings/blank_user_settings.h"
#include "blanks/viewer/viewing_machine.h"
#include "reports/page_setup.h"
#include "ui/log_font.h"

void TViewingMachine::LoadUserPrintSettings()
{
    if (!BlankOption(Blank.Header, kBlankOptCustomPrintIni))
        return;
    TPageSetup setup = PageSetupFromBytes(Blank.Header.PageSetup);
    if (LoadBlankPrintSettings(FileName, setup))
        Blank.Header.PageSetup = PageSetupToBytes(setup);
}

void TViewingMachine::SaveUserPrintSettings()
{
    if (BlankOption(Blank.Header, kBlankOptCustomPrintIni))
        SaveBlankPrintSettings(FileName, PageSetupFromBytes(Blank.Header.PageSetup));
}

bool TViewingMachine::LoadUserFont()
{
    LOGFONTA font{};
    if (!LoadBlankMainFont(FileName, font))
        return false;
    TLogFont16 record;
    LogFontToLogFont16(font, record);
    Blank.Header.Font = LogFont16ToBytes(record);
    UseLogFont(font);
    return true;
}
