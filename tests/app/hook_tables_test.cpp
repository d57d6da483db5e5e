// After the program's own start-up every hook table that the lower rooms
// declare is filled, so that no "not available yet" fallback behind an
// empty entry can show in the running program, and no entry is a stub that
// only answers a constant. The few entries that may stay empty or answer a
// constant are listed below, each with its reason.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/accounting_app.h"
#include "app/command_switches.h"
#include "app/program_block.h"
#include "app/shell_options.h"
#include "app/startup_sequence.h"
#include "accounting/cache_scope.h"
#include "accounting/journal_services.h"
#include "accounting/typical_operations.h"
#include "blanks/code/document_program_hooks.h"
#include "blanks/code/library_routine_call.h"
#include "blanks/editor/blank_editor.h"
#include "blanks/editor/editor_hooks.h"
#include "blanks/elements/element_picture.h"
#include "blanks/list/blank_list_hooks.h"
#include "blanks/model/blank_neighbours.h"
#include "blanks/viewer/blank_printing.h"
#include "blanks/viewer/viewing_machine.h"
#include "core/message_box.h"
#include "db/engine/bde_session.h"
#include "db/events/event_waits.h"
#include "db/tables/event_ids.h"
#include "db/tables/sql_trace.h"
#include "editors/find_tools_editor.h"
#include "editors/found_file_entries.h"
#include "editors/lib_editor.h"
#include "editors/text_pane_shell.h"
#include "editors/typical_ops_kind.h"
#include "reports/account_window_shell.h"
#include "reports/chart_computation.h"
#include "reports/chart_control.h"
#include "reports/ext_action_hooks.h"
#include "reports/journal_actions.h"
#include "reports/printer_settings.h"
#include "reports/sheet_binding.h"
#include "reports/zo_form.h"
#include "script/builtins/builtin_host.h"
#include "script/builtins/document_operations.h"
#include "script/builtins/eval_builtins.h"
#include "script/builtins/object_host.h"
#include "script/builtins/office_builtins.h"
#include "script/builtins/operation_dialog_procedures.h"
#include "script/builtins/record_list_spec.h"
#include "script/builtins/script_table.h"
#include "script/builtins/text_lines_access.h"
#include "script/builtins/xml_api.h"
#include "script/compiler/builtin_descriptors.h"
#include "script/compiler/compile_progress.h"
#include "script/compiler/symbol_table.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/run_context.h"
#include "script/runtime/script_data.h"
#include "script/runtime/script_host.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/script_module.h"
#include "script/runtime/system_variables.h"
#include "ui/dialog.h"
#include "ui/field_services.h"
#include "ui/icon_button.h"
#include "ui/overlay_editors.h"
#include "ui/waiter.h"
#include "core/short_str.h"
#include "hook_tables.h"
#include "test_data_folder.h"

namespace {

// Answers each box at once, so neither the start nor the close waits for a user.
int WINAPI AnswerOk(HWND, LPCSTR, LPCSTR, UINT) { return IDOK; }

// An entry that may stay empty, and why.
struct TExemption {
  // The address of the table itself. It is matched against THookTable::Bytes, so an exemption
  // applies to one table object and not to its type.
  const void* Table;
  // Counted in bytes from the start of the table, as the scan counts; the failure messages give
  // the index in pointers instead.
  size_t Offset;
  // For the reader of the lists below; the scan does not use it.
  const char* Reason;
};

// Works the offset out from the member's address, so an exemption follows its member when the
// table's fields are moved. With eight-byte pointers the second entry of a table of hooks gives 8.
// The list of constant answers is built with it as well, although those entries are filled.
template <class T, class M>
TExemption MayStayEmpty(const T& table, M T::*member, const char* reason) {
  return {&table, size_t(reinterpret_cast<const char*>(&(table.*member)) - reinterpret_cast<const char*>(&table)),
          reason};
}

// True when the code at an entry only returns: "ret", "ret n", or a
// constant put into the result register first ("xor eax,eax", "mov al/eax,
// n"), after the jumps that lead to it. Such an entry is a stub that would
// pass a non-null check while doing nothing.
bool OnlyReturns(const void* entry) {
  const auto* code = static_cast<const unsigned char*>(entry);
  // A linker may place a jump in front of a function, so the entry need not point at its body.
  // Four jumps at most are followed, which also ends the walk when jumps form a circle.
  for (int jumps = 0; jumps < 4; ++jumps) {
    if (code[0] == 0xE9) {  // jmp rel32
      // The displacement may lie at an odd address, so it is copied and not read through an int
      // pointer.
      int32_t displacement = 0;
      std::memcpy(&displacement, code + 1, 4);
      // Displacements count from the end of the jump, which is five bytes long: E9 10 00 00 00
      // leads 21 bytes on from its first byte.
      code += 5 + displacement;
    } else if (code[0] == 0xEB) {  // jmp rel8
      // The byte is signed, so a short jump can lead backwards: EB FE has -2, which with the
      // length of 2 leads to itself.
      code += 2 + static_cast<signed char>(code[1]);
    } else {
      break;
    }
  }
  // C3 is the plain return, C2 the one that also takes its arguments off the stack.
  auto isReturn = [](const unsigned char* at) { return at[0] == 0xC3 || at[0] == 0xC2; };
  if (isReturn(code)) return true;
  // The instruction has two encodings, 31 C0 and 33 C0, both two bytes long, so the return is
  // looked for at the third byte.
  if ((code[0] == 0x31 || code[0] == 0x33) && code[1] == 0xC0) return isReturn(code + 2);  // xor eax,eax
  if (code[0] == 0xB0) return isReturn(code + 2);                                       // mov al, n
  // The constant takes four bytes after the opcode, one in the form above, hence the steps of 5
  // and 2.
  if (code[0] == 0xB8) return isReturn(code + 5);                                       // mov eax, n
  // Any other beginning counts as work. A function that does as little as save a register before
  // it returns is not taken for a stub.
  return false;
}

}  // namespace

TEST(HookTables, TheProgramsStartUpFillsEveryHookTableOfTheLowerRooms) {
  const MessageBoxFunction savedBox = BoxFunction;
  // Set before Create, since the start may show boxes; the old function goes back after the close
  // for the same reason.
  BoxFunction = &AnswerOk;
  test_data::AnswerLogInsWithTheDefaultUser();
  // Settings left by an earlier test in this process would change the start, so it begins from the
  // defaults.
  ShellSettings = TShellSettings{};
  SetCommandArguments({});
  StartOutcome outcome;
  TAccountingApp* app = TAccountingApp::Create(outcome);
  ASSERT_NE(app, nullptr);
  ASSERT_FALSE(app->StartFailed);

  // Each element points at the live table and does not copy it. Members named after a table are
  // data and are skipped; a new data member has to be named here too, or its bytes would be read
  // as a hook. A new table is checked once it is added to this list.
  const std::vector<THookTable> tables{
      Table("BoxWindows", BoxWindows),
      Table("ButtonImageFunctions", ButtonImageFunctions),
      Table("WaiterMainWindow", WaiterMainWindow),
      Table("DialogHelp", DialogHelp),
      Table("OverlayTimers", OverlayTimers),
      Table("FieldHelpers", FieldHelpers),
      Table("SqlTraceServices", SqlTraceServices),
      Table("TableIdServices", TableIdServices),
      Table("DbShell", DbShell),
      Table("EventWaits", EventWaits, &TEventWaits::AllocationDeadlineMs, &TEventWaits::LockWaitMs, &TEventWaits::ConnectDelayMs),
      Table("CacheScopeCaches", CacheScopeCaches),
      Table("TypicalOperationHooks", TypicalOperationHooks),
      RequisitesHookTable(),
      Table("AccountingWindowHooks", AccountingWindowHooks),
      Table("RunStateMakers", RunStateMakers),
      Table("SystemListServices", SystemListServices),
      Table("SystemValueServices", SystemValueServices, &TSystemValueServices::BlankListOptions),
      Table("OfficeLibrary", OfficeLibrary),
      Table("MessageWindowHooks", MessageWindowHooks),
      Table("ScriptHost", ScriptHost, &TScriptHost::WorkingDateFixed),
      Table("CompiledFolderSetting", CompiledFolderSetting, &TCompiledFolderSetting::Folder, &TCompiledFolderSetting::Flags),
      Table("ScriptData", ScriptData),
      Table("ScriptServices", ScriptServices),
      Table("RecordListHooks", RecordListHooks),
      Table("ScriptTableHost", ScriptTableHost),
      Table("PluginFpuHooks", PluginFpuHooks),
      Table("BuiltinHost", BuiltinHost),
      Table("TextLinesOps", TextLinesOps),
      Table("AccountingObjectHost", AccountingObjectHost),
      Table("EvaluationHooks", EvaluationHooks),
      Table("DocumentOperations", DocumentOperations),
      Table("DialogFieldOperations", DialogFieldOperations),
      Table("OfficeExportHooks", OfficeExportHooks),
      Table("OperationDialogHooks", OperationDialogHooks),
      Table("SymbolNameSources", SymbolNameSources),
      Table("RunArgumentReaders", RunArgumentReaders),
      Table("CompileProgressServices", CompileProgressServices),
      Table("JournalHost", JournalHost),
      Table("SheetCallBracket", SheetCallBracket),
      Table("ReportExtActions", ReportExtActions),
      Table("ChartCallBracket", ChartCallBracket),
      Table("PrinterPluginHooks", PrinterPluginHooks),
      Table("ZOFormShellHooks", ZOFormShellHooks),
      Table("AccountWindowShell", AccountWindowShell),
      Table("ChartHost", ChartHost),
      Table("PictureServices", PictureServices),
      Table("EditorHooks", EditorHooks),
      Table("BlankEditorHooks", BlankEditorHooks),
      Table("BlankNeighbours", BlankNeighbours),
      Table("ViewerHooks", ViewerHooks),
      Table("PrintProgramHooks", PrintProgramHooks),
      Table("DocumentProgramHooks", DocumentProgramHooks),
      Table("CompiledCallHooks", CompiledCallHooks),
      Table("BlankListHooks", BlankListHooks),
      Table("LibEditorServices", LibEditorServices),
      Table("TextFileServices", TextFileServices),
      Table("FoundFileEntries", FoundFileEntries, &TFoundFileEntries::BlankSearchProvider),
      Table("TypicalOpsServices", TypicalOpsServices),
      Table("TextPaneShell", TextPaneShell),
  };
  // Seams that fall back to the lower room's own work; the message window's
  // table, filled by that window; entries that nothing asks.
  const char* const seam = "a test seam: unset, the room does its own work";
  // These entries may be empty. The list does not excuse a filled one that merely returns; that
  // takes a row in the list of constants.
  const std::vector<TExemption> exemptions{
      MayStayEmpty(EventWaits, &TEventWaits::TickCount, seam),
      MayStayEmpty(EventWaits, &TEventWaits::Pump, seam),
      MayStayEmpty(ViewerHooks, &TViewerHooks::CalculateBlank, seam),
      MayStayEmpty(ViewerHooks, &TViewerHooks::SaveUserPrintSettings, seam),
      MayStayEmpty(FoundFileEntries, &TFoundFileEntries::OpenLibraryFileInEditor, seam),
      MayStayEmpty(ScriptHost, &TScriptHost::BlankOption, "no statement of the language reads a blank option"),
  };

  // Filled entries that answer a constant as their whole work, each with
  // the reason why that is the work.
  const std::vector<TExemption> constants{
      MayStayEmpty(DialogHelp, &DialogHelpServices::ShowControlHelp,
                   "the help of a control's own context shows nothing (the help system's rule)"),
  };

  for (const THookTable& table : tables) {
    // Goes through the table in steps of one pointer, which fits hooks aligned as pointers are. A
    // tail shorter than a pointer is not read.
    for (size_t offset = 0; offset + sizeof(void*) <= table.Size; offset += sizeof(void*)) {
      bool data = false;
      // Skips a slot that a data member overlaps even in part. With eight-byte pointers, one byte
      // of data at offset 16 takes out the slot at 16 along with its padding, while the slot at 8
      // ends at 16 and is still checked.
      for (const auto& [at, size] : table.Data) data |= offset + sizeof(void*) > at && offset < at + size;
      if (data) continue;
      void* entry = nullptr;
      std::memcpy(&entry, table.Bytes + offset, sizeof entry);
      // The entry's state picks the list: an empty entry needs a row among the exemptions, a
      // filled one that only returns needs a row among the constants.
      const std::vector<TExemption>& allowed = entry ? constants : exemptions;
      bool exempt = false;
      // Both parts must match, because the same offset occurs in many tables.
      for (const TExemption& e : allowed) exempt |= e.Table == table.Bytes && e.Offset == offset;
      // A filled entry that does some work passes without a check. The others are expected and not
      // asserted, so one run names every faulty entry. The index counts from zero and includes the
      // skipped data slots.
      if (!entry)
        EXPECT_TRUE(exempt) << table.Name << ": entry " << offset / sizeof(void*) << " is empty";
      else if (OnlyReturns(entry))
        EXPECT_TRUE(exempt) << table.Name << ": entry " << offset / sizeof(void*) << " does nothing but return";
    }
  }

  // The close is requested first, so that RunApplication finds it waiting and returns after ending
  // the program.
  app->RequestClose(kCloseQuietly | kCloseNoSaveConfig);
  RunApplication(app, StartOutcome::Started);
  SetCommandArguments({});
  BoxFunction = savedBox;
}
