// The start-up and shutdown sequences: from "main window shown" to "ready
// for work", and back in two stages. The first stage of the stop may be
// refused by the user and saves what the user changed; the second releases
// everything and cannot fail.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/short_str.h"

class TAccountingApp;

// Bits of the close command left with the application base by whoever asks
// the program to stop.
inline constexpr uint16_t kCloseNoQuestion = 0x01;
inline constexpr uint16_t kCloseNoBackupExit = 0x04;
inline constexpr uint16_t kCloseNoEndHook = 0x08;
inline constexpr uint16_t kCloseNoSaveConfig = 0x10;
// The switch "Q" and a restore of the backup module close with this word.
inline constexpr uint16_t kCloseQuietly = 0x07;

// True when the program is ready; false stops the start.
bool StartupSequence(TAccountingApp& app);
// True when the stop may go on; false when the user declined.
bool ShutdownSequence(TAccountingApp& app, bool forced);
void FinalCleanup(TAccountingApp& app, bool forced, bool sessionEnding);
// The Windows session ends: forced stop without questions, then the
// application is destroyed.
void EndSessionStop();

// The AppFunctions hooks 0 (start), 1 (end) and 2 (idle).
void AppHookStart();
void AppHookEnd();
void AppHookIdle();

// "Global\" + name + "." + folder, "\" and "/" as ":", and "." as "_" in the
// folder; without the folder part when the folder is empty.
ShortStr InstallMutexName(const ShortStr& name, const ShortStr& folder);
bool InstallMutexPresent(const ShortStr& name, const ShortStr& folder);
inline constexpr const char* kInstallMutexBase = "Lv8_platform_install";

// The documents and window commands of the command line, carried out last.
void RunCommandLineDocuments(TAccountingApp& app);

// When set, every step of the sequences writes its name here, in order.
extern std::vector<std::string>* SequenceStepLog;

// Text ids of the sequences.
inline constexpr uint16_t kTextHandleCountLow = 14020;
inline constexpr uint16_t kTextSessionEnding = 15079;
inline constexpr uint16_t kTextConfirmExit = 15126;
