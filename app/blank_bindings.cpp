// The blank model's lookups served by the shell.
#include "app/blank_bindings.h"

#include "app/data_folders.h"
#include "app/env_plugin.h"
#include "app/shell_options.h"
#include "blanks/model/blank_neighbours.h"
#include "blanks/model/format_versions.h"
#include "reports/page_setup.h"
#include "script/compiler/compiler_config.h"

namespace {

std::string FirstOf(bool (*entry)(int, ShortStr&))
{
    ShortStr folder;
    return entry(0, folder) ? folder.Str() : std::string();
}

}  // namespace

void BindBlankNeighbours()
{
    BlankNeighbours.CompileOptions = [] {
        const TCompilerSettings& settings = CompilerConfig.Settings;
        return TCompileOptionWords{{settings.CodeOptions, settings.CodeBufferCapacity, settings.ParameterBlockSize}};
    };
    BlankNeighbours.DefaultPageSetup = [] { return TPageSetupRecord(PageSetupToBytes(ProgramPageSetup)); };
    BlankNeighbours.FirstBlankFolder = [] { return FirstOf(GetBlankPath); };
    BlankNeighbours.FirstArchiveFolder = [] { return FirstOf(GetArchivePath); };
    BlankNeighbours.FixedPitchFontsOnly = [] {
        return (ShellSettings.ProgramOptions.OptionFlags & kOptionFixedPitchFonts) != 0;
    };
    BlockNameSource = [](int block) { return PluginGetBlockName(block); };
}
