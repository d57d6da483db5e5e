/*
 * Finds the help file that belongs to a blank and opens it at a context, a topic or its contents
 * page. The path is settled first, then the file's extension picks the viewer: the HTML help
 * control for .CHM, WinHelp for everything else. A missing file, or a control that cannot be
 * loaded, ends in false.
 */
#include "app/blank_help.h"

#include <windows.h>

#include <cstring>
#include <filesystem>

#include "ui/application_base.h"

namespace {

constexpr UINT kHtmlHelpContext = 0x000F;  // HH_HELP_CONTEXT
constexpr UINT kHtmlHelpContents = 0x0000;  // HH_DISPLAY_TOPIC

bool EndsWithNoCase(const std::string& text, const char* tail)
{
    const std::size_t n = std::strlen(tail);
    return text.size() >= n && _stricmp(text.c_str() + text.size() - n, tail) == 0;
}

bool ShowHtmlHelp(const std::string& file, DWORD_PTR context)
{
    using HtmlHelpFunction = HWND(WINAPI*)(HWND, LPCSTR, UINT, DWORD_PTR);
    // Loaded at the first call and kept for the rest of the run; a failed load is remembered as
    // well, so later calls return false without trying again.
    static HMODULE control = LoadLibraryA("hhctrl.ocx");
    const auto htmlHelp =
        control ? reinterpret_cast<HtmlHelpFunction>(reinterpret_cast<void*>(GetProcAddress(control, "HtmlHelpA")))
                : nullptr;
    if (!htmlHelp)
        return false;
    return htmlHelp(MainWindowHandle(), file.c_str(), context ? kHtmlHelpContext : kHtmlHelpContents, context) !=
           nullptr;
}

}  // namespace

std::string BlankHelpFilePath(const std::string& blankFile, const std::string& helpFile)
{
    namespace fs = std::filesystem;
    const fs::path help(helpFile);
    std::error_code error;
    // A relative name is tested against the current folder first, so a file there wins over one
    // beside the blank.
    if (help.is_absolute() || fs::exists(help, error))
        return helpFile;
    return (fs::path(blankFile).parent_path() / help).string();
}

bool ShowBlankHelpFile(const std::string& blankFile, const std::string& helpFile, std::uint16_t topic, int context)
{
    const std::string file = BlankHelpFilePath(blankFile, helpFile);
    std::error_code error;
    // The empty name needs its own test: joined to the blank's folder it would give that folder,
    // which exists.
    if (helpFile.empty() || !std::filesystem::exists(file, error))
        return false;
    // When context and topic are both 0, at is 0 and both viewers open the contents.
    const DWORD_PTR at = context != 0 ? static_cast<DWORD_PTR>(context) : topic;
    if (EndsWithNoCase(file, ".CHM"))
        return ShowHtmlHelp(file, at);
    return WinHelpA(MainWindowHandle(), file.c_str(), at ? HELP_CONTEXT : HELP_CONTENTS, at) != FALSE;
}
