// The ten standard fonts of the program (dialogs, status bar, hints, tables,
// documents, charts), their defaults, their stored form in section [Fonts]
// of the main INI file, and the conversions between point sizes and font
// heights that take the screen resolution into account.
//
// Records hold heights for 96 dots per inch; a font handle is always made
// from a copy scaled to the screen, so the stored record never drifts.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string_view>

#include "core/short_str.h"

enum StdFontIndex : int {
    sfDialogs = 0,
    sfStatus = 1,
    sfHints = 2,
    sfTables = 3,
    sfDocs = 4,
    sfChartHdr = 5,
    sfChartXY = 6,
    sfChartLeg = 7,
    sfTableTitle = 8,
    sfTableColon = 9,
};
constexpr int kStdFontCount = 10;
// LOGFONT face names hold at most 31 characters.
constexpr int kFaceNameLimit = LF_FACESIZE - 1;

// The records and the handles made from them (nil when not created).
extern LOGFONTA StdFontRecs[kStdFontCount];
extern HFONT StdFonts[kStdFontCount];
// INI keys of the records, by index ("Dialogs", "Status", ...).
extern const char* const StdFontKeys[kStdFontCount];
constexpr const char* kFontsSection = "Fonts";

// Clears handles and records, sets the defaults, loads the stored records
// and creates fonts 3, 1 and 0.
void InitStdFontRecs();
// The default record of one index.
LOGFONTA DefaultStdFontRec(int index);
void LoadStdFonts();
void SaveStdFonts();
// One record in section [Fonts] of the main INI file; a missing key or one
// that does not parse leaves the record unchanged (false).
bool LoadFontRec(const ShortStr& key, LOGFONTA& record);
void SaveFontRec(const ShortStr& key, const LOGFONTA& record);
// "face,height,width,escapement,orientation,weight,italic,underline,
// strikeout,charset,outprecision,clipprecision,quality,pitchandfamily".
ShortStr FontRecToText(const LOGFONTA& record);
// False for an empty text or one that does not match; the face name is cut
// to 31 characters. The record is only changed on success.
bool FontRecFromText(std::string_view text, LOGFONTA& record);
// Deletes the old handle and makes the font from a screen-scaled copy.
void CreateStdFont(int index);
void CreateMainFonts();
void DeleteStdFonts();
// The handle of a standard font; made on first use when InitStdFontRecs has
// not run (tests, tools), from the record or its default.
HFONT StdFont(int index);
// The Windows font dialog for a standard font; on OK the font is made
// again, the main window told (45004, 45005, 45007, 45009) and all records
// saved. True on OK.
bool ChooseStdFont(int index, bool fixedPitchOnly);
// The Windows font dialog over a screen-scaled copy of the record; on OK the
// record takes the choice with its height for 96 dots per inch.
bool ChooseFontDialog(HWND owner, DWORD flags, LOGFONTA& record);

// ---- sizes and resolution ---------------------------------------------------

int PointTenthsToHeight(int dpi, int tenths);
int PointTenthsToScreenHeight(int tenths);
int HeightToPointTenths(int height);
double HeightToPoints(int height);
int HeightToPointsRounded(int height);
int GetScreenDpiX();
int GetScreenDpiY();
bool IsLargeFontScreen();
int ScaleForDpiY(int value);
void ScaleLogFontForDpi(LONG& height, LONG& width);
void ScaleFontRecForDpi(LOGFONTA& record);
// The metrics as they would be at 96 dots per inch.
void GetFontMetrics96(const LOGFONTA& record, TEXTMETRICA& metrics);
bool IsStdIconSize(SIZE size);
int NearestStdIconSize(int n);

// Test seam: a resolution to answer instead of the screen's (0: the screen).
void SetScreenDpiOverride(int dpiX, int dpiY);
