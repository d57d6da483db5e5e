// Small services of the shell: the one-shot start file START.INF, the XML
// export program, the dealer file of the Help popup with its picture
// and web page dialogs, and the start-up tips the environment plug-in shows.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "core/short_str.h"

// START.INF of the program's folder: its last "NewBasePath = folder" line
// sets the database folder; the file is deleted once read.
void ReadStartInf();

// LVXMLRUN.EXE in the program's folder (XmlOutputProgramFolder instead when
// set, for tests); command 50022 starts it by its full name with
// "/A /T=AUTO".
extern std::string XmlOutputProgramFolder;
bool XmlOutputProgramExists();
void RunXmlOutputProgram();

// The information files (news.txt, version.txt and the dealer file): in the
// documentation folder when it is known, else in the current folder.
std::string InfoFilePath(const char* name);
bool InfoFileExists(const char* name);

// The dealer file: the first of dealer.chm, .htm, .doc, .bmp, .jpg, .htd,
// .msg, .txt that exists among the information files, with how it is
// opened.
enum class DealerKind { Text = 0, Message = 1, WebPage = 2, Picture = 3, HtmlHelp = 4, Document = 5 };
struct TDealerFile {
  std::string Path;
  DealerKind Kind;
};
std::optional<TDealerFile> FindDealerFile();
void OpenDealerFile();
// The picture (BMP or JPEG) in a window of its size over the parent;
// nothing when the file cannot be read or decoded.
void ShowPictureDialog(HWND parent, const std::string& file);
HBITMAP LoadPictureFile(const std::string& file);

// The plug-in shows a tip at start-up through these two callbacks over
// the tip states of the configuration: TipState 0 unknown, 1 due, 2 shown
// today, 3 not to be shown again; SetTipState 1 shown, 2 shown and not
// again, 3 forgotten.
void ShowStartupTip();
int WINAPI TipState(const char* name);
void WINAPI SetTipState(const char* name, int action);
