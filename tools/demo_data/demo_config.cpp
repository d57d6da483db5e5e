// lvdemoconfig <configuration file>: writes the demo folder's configuration
// through the program's own writer: the program's defaults with the demo's
// books (DATA\LV below the current folder) and the demo month, November 2026,
// as the working period. The first start of the demo then opens the books of
// that month without a notice that no configuration was found. It is not
// part of the program; `./lv run` calls it when it makes the demo folder.
#include <windows.h>

#include <cstdio>

#include "app/config_file.h"
#include "app/data_folders.h"
#include "app/shell_options.h"
#include "core/day_number.h"
#include "core/message_box.h"

namespace {

int WINAPI PrintBox(HWND, LPCSTR text, LPCSTR, UINT)
{
    std::fprintf(stderr, "lvdemoconfig: %s\n", text ? text : "");
    return IDOK;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: lvdemoconfig <configuration file>\n");
        return 2;
    }
    BoxFunction = &PrintBox;
    char folder[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, folder);
    Folders.StartFolder = ShortStr(folder);
    if (!InitDataFolderDefaults()) {
        std::fprintf(stderr, "lvdemoconfig: the defaults could not be made\n");
        return 1;
    }
    ShellSettings.JournalOptions.PeriodFirst = EncodeDayNumber(1, 11, 2026);
    ShellSettings.JournalOptions.PeriodAfter = EncodeDayNumber(1, 12, 2026);
    if (!SaveConfigFile(ShortStr(argv[1]))) {
        std::fprintf(stderr, "lvdemoconfig: writing %s failed\n", argv[1]);
        return 1;
    }
    std::fprintf(stderr, "lvdemoconfig: configuration written to %s\n", argv[1]);
    return 0;
}
