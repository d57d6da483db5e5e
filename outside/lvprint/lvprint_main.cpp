// LVPRINT.EXE script "application": reads the print script and writes its
// pages as text into the file of the script's name with the extension
// PRN. A script it cannot read leaves the reason (line and text) in the
// file with the extension ERR instead. Exit codes: 0 printed, 1 wrong
// command line, 2 script not readable, 3 script refused, 4 printout not
// written.
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "outside/lvprint/print_script.h"
#include "outside/lvprint/text_pages.h"

namespace {

std::string WithExtension(const std::string& path, const char* extension)
{
    const std::size_t slash = path.find_last_of("\\/:");
    const std::size_t dot = path.find_last_of('.');
    const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot) : path;
    return stem + "." + extension;
}

std::string Cp1251FromUtf8(const std::string& text)
{
    const int wide = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring w(std::size_t(wide), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), w.data(), wide);
    const int narrow = WideCharToMultiByte(1251, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(narrow), '\0');
    WideCharToMultiByte(1251, 0, w.data(), wide, out.data(), narrow, nullptr, nullptr);
    return out;
}

// The whole file, written beside and swapped in.
bool WriteWhole(const std::string& path, const std::string& text)
{
    const std::string part = path + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        if (!out || !out.write(text.data(), std::streamsize(text.size())))
            return false;
    }
    if (!MoveFileExA(part.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileA(part.c_str());
        return false;
    }
    return true;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    const int argc = __argc;
    char** const argv = __argv;
    if (argc != 3 || argv[1][0] == '\0')
        return 1;
    const std::string scriptFile = argv[1], application = argv[2];
    std::ifstream in(scriptFile, std::ios::binary);
    if (!in)
        return 2;
    std::string text;
    char chunk[65536];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        text.append(chunk, std::size_t(in.gcount()));
        if (text.size() > kMostScriptBytes)
            break;
    }
    TPrintScript script;
    TPrintScriptError error;
    DeleteFileA(WithExtension(scriptFile, "ERR").c_str());
    if (!ReadPrintScript(text, script, error)) {
        std::string reason = error.Line > 0 ? "\xF1\xF2\xF0\xEE\xEA\xE0 " + std::to_string(error.Line) + ": " : "";
        reason += Cp1251FromUtf8(error.Reason) + "\r\n";  // "строка N: "
        WriteWhole(WithExtension(scriptFile, "ERR"), reason);
        return 3;
    }
    return WriteWhole(WithExtension(scriptFile, "PRN"), PrintoutText(script, application)) ? 0 : 4;
}
