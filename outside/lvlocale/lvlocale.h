// lvlocale: the locale and resource module. Its string table holds most
// user-interface texts of the program (UTF-16, Russian); its entries give the
// code page of those texts, the date picture and separator, long date texts
// and the about box. All entries are stdcall and exported undecorated.
//
// The program binds the entries by name through the handle of the loaded
// module (see core/res_text.h, LocaleEntry), so the types below are the one
// statement of their signatures; a program that links the import library may
// call the declared functions directly.
#pragma once

#include <windows.h>

extern "C" {

// The code page in which the program takes the texts of the string table
// (1251).
typedef int(WINAPI* GetResCodePageProc)(void);

// Fills buffer (size bytes, nul included) with the date picture, at most 31
// characters of runs of d, m and y, e.g. "dd.mm.yyyy"; the picture's length,
// or 0 when buffer is nullptr or size is below 2 (nothing written then).
typedef int(WINAPI* GetDatePictureProc)(char* buffer, int size);

// The date separator character, e.g. '.'.
typedef char(WINAPI* GetDateSeparatorProc)(void);

// Fills buffer (size bytes, nul included, code page 1251) with the long form
// of a date: "5 марта 2024 г."; flag 1 writes the day with two digits
// ("05 марта 2024 г."). The text's length; 0 and an empty text for a date
// that is not valid (month outside 1-12, day outside 1-31) or a buffer too
// small for the whole text.
typedef int(WINAPI* DateToTextProc)(int day, int month, int year, int flag, char* buffer, int size);

// Shows the module's modal about box owned by parent.
typedef void(WINAPI* AboutMsgProc)(HWND parent);

#ifndef LVLOCALE_BUILDING
#define LVLOCALE_API __declspec(dllimport)
#else
#define LVLOCALE_API
#endif

LVLOCALE_API int WINAPI GETRESCODEPAGE(void);
LVLOCALE_API int WINAPI GETDATEPICTURE(char* buffer, int size);
LVLOCALE_API char WINAPI GETDATESEPARATOR(void);
LVLOCALE_API int WINAPI DATETOTEXT(int day, int month, int year, int flag, char* buffer, int size);
LVLOCALE_API void WINAPI ABOUTMSG(HWND parent);

}  // extern "C"

// The module's file name, by which the program finds it.
#define LVLOCALE_FILE_NAME "lvlocale.dll"
