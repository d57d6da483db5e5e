// The shell's script programs: source and compiled-program paths, source
// lines for the compiler, compiling a source, running a compiled program
// and checking a library routine by routine. Failures are reported by the
// compiler and the run time; without a message window the first serious
// message shows in an error box with its position.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/short_str.h"

// The source folder of the compiler settings: under the database folder
// (folder flag 2), else under the common folder (flag 8, when one is set),
// else as given.
ShortStr SourceFolder();
// A relative name joined to the source folder, extension "SRC", upper case.
ShortStr ResolveSourcePath(const ShortStr& name);
// A relative name joined to the script library folder, extension "LVC".
ShortStr ResolveCompiledLibraryPath(const ShortStr& name);

// The source's lines (code page 1251 when ansi, else 866) trimmed at the
// right, without lines that hold only the character 0, closed by the
// language's end keyword; false when the file could not be read.
bool ReadSourceLines(const ShortStr& file, bool ansi, std::vector<std::string>& lines);

class TCompiler;
// Runs the compiler over the lines (the whole text, or only its sections);
// without a message window a failure shows its first serious message in a
// box.
bool RunCompilerOverLines(TCompiler* compiler, const std::vector<std::string>& lines, bool wholeText = true);
// The same box after a failed run.
void ShowRunFailureBox();

// The compiler options of the settings.
uint32_t SettingsCompileOptions();

bool CompileSourceProgram(HWND window, const ShortStr& source, const ShortStr& moduleName, uint32_t options,
                          bool fromFile);
bool CompileSourceFile(HWND window, const ShortStr& name, const ShortStr& moduleName, bool fromFile, bool keep);
// 0 compiled, 1 failed, 2 not needed (with check: the compiled program is
// newer than its source and every library it names).
int CompileSourceIfNeeded(HWND window, const ShortStr& name, const ShortStr& moduleName, uint32_t options,
                          bool check, bool fromFile);
// One source file of a compile request: a relative name lies in the source
// folder; compiled with the settings' options. A missing file is reported.
bool CompileSourceRequest(const ShortStr& path);
bool CompileAndRunSource(HWND window, const ShortStr& name, const ShortStr& moduleName, bool fromFile);
bool RunCompiledProgram(HWND window, const ShortStr& programFile, const ShortStr& sourceFile,
                        const ShortStr& moduleName);
bool CheckLibraryRoutines(HWND window, const ShortStr& library, uint32_t options);
// The library editor's check: every routine of the file, a box naming the
// file when all compiled (the messages say what did not).
bool CompileLibraryAndReport(HWND window, const ShortStr& library);
// A compiled program by its file (outside the compiled-programs folder), or
// a source by its name, compiled first when its compiled program is
// missing, or as old as or older than its source or a library it names.
bool RunSourceProgram(HWND window, const ShortStr& name, const ShortStr& moduleName);
// A script routine or program named by a call text ("name(arguments)",
// ["library"].routine(...)), run as a statement for the window (or none);
// when it cannot run, the error box shows the text.
bool RunProgramByName(HWND window, const ShortStr& text);
