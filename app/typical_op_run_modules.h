// The run modules of typical operations: the block of a ".TOP" file made
// into a module with its dialog binder, interpreted (mode 1), compiled into
// its program file (mode 2) or loaded from the compiled program (mode 3).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script/runtime/script_module.h"

struct TTypicalOperation;
class TTypicalOpBinder;

enum : int {
  kTypicalOpInterpret = 1,
  kTypicalOpCompile = 2,
  kTypicalOpLoadProgram = 3,
};

// An interpreted operation: its messages count lines in the ".TOP" file
// and take a field's place when they name one.
class TTypicalOpInterpModule : public TScriptModule {
 public:
  static TTypicalOpInterpModule* Make(const TTypicalOperation& operation, std::uint8_t kind);
  std::int32_t FirstLine = 0;
  std::string Title;
  void AddMessage(TScriptMessage* message) override;
  // Between the run log's start and end lines.
  bool Run() override;
};

// A ready module with its binder, or nil (what was made is freed).
TScriptModule* CreateTypicalOpRun(int mode, const TTypicalOperation& operation);

// The steps the modes share.
// True when a line of the block opens a code section: the lines before it
// are the dialog's layout.
bool TypicalOpHasLayout(const std::vector<std::string>& lines);
// The layout's fields and texts into the binder; false when the markup does
// not parse (the messages name the place).
bool ParseTypicalOpLayout(TScriptContext* module, TTypicalOpBinder& binder, const std::vector<std::string>& lines);
