// Downloads, mail, HTTP requests and background transfer jobs through the
// environment plug-in. The program converts the arguments, lends the plug-in
// a waiter for a download's progress, an output channel and the script's run
// values, and turns the answers into script values. A missing plug-in entry
// answers false (or -1 for the jobs) and shows nothing.
#pragma once

#include <cstdint>

#include "core/short_str.h"

class TWaiter;

// The progress of one download: its caption ("Загрузка <address>") and the
// waiter while shown.
struct TDownloadProgress {
    ShortStr Caption;
    TWaiter* Waiter = nullptr;
    bool Shown = false;
    ~TDownloadProgress();
};

constexpr std::uint16_t TextDownloadCaption = 15213;

// The plug-in's progress callback: state 1 or 4 a download (re)starts, 3
// bytes arrived, 2 it ended. 1 asks the plug-in to cancel.
int __stdcall DownloadProgress(void* record, int state, __int64 done, __int64 total, int canCancel);
