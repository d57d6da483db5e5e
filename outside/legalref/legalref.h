// Our stand-in of the legal reference system: GLINK32.DLL (StartGarant,
// CallGarant, PresentReference) and the reference program LEGALREF.EXE
// over a small base of text documents, LEGALREF\*.txt beside them (code
// page 1251; the first line is the document's title).
//
// A text finds the first document, by file name, whose name without
// extension equals it or whose title contains it (case ignored).
// StartGarant starts the program (or attaches to its running window);
// CallGarant then has it show the document found. CallGarant's results:
//   0 shown, -1 the base is missing or empty, -2 nothing found, -3 the text
//   is empty or longer than 255 characters, -5 the program's window cannot
//   be reached, -6 called without StartGarant first. (-4 is not used.)
// LEGALREF.EXE without arguments shows the base's titles; with "{text}"
// it looks the text up itself; WM_COPYDATA (kShowDocument) with a
// document's path shows that document when it is one of the base (any
// other path another process sends is refused). The library talks only to
// a viewer window of the LEGALREF.EXE beside it.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

extern "C" {
int WINAPI StartGarant(int mode);
int WINAPI CallGarant(const char* text);
int WINAPI PresentReference(const char* text);
}

inline constexpr char kViewerClass[] = "LegalRefViewer";
inline constexpr char kViewerProgram[] = "LEGALREF.EXE";
inline constexpr ULONG_PTR kShowDocument = 0x4C52;
inline constexpr size_t kMaxLookupText = 255;

// The base folder beside the module file (`module` nil: the program).
std::string LegalBaseFolder(HMODULE module);
// 0 with the document's path, else -1, -2 or -3 as above.
int FindLegalDocument(const std::string& base, std::string_view text, std::string& path);
// Whether the path names a document of the base: a .txt file directly in
// the folder (no other folder, share, device or stream).
bool IsLegalDocument(const std::string& base, const std::string& path);
// The document's title: its first line.
std::string LegalDocumentTitle(const std::string& path);
