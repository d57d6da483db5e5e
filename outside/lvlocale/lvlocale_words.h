// lvlocale: numbers and sums of money in Russian words, for the script
// built-ins that write amounts on documents. Each entry writes a
// nul-terminated code page 1251 text into a caller's buffer of 256 bytes
// (at most 255 characters) and answers its length. Bound by name like the
// other entries (see core/res_text.h, LocaleEntry).
#pragma once

#include <windows.h>

extern "C" {

// The number in words: "сто двадцать три"; a fraction is rounded to
// hundredths and read as "... целых ... сотых"; "минус" before a negative
// number.
typedef int(WINAPI* DoubleToTextProc)(double value, char* buffer);
// A sum of money, rounded to kopecks, wholly in words with a capital first
// letter: "Сто двадцать три рубля сорок пять копеек".
typedef int(WINAPI* CurrencyToTextProc)(double value, char* buffer);
// The same with the kopecks in figures: "Сто двадцать три рубля 45 копеек".
typedef int(WINAPI* CurrencyDecToTextProc)(double value, char* buffer);

#ifndef LVLOCALE_BUILDING
#define LVLOCALE_WORDS_API __declspec(dllimport)
#else
#define LVLOCALE_WORDS_API
#endif

LVLOCALE_WORDS_API int WINAPI DOUBLETOTEXT(double value, char* buffer);
LVLOCALE_WORDS_API int WINAPI CURRENCYTOTEXT(double value, char* buffer);
LVLOCALE_WORDS_API int WINAPI CURRENCYDECTOTEXT(double value, char* buffer);

}  // extern "C"
