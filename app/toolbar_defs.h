// Toolbar buttons defined in LVTBAR.INI: up to twenty, each running an
// action of the menu-file kinds under a command of its own from 39951 on.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

class TToolbar;
class TMainWindow;

struct TToolbarButtonDef {
  bool Visible = true;
  std::string Type, Command, BitmapFile, ShortText, Tooltip;
};

struct TToolbarCommand {
  uint16_t CommandId = 0;
  uint8_t Kind = 0;
  std::string Command;
};

inline constexpr int kToolbarDefinitionCount = 20;

// Reads the twenty sections; once, with the menu layout.
void LoadToolbarDefinitions(std::vector<TToolbarButtonDef>& defs);
// 0: not a keyword; -1: the separator keyword; else the new command id.
int RegisterToolbarCommand(TMainWindow* main, const std::string& type, const std::string& command);
void AddUserToolbarButtons(TMainWindow& main, TToolbar& toolbar);
const std::vector<TToolbarCommand>& ToolbarCommands();
void FreeToolbarCommands();
const TToolbarCommand* FindToolbarCommand(uint16_t command);
bool IsToolbarBlankEventCommand(uint16_t command);
