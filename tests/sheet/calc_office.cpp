// The shared office suite of the Calc export tests and the reader of the
// files they store.
#include "tests/sheet/calc_office.h"

#include <objbase.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "tests/office/office_process.h"
#include "tests/unix_shell.h"

namespace calctest {
namespace {

// Gives the tests one LibreOffice connection and the means to look at documents and files from
// outside the code under test. Whatever touches the suite goes through Office(), which checks the
// connection on each call and makes it again if needed. Open documents are found by the name of a
// sheet in them, so tests need distinctive sheet names. Stored files take another path: a Python
// script run through the Unix shell writes key and value lines to a side file, which ReadFacts
// turns into a map.
std::string Ansi(const std::wstring& text) {
  int size = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, out.data(), size, nullptr, nullptr);
  // The length of -1 makes the size count the closing zero, which is dropped here: "abc" gives
  // size 4 and a string of 3.
  out.resize(out.empty() ? 0 : out.size() - 1);
  return out;
}

std::vector<otk::SpreadsheetDocument> DocumentsWithSheet(const std::wstring& sheetName) {
  std::vector<otk::SpreadsheetDocument> found;
  otk::Desktop desktop;
  desktop.Create(Office());
  otk::EnumerationAccess components(otk::detail::CallObject(desktop, L"getComponents").get(), Office());
  otk::Enumeration items = components.createEnumeration();
  while (items.hasMoreElements()) {
    otk::SpreadsheetDocument document(items.nextElement().get(), Office());
    // The try stands inside the loop so that one component without sheets does not end the search
    // among the rest.
    try {
      if (document.getSheets().hasByName(sheetName)) found.push_back(document);
    } catch (...) {
      // not a spreadsheet
    }
  }
  return found;
}

}  // namespace

otk::ServiceManager& Office() {
  // The initialiser runs once, and CoInitialize covers just the thread that came first; another
  // thread has to initialise COM itself.
  static otk::ServiceManager* shared = [] {
    CoInitialize(nullptr);
    return new otk::ServiceManager();  // kept to the end of the program
  }();
  // A test may have ended LibreOffice: a connection that no longer answers
  // is made anew (the helper starts another LibreOffice for it).
  try {
    // The created object is thrown away: the call is a round trip that throws when the other end
    // is gone.
    if (shared->IsValid()) shared->ServiceCreateInstance(L"com.sun.star.frame.Desktop");
  } catch (...) {
    shared->Reset();
  }
  if (!shared->IsValid()) shared->Create();
  return *shared;
}

int OpenDocumentsWithSheet(const std::wstring& sheetName) {
  return static_cast<int>(DocumentsWithSheet(sheetName).size());
}

void CloseDocumentsWithSheet(const std::wstring& sheetName) {
  // The list is complete before the first close, so closing does not disturb a running
  // enumeration.
  for (const otk::SpreadsheetDocument& document : DocumentsWithSheet(sheetName)) document.close();
}

otk::SpreadsheetDocument DocumentWithSheet(const std::wstring& sheetName) {
  std::vector<otk::SpreadsheetDocument> found = DocumentsWithSheet(sheetName);
  return found.empty() ? otk::SpreadsheetDocument() : found.front();
}

namespace {

otk::SpreadsheetDocument LoadHidden(const std::wstring& url) {
  otk::Desktop desktop;
  desktop.Create(Office());
  otk::PropertyValues arguments;
  arguments.emplace_back(L"Hidden", otk::VBool(true));
  return otk::SpreadsheetDocument(desktop.loadComponentFromURL(url, L"_blank", 0, arguments));
}

}  // namespace

otk::SpreadsheetDocument OpenStored(const std::wstring& path) {
  return LoadHidden(otk::PathToFileURL(path));
}

otk::SpreadsheetDocument NewDocument() { return LoadHidden(L"private:factory/scalc"); }

std::wstring TempPath(const std::wstring& name) {
  wchar_t folder[MAX_PATH];
  // The returned folder ends in a backslash, so the name is appended directly.
  GetTempPathW(MAX_PATH, folder);
  return std::wstring(folder) + name;
}

std::string FileBytes(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::wstring& path, const std::string& bytes) {
  std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool RunScript(const char* script, const std::vector<std::wstring>& paths, const std::string& extra) {
  std::string command = std::string("/usr/bin/python3 '") + script + "'";
  for (const std::wstring& path : paths) command += " '" + unix_shell::UnixPath(Ansi(path)) + "'";
  // Unlike the quoted paths, extra is added bare and may hold several arguments.
  if (!extra.empty()) command += " " + extra;
  return unix_shell::RunUnixShell(command);
}

Facts ReadFacts(const char* reader, const std::wstring& path, const std::string& extra) {
  const std::wstring outPath = path + L".facts";
  // A side file left by an earlier run must not be taken for this run's answer.
  DeleteFileW(outPath.c_str());
  Facts facts;
  if (!RunScript(reader, {path, outPath}, extra)) return facts;
  std::ifstream in(outPath.c_str(), std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    // Only the first tab splits, so a value may hold further tabs; a repeated key keeps its last
    // value.
    size_t tab = line.find('\t');
    if (tab != std::string::npos) facts[line.substr(0, tab)] = line.substr(tab + 1);
  }
  DeleteFileW(outPath.c_str());
  return facts;
}

Facts ReadStoredFile(const std::wstring& path, int sheet) {
  return ReadFacts(LV_CALC_READER, path, std::to_string(sheet));
}

std::string Fact(const Facts& facts, const std::string& key) {
  auto found = facts.find(key);
  return found == facts.end() ? "-" : found->second;
}

std::wstring ClipboardText() {
  std::wstring text;
  if (!OpenClipboard(nullptr)) return L"(not opened)";
  // No text on the clipboard gives an empty string, which differs from the marker for a clipboard
  // that did not open.
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
      text = chars;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

void SetClipboardText(const std::wstring& text) {
  // A failed assertion leaves only this function; the calling test runs on.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  memcpy(GlobalLock(memory), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  GlobalUnlock(memory);
  // After a successful call the system owns the memory, so it is not freed here.
  SetClipboardData(CF_UNICODETEXT, memory);
  CloseClipboard();
}

std::string Utf8(const std::wstring& text) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), size, nullptr, nullptr);
  out.resize(out.empty() ? 0 : out.size() - 1);
  return out;
}

}  // namespace calctest
