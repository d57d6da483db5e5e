// Built-ins that hand the run's work to office applications and to open
// blanks: the run's substitution set and the template fill and chart export
// made from it, the export of the run's document, the events and commands
// of a blank's viewing machine, and the run's progress window.
//
// The substitution set and the export calls belong to the office export
// binding and the viewers to the blanks, both above the script language:
// they install their halves here at start-up; left empty a call answers
// false.
#pragma once

#include <windows.h>

#include <string>

#include "script/builtins/builtin_bodies.h"

class TRootObject;

struct TOfficeExportHooks {
    // A new empty substitution set that the run state then owns; nil when
    // it cannot be made.
    TRootObject* (*NewSubstitutions)() = nullptr;
    // A named value (the same name replaced) and a cell of a named table
    // (row from 0; a negative row makes the table and column only). The
    // kind of the entry follows the script value type.
    void (*SetValue)(TRootObject* set, const std::string& name, const std::string& text, ValueType type) = nullptr;
    void (*SetCell)(TRootObject* set, const std::string& table, const std::string& column, int row,
                    const std::string& text, ValueType type) = nullptr;
    // The template filled from the set (nil: an empty substitution record);
    // true when the export library answered 0.
    bool (*FillTemplate)(TRootObject* set, HWND owner, const std::string& application,
                         const std::string& templatePath, const std::string& options) = nullptr;
    // An empty template path exports one chart; otherwise the template's
    // chart tags are filled. True when the export library answered 0.
    bool (*ExportChart)(TRootObject* set, HWND owner, const std::string& application,
                        const std::string& templatePath, const std::string& options) = nullptr;
};
extern TOfficeExportHooks OfficeExportHooks;

LV_PROCEDURE(ProcClearSubstitutions);
LV_PROCEDURE(ProcAddSubstitution);
LV_PROCEDURE(ProcAddTableCell);
LV_FUNCTION(FnFillTemplate);
LV_FUNCTION(FnExportChart);
LV_FUNCTION(FnExportDocument);
LV_FUNCTION(FnFireViewerEvent);
LV_FUNCTION(FnViewerCommand);
LV_FUNCTION(FnProgressWindow);
