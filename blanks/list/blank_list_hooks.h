// What the blank lists take from the program: the blank folders, the
// lookup of blank and archive files by name, the recent blanks list and
// the edit chooser's menu set.
// Without them (tests that set none) there are no folders and names stand
// as they are.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

class TViewCommandSet;

struct TBlankListHooks {
    int (*FolderCount)() = nullptr;
    std::string (*FolderAt)(int index) = nullptr;
    // True when a blank folder is configured and every one exists; with
    // report each missing folder is shown.
    bool (*CheckFolders)(bool report) = nullptr;
    std::string (*FindBlankFile)(const std::string& name, bool mustExist) = nullptr;
    std::string (*FindArchiveFile)(const std::string& name, bool mustExist) = nullptr;
    void (*AddRecentBlank)(const std::string& title, const std::string& path) = nullptr;
    // The program option that shows blank sections as a tree of folders.
    bool (*SectionsAsTree)() = nullptr;
    // The menu set of the edit chooser (its commands and extension actions);
    // nil without a main menu.
    std::unique_ptr<TViewCommandSet> (*CreateChooserMenuSet)(HWND owner) = nullptr;
};
extern TBlankListHooks BlankListHooks;
