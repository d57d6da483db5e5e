// The DBF work folder of the script tables.
#include "app/dbf_folder.h"

#include "app/data_folders.h"
#include "app/edition_values.h"
#include "core/file_utils.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/builtins/script_table.h"

namespace {

// Gives the script tables the program's DBF folder and guillemet rule as callbacks, and on a
// change of the folder setting offers to create a missing folder.
constexpr std::uint16_t TextCreateMissingFolder = 22188;

}  // namespace

void BindScriptTableHost()
{
    ScriptTableHost.DbfFolder = [](ShortStr& folder) { GetDbfPath(folder); };
    ScriptTableHost.KeepGuillemets = ResourceTextMatchesMark;
}

void DbfFolderChanged()
{
    ShortStr folder;
    GetDbfPath(folder);
    if (!folder.Empty() && !FolderExists(folder) &&
        AskYesNo(nullptr, FormatShort1(LoadResString(TextCreateMissingFolder), folder).View()))
        MakeFolder(folder);
    // Runs even when the offer is declined or the setting is empty.
    ScriptDatabaseRefresh();
}
