// The recent typical operations (end of the Operations popup, commands
// 21500 on), the recent blanks (end of the Documents popup, commands 21600
// on) and the recent script sources (a submenu of their own, commands 21620
// on), kept in the private settings INI file, ten entries at most.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/short_str.h"

inline constexpr int kRecentKeys = 10;

struct TRecentBlank {
  std::string Title;
  std::string File;  // without its folder
};

struct TRecentBlanks {
  int Max = kRecentKeys;
  std::vector<TRecentBlank> Items;  // oldest first
  // True when an entry was added or moved.
  bool Add(const std::string& title, const std::string& file, bool move);
};

// A list of names: script sources (equal without regard to case) or
// typical operations (equal as written).
struct TRecentNames {
  int Max = kRecentKeys;
  bool IgnoreCase = false;
  std::vector<std::string> Items;  // oldest first
  bool Add(const std::string& name, bool move);
};
using TRecentSources = TRecentNames;
using TRecentTypicalOperations = TRecentNames;

TRecentTypicalOperations& RecentTypicalOperations();
TRecentBlanks& RecentBlanks();
TRecentSources& RecentSources();

// The INI file is the private settings file unless one is given (tests).
void LoadRecentTypicalOperations(const ShortStr& iniFile = ShortStr());
void SaveRecentTypicalOperations(const ShortStr& iniFile = ShortStr());
void FreeRecentTypicalOperations();
bool AddRecentTypicalOperation(const std::string& file);
bool SetRecentTypicalOperationsMax(int max);
int RecentTypicalOperationsMax();
bool OpenRecentTypicalOperation(uint16_t command);
void RebuildRecentTypicalOperationsMenu();
void LoadRecentBlanks(const ShortStr& iniFile = ShortStr());
void SaveRecentBlanks(const ShortStr& iniFile = ShortStr());
void LoadRecentSources(const ShortStr& iniFile = ShortStr());
void SaveRecentSources(const ShortStr& iniFile = ShortStr());
bool AddRecentBlank(const std::string& title, const std::string& file);
void AddRecentSource(const std::string& file);
bool SetRecentBlanksMax(int max);
int RecentBlanksMax();
bool OpenRecentBlank(uint16_t command);
bool OpenRecentSource(uint16_t command);
void RebuildRecentBlanksMenu();
void RebuildRecentSourcesMenu();
