// The accounting data the program opens in these tests: the program
// folder's DATA\LV, written once when the test program starts (three
// accounts, an opening balance, one transaction with two postings, the
// default user, empty requisites and definitions, the event table and
// LVW.DCF),
// with the log-in answered by the default user. Tests that change the
// data work on copies.
#pragma once

#include <string>

namespace test_data {

// Written through the accounting model on an engine session of its own.
bool WriteDataFolder(const std::string& folder, const std::string& baseName);
// One statement on a session of its own on the folder; true when it ran.
bool ExecSqlOn(const std::string& folder, const std::string& sql);
// The folder of the default configuration (DATA\LV under the current one).
std::string DefaultFolder();
// A fresh copy of the default folder under the temporary folder.
std::string CopyDefaultFolder(const std::string& name);
void RemoveFolder(const std::string& folder);
// The name LVW.DCF of the default folder gives and the default user's
// name (code page 1251).
std::string DefaultBaseName();
std::string DefaultUserName();
// Logs the default user in (without the dialog) for one start: a refusal
// ends in Cancel instead of asking again.
void AnswerLogInsWithTheDefaultUser(int* count = nullptr);

}  // namespace test_data
