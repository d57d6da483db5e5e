// Where the program's data lives: the folder settings of every kind of data
// file, their resolution to absolute folders by their base (the database
// folder, the common folder of the installation, or the current folder),
// and "deploy.ini" in the start folder with the common folder and the
// user-interface folders.
//
// "deploy.ini":
//   [Folders]  Common, UIConfig, UIImages, BlankImages   folders
//   [Relative] UIConfig, UIImages, BlankImages           "Common" or "Current"
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/short_str.h"

// Mode bits of the user-interface folders: relative to the common folder.
inline constexpr uint8_t kDeployUiConfig = 0x01;
inline constexpr uint8_t kDeployUiImages = 0x02;
inline constexpr uint8_t kDeployBlankImages = 0x04;

struct TFolderSettings {
  ShortStr StartFolder;
  ShortStr CommonFolder;  // empty: no common folder
  ShortStr UiConfig, UiImages, BlankImages;
  uint8_t DeployModes = 0;
  ShortStr DbfFolder{"DATA"};
  ShortStr BlankFolders{"BLANKS"};   // ";" list
  ShortStr ArchiveFolders{"ARHIV"};  // ";" list
  ShortStr LibraryFolder{"PROJECT"};
  ShortStr FilterFolder{"FILTERS"};
  ShortStr TypicalOpsFolder{"TOP"};
  // The "CFG:" value with the extension CFG, empty without the switch.
  ShortStr ConfigSwitch;
  // The resolved entries of the two lists.
  std::vector<std::string> BlankPaths;
  std::vector<std::string> ArchivePaths;
};

extern TFolderSettings Folders;

// Records the current folder as the start folder and reads "deploy.ini".
void InitStartFolder();
void ReadDeployIni();
// Every folder and option default, and the program-wide objects the
// configuration file fills; false when an object cannot be made.
bool InitDataFolderDefaults();

void GetDatabasePath(ShortStr& out);
void GetDbfPath(ShortStr& out);
void GetLibraryPath(ShortStr& out);
void GetFilterPath(ShortStr& out);
void GetTypicalOpsPath(ShortStr& out);

void GetBlankFolders(ShortStr& out);
void SetBlankFolders(const ShortStr& text);
void GetArchiveFolders(ShortStr& out);
void SetArchiveFolders(const ShortStr& text);
int BlankPathCount();
bool GetBlankPath(int index, ShortStr& out);
int ArchivePathCount();
bool GetArchivePath(int index, ShortStr& out);
void ApplyFolderLists();

void ResolveDeployFolder(const ShortStr& value, uint8_t modeBit, ShortStr& out);
void GetUiConfigFolder(ShortStr& out);
void GetUiImagesFolder(ShortStr& out);
void GetBlankImagesFolder(ShortStr& out);
void ResolveInFolder(const ShortStr& base, const ShortStr& name, ShortStr& out);
// The first "NONAMEn" (n from 0 to 99) with no file of that name and any
// extension in the folder, with the extension added when one is given;
// "NONAME0" when all are taken.
ShortStr FirstFreeNoName(const ShortStr& folder, std::string_view extension);
void UiConfigFilePath(const ShortStr& name, ShortStr& out);
void UiImageFilePath(const ShortStr& name, ShortStr& out);
void BlankImageFilePath(const ShortStr& name, ShortStr& out);

// Creates the missing folders under the database or the common folder.
void EnsureDataFolders(const ShortStr& databaseFolder);
// Tells the windows that depend on folders under the database folder.
void NotifyFoldersChanged();
