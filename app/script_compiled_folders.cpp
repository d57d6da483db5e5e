#include "app/data_folders.h"
#include "app/script_system_services.h"
#include "script/runtime/compiled_program.h"

void BindCompiledProgramFolders()
{
    CompiledFolderSetting.CommonFolder = [](ShortStr& out) { out = Folders.CommonFolder; };
}
