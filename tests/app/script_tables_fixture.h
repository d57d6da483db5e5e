// The fixture of the script table tests: the script database on a DBF work
// folder of its own, scripts compiled and run as the shell runs them or run
// directly, and the DBF files read back on the host by python3-dbfread.
#pragma once

#include "script_services_fixture.h"

#include <functional>

#include "script/builtins/script_table.h"
#include "db/engine/bde_engine.h"
#include "script/runtime/direct_execution.h"
#include "tests/unix_shell.h"
#include "app/dbf_folder.h"

namespace script_tables_test {

inline std::string DbfSetting;

// Prints each record's values joined by "|" (or, with "fields", the field
// names), in UTF-8.
constexpr const char* kDbfReader = R"(import sys
from dbfread import DBF
table = DBF(sys.argv[1], char_decode_errors='strict')
if len(sys.argv) > 3:
    out = table.field_names
else:
    out = ['|'.join(str(v) for v in r.values()) for r in table]
open(sys.argv[2], 'w', encoding='utf-8').write('\n'.join(out))
)";

}  // namespace script_tables_test

using script_tables_test::DbfSetting;

class ScriptTables : public ScriptPostings {
 protected:
  void SetUp() override {
    ScriptPostings::SetUp();
    DbfSetting = folder_ + "\\DBF";
    CreateDirectoryA(DbfSetting.c_str(), nullptr);
    savedHost_ = ScriptTableHost;
    ScriptTableHost.DbfFolder = [](ShortStr& folder) { folder = ShortStr(DbfSetting); };
    ScriptTableHost.KeepGuillemets = nullptr;
    ASSERT_TRUE(ScriptDatabaseOpen());
    ClearScriptMessages();
  }
  void TearDown() override {
    ScriptDatabaseClose();
    ScriptTableHost = savedHost_;
    ScriptPostings::TearDown();
  }

  std::string DbfFolder() {
    ShortStr folder;
    FormDbfWorkFolder(folder);
    return folder.Str();
  }
  void ClearDbfFolder() {
    WIN32_FIND_DATAA found;
    const std::string folder = DbfFolder();
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      // The engine forgets a table it knows before its file goes.
      const std::string file = folder + found.cFileName;
      const char* driver = DriverOfName(file);
      if (UpperShort(ShortStr(file)).View().ends_with(driver[0] == 'P' ? ".DB" : ".DBF"))
        Bde().BdeDeleteTable(ScriptDatabaseHandle(), file.c_str(), driver);
      DeleteFileA(file.c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  static bool FileExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
  }

  // The lines (UTF-8) run directly as a program module; the lines handed
  // to "&out".
  bool RunDirectMayFail(const std::vector<std::string>& lines, std::vector<std::string>* out = nullptr) {
    TScriptModule* module = CreateScriptModule(nullptr, "TABLES", ModuleKindProgram, nullptr);
    if (module == nullptr) return false;
    for (const std::string& line : lines) module->AddLine(A(line.c_str()));
    std::vector<std::string> none;
    SetListVar(GlobalVariables(), "out", none);
    const bool ok = RunModuleDirect(module);
    DisposeObject(module);
    if (out != nullptr) GetListVar(GlobalVariables(), "out", *out);
    SetListVar(GlobalVariables(), "out", none);
    return ok;
  }
  // Compiled and run directly, each on an empty DBF folder: the two runs
  // hand out the same lines.
  std::vector<std::string> RunBoth(const std::vector<std::string>& lines) {
    ClearDbfFolder();
    const std::vector<std::string> compiled = RunReported(lines);
    ClearDbfFolder();
    std::vector<std::string> direct;
    Boxes.clear();
    ClearScriptMessages();
    EXPECT_TRUE(RunDirectMayFail(lines, &direct)) << Said();
    EXPECT_EQ(compiled, direct);
    return compiled;
  }

  // Run, with every box and message in the failure.
  std::vector<std::string> RunReported(const std::vector<std::string>& lines) {
    Boxes.clear();
    ClearScriptMessages();
    std::vector<std::string> none, out;
    SetListVar(GlobalVariables(), "out", none);
    EXPECT_TRUE(RunMayFail(lines)) << Said();
    GetListVar(GlobalVariables(), "out", out);
    SetListVar(GlobalVariables(), "out", none);
    return out;
  }
  std::string Said() {
    std::string said;
    for (const std::string& box : Boxes) said += "box: " + box + "\n";
    for (TScriptMessage* message : ScriptMessages().Messages) said += "message: " + std::string(message->TextView()) + "\n";
    return said;
  }

  // A message box or a script message begins with the text of the id.
  bool Reported(std::uint16_t id) {
    std::string start = Text(id);
    if (const size_t mark = start.find("%s"); mark != std::string::npos) start.resize(mark);
    for (const std::string& box : Boxes)
      if (box.find(start) != std::string::npos) return true;
    for (TScriptMessage* message : ScriptMessages().Messages)
      if (std::string(message->TextView()).find(start) != std::string::npos) return true;
    return false;
  }
  bool BoxHas(const std::string& text) {
    for (const std::string& box : Boxes)
      if (box.find(text) != std::string::npos) return true;
    for (TScriptMessage* message : ScriptMessages().Messages)
      if (std::string(message->TextView()).find(text) != std::string::npos) return true;
    return false;
  }

  static std::string TimeText(DaySeconds t) {
    ValueBuffer value;
    value.SetTime(t);
    ShortStr text;
    ValueToText(value, TypeTime, text);
    return text.Str();
  }

  // The table's records (or field names) as python3-dbfread reads them.
  std::vector<std::string> ReadWithDbfread(const std::string& file, bool fields) {
    const std::string script = folder_ + "\\dbf_rows.py", out = folder_ + "\\dbf_rows.txt";
    unix_shell::WriteText(script, script_tables_test::kDbfReader);
    DeleteFileA(out.c_str());
    EXPECT_TRUE(unix_shell::RunUnixShell("/usr/bin/python3 '" + unix_shell::UnixPath(script) + "' '" +
                                         unix_shell::UnixPath(DbfFolder() + file) + "' '" +
                                         unix_shell::UnixPath(out) + "'" + (fields ? " fields" : "")));
    std::vector<std::string> lines;
    std::string text = unix_shell::ReadText(out);
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find('\n', at);
      lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
      at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
  }
  std::vector<std::string> DbfRows(const std::string& file) { return ReadWithDbfread(file, false); }
  std::vector<std::string> DbfFields(const std::string& file) { return ReadWithDbfread(file, true); }

  // The number of indexes the engine reports for the table.
  int KeyFieldCount(const std::string& file) {
    TScriptTable* table = CreateScriptTable("probe");
    int count = -1;
    if (table != nullptr && ScriptTableOpenByName(table, file)) count = table->Props.indexCount;
    DisposeObject(table);
    return count;
  }

  void ForEachDamagedDbf(int rounds, const std::function<void(int round, const std::string& bytes)>& probe);

  TScriptTableHost savedHost_;
};
