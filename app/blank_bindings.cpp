// The blank model's lookups served by the shell.
#include "app/blank_bindings.h"
#include "app/window_menu_sets.h"

#include "app/blank_file_lookup.h"
#include "app/data_folders.h"
#include "app/env_plugin.h"
#include "app/env_plugin_files.h"
#include "app/recent_lists.h"
#include "app/shell_options.h"
#include "blanks/dialogs/image_dialog.h"
#include "blanks/elements/image_element.h"
#include "blanks/list/blank_list_hooks.h"
#include "core/std_fonts.h"
#include "ui/log_font.h"
#include "blanks/model/blank_neighbours.h"
#include "blanks/model/format_versions.h"
#include "reports/page_setup.h"
#include "script/compiler/compiler_config.h"

namespace {

// Asks for entry 0 alone and turns a refused lookup into an empty string, so with no folder at
// that place the caller gets "" instead of a failure flag.
std::string FirstEntryOf(bool (*entry)(int, ShortStr&))
{
    ShortStr folder;
    return entry(0, folder) ? folder.Str() : std::string();
}

}  // namespace

// Puts a function into each hook that the blank model, the blank list and the picture code call
// back. The lambdas capture nothing and read the global settings when they are called, not here,
// so an option changed later shows up without binding again. A second call only installs the same
// answers once more.
void BindBlankNeighbours()
{
    BlankNeighbours.CompileOptions = [] {
        const TCompilerSettings& settings = CompilerConfig.Settings;
        // The three values are copied out, so the returned record does not follow later changes to
        // the settings.
        return TCompileOptionWords{{settings.CodeOptions, settings.CodeBufferCapacity, settings.ParameterBlockSize}};
    };
    BlankNeighbours.DefaultPageSetup = [] { return TPageSetupRecord(PageSetupToBytes(ProgramPageSetup)); };
    // New blanks take the program's documents font.
    BlankNeighbours.DocumentFont = [] {
        // The font goes through the TLogFont16 form because the blank font record is built from
        // the bytes of that form, not from a LOGFONT.
        TLogFont16 font;
        LogFontToLogFont16(StdFontRecs[sfDocs], font);
        return TBlankFontRecord(LogFont16ToBytes(font));
    };
    BlankNeighbours.FirstBlankFolder = [] { return FirstEntryOf(GetBlankPath); };
    BlankNeighbours.FirstArchiveFolder = [] { return FirstEntryOf(GetArchivePath); };
    BlankNeighbours.FixedPitchFontsOnly = [] {
        return (ShellSettings.ProgramOptions.OptionFlags & kOptionFixedPitchFonts) != 0;
    };
    BlockNameSource = [](int block) { return PluginGetBlockName(block); };
    // Pictures with relative names lie in the deployment's BlankImages folder.
    BlankImagesFolderSource = [] {
        ShortStr folder;
        GetBlankImagesFolder(folder);
        return folder;
    };
    // A chosen picture inside that folder is named relative to it, as the plug-in says.
    PictureRelativePath = [](const std::string& folder, const std::string& path, std::string& relative) {
        ShortStr answer;
        // On a refusal relative keeps whatever the caller had in it; only a true answer writes it.
        if (!PluginGetRelPath(ShortStr(folder), ShortStr(path), answer)) return false;
        relative = answer.Str();
        return true;
    };
    BlankListHooks.FolderCount = BlankPathCount;
    BlankListHooks.FolderAt = [](int index) {
        ShortStr folder;
        // An index GetBlankPath refuses gives an empty string, so callers should treat "" as no
        // folder.
        return GetBlankPath(index, folder) ? folder.Str() : std::string();
    };
    BlankListHooks.CheckFolders = CheckBlankFolders;
    BlankListHooks.FindBlankFile = [](const std::string& name, bool mustExist) {
        ShortStr path;
        // The bool parameter passes straight through: with mustExist a miss comes back as an empty
        // string, without it as the path where the file would lie.
        FindBlankFile(ShortStr(name), mustExist, path);
        return path.Str();
    };
    BlankListHooks.FindArchiveFile = [](const std::string& name, bool mustExist) {
        ShortStr path;
        FindArchiveFile(ShortStr(name), mustExist, path);
        return path.Str();
    };
    BlankListHooks.AddRecentBlank = [](const std::string& title, const std::string& path) {
        AddRecentBlank(title, path);
    };
    // Bit 2 of the interface options' byte shows the sections as a tree,
    // bit 3 the blanks' second title variant.
    BlankListHooks.SectionsAsTree = [] { return (ShellSettings.ProgramOptions.InterfaceFlags & 0x04) != 0; };
    BlankListHooks.CreateChooserMenuSet = [](HWND owner) -> std::unique_ptr<TViewCommandSet> {
      // The caller owns the returned menu set.
      return CreateWindowMenuSet(kSetBlankChooser, owner);
    };
    // The two interface bits are independent: a flag byte of 0x0C gives both the tree and variant
    // 2, while 0x04 gives the tree and variant 1.
    BlankNeighbours.TitleVariant = [] { return (ShellSettings.ProgramOptions.InterfaceFlags & 0x08) ? 2 : 1; };
}
