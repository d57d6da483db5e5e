// The per-user settings file of a blank.
#include "blanks/settings/blank_user_settings.h"

#include <algorithm>
#include <cstdlib>

#include "core/app_ini.h"
#include "core/file_utils.h"
#include "core/path_names.h"
#include "core/std_fonts.h"

namespace {

const ShortStr kSettingsFontsSection("Fonts"), kMainFontKey("MainFont"), kPrintSection("PrintSettings");

// The page setup dialog's ranges.
constexpr int kMostMargin = 150, kMostScale = 999;
// Fonts a blank can be shown in: a larger height or a weight out of the
// Windows range is a damaged entry.
constexpr LONG kMostFontHeight = 500;

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The folder BLANKS is made when missing (one level only).
void MakeSettingsFolder(const std::string& file)
{
    const std::size_t slash = file.find_last_of('\\');
    if (slash != std::string::npos && !FileExists(file.substr(0, slash)))
        MakeFolder(ShortStr(file.substr(0, slash)));
}

}  // namespace

std::string BlankSettingsFile(const std::string& blankFile)
{
    const std::size_t slash = blankFile.find_last_of("\\/:");
    std::string name = slash == std::string::npos ? blankFile : blankFile.substr(slash + 1);
    if (const std::size_t dot = name.find_last_of('.'); dot != std::string::npos)
        name.resize(dot);
    ShortStr full;
    ExpandPath(ShortStr("BLANKS\\" + name + ".CONF"), full);
    return full.Str();
}

bool LoadBlankMainFont(const std::string& blankFile, LOGFONTA& font)
{
    const std::string file = BlankSettingsFile(blankFile);
    if (!FileExists(file))
        return false;
    const ShortStr text = IniReadString(ShortStr(file), kSettingsFontsSection, kMainFontKey, ShortStr());
    LOGFONTA read = font;
    if (!FontRecFromText(text.View(), read))
        return false;
    if (std::labs(read.lfHeight) > kMostFontHeight || std::labs(read.lfWidth) > kMostFontHeight ||
        read.lfWeight < 0 || read.lfWeight > 1000 || read.lfFaceName[0] == '\0')
        return false;
    font = read;
    return true;
}

void SaveBlankMainFont(const std::string& blankFile, const LOGFONTA& font)
{
    const std::string file = BlankSettingsFile(blankFile);
    MakeSettingsFolder(file);
    IniWriteString(ShortStr(file), kSettingsFontsSection, kMainFontKey, FontRecToText(font));
}

void ClearBlankMainFont(const std::string& blankFile)
{
    const std::string file = BlankSettingsFile(blankFile);
    if (FileExists(file))
        IniDeleteKey(ShortStr(file), kSettingsFontsSection, kMainFontKey);
}

bool LoadBlankPrintSettings(const std::string& blankFile, TPageSetup& setup)
{
    const std::string file = BlankSettingsFile(blankFile);
    if (!FileExists(file) || !IniSectionExists(ShortStr(file), kPrintSection))
        return false;
    TPageSetup read;
    PageSetupLoad(ShortStr(file), kPrintSection, read, true, setup);
    // Values written as negative or huge numbers come back wrapped: bring
    // them into the dialog's ranges.
    for (uint16_t* margin : {&read.Left, &read.Top, &read.Right, &read.Bottom})
        *margin = *margin > 0x7FFF ? 0 : static_cast<uint16_t>(std::min<int>(*margin, kMostMargin));
    if (read.Scale == 0 || read.Scale > kMostScale)
        read.Scale = 100;
    // Only the landscape and page number flags are kept in the file.
    read.Flags = (read.Flags & (psLandscape | psShowPages)) | (setup.Flags & ~(psLandscape | psShowPages));
    setup = read;
    return true;
}

void SaveBlankPrintSettings(const std::string& blankFile, const TPageSetup& setup)
{
    const std::string file = BlankSettingsFile(blankFile);
    MakeSettingsFolder(file);
    PageSetupSave(ShortStr(file), kPrintSection, setup, true);
}

void ClearBlankPrintSettings(const std::string& blankFile)
{
    const std::string file = BlankSettingsFile(blankFile);
    if (FileExists(file))
        IniEraseSection(ShortStr(file), kPrintSection);
}
