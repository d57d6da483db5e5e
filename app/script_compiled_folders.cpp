#include "app/data_folders.h"
#include "app/script_system_services.h"
#include "script/compiler/compiler_config.h"
#include "script/runtime/compiled_program.h"

void BindCompiledProgramFolders()
{
    // The compiler configuration is read at start-up before the services
    // are bound; of its folder flags only those of the compiled-program
    // folder count here.
    CompiledFolderSetting.Folder = ShortStr(CompilerConfig.ProgramFolder);
    CompiledFolderSetting.Flags = CompilerConfig.FolderFlags & (ProgramFolderUnderData | ProgramFolderUnderCommon);
    CompiledFolderSetting.CommonFolder = [](ShortStr& out) { out = Folders.CommonFolder; };
}
