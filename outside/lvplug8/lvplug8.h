// lvplug8: the environment plug-in. The program binds its entries by name
// (GetProcAddress on the loaded module); a missing entry silently disables
// the feature that needs it. The types below are the one statement of the
// entries' signatures. All entries are stdcall and exported undecorated.
#pragma once

#include <windows.h>

extern "C" {

// Appends text (code page as given, nul-terminated) and CR LF to the file,
// creating it when missing. TRUE when the line was written.
typedef BOOL(WINAPI* EnvWriteToLogProc)(const char* file, const char* text);

// The writer for logs that several work places append to at once: appends
// text exactly as given (the caller ends it with CR LF), serialised between
// processes by a named mutex derived from the file name. TRUE when written.
typedef BOOL(WINAPI* EnvWriteToLogMPProc)(const char* file, const char* text);

// ---- start, end and floating-point mode ----

// The interface version this module implements (the answer of envGetFPMode).
typedef DWORD(WINAPI* EnvGetFPModeProc)();
// Sets the floating-point mode: the bits of mask take their values from
// value (mask 0 only reads); the mode in force afterwards. Mode bits: 0x01
// inexact, 0x02 underflow, 0x04 overflow, 0x08 zero divide, 0x10 invalid,
// 0x80000 denormal masked; 0x40000 affine infinity; precision 0x30000
// (0 64 bits, 0x10000 53, 0x20000 24); rounding 0x300 (0 to nearest).
typedef DWORD(WINAPI* EnvSetFPModeProc)(DWORD value, DWORD mask);
typedef BOOL(WINAPI* EnvInitProc)();
typedef void(WINAPI* EnvDoneProc)();

// ---- services ----

// Non-zero when the module consumed the message.
typedef int(WINAPI* EnvPreTranslateProc)(HWND mainWindow, MSG* message);
// "*" and "?" matching of a file name, case ignored.
typedef BOOL(WINAPI* EnvWildcardMatchProc)(const char* name, const char* mask);
typedef BOOL(WINAPI* EnvFileOptionsProc)(void* a, void* b, void* c, void* d, void* e);
// File options are kept per folder in description files named after a
// prefix ("<prefix>_METAINF.XML"), each written whole. Files are known by
// kind (1 library, 2 source) and name (upper case, as the program names
// them). Get: kind, DWORD* options, name, folder, prefix buffer (256).
// Set: kind, options, name, folder, prefix (at most 31 characters, none of
// " * . / : < > ? \ |); the file leaves any other description file. A
// damaged description file reads as holding nothing and is never written
// over (storing into it fails).
typedef BOOL(WINAPI* EnvGetFileOptionsProc)(int kind, DWORD* options, const char* name, const char* folder,
                                            char* prefix);
typedef BOOL(WINAPI* EnvSetFileOptionsProc)(int kind, DWORD options, const char* name, const char* folder,
                                            const char* prefix);
// The prefixes of the folder's description files into a string list.
typedef BOOL(WINAPI* EnvGetAllFileOptPrefixesProc)(const char* folder, DWORD_PTR list);
// The names of a kind whose options masked equal value into a string list.
typedef BOOL(WINAPI* EnvSelectFilesByOptProc)(int kind, DWORD mask, DWORD value, const char* folder, DWORD_PTR list);
// The user picks files of a kind ("*.LVL" for 1, "*.SRC" for 2) in a
// folder; their full paths go into a string list. FALSE when cancelled.
typedef BOOL(WINAPI* EnvSelectFileGroupProc)(HWND owner, int kind, const char* folder, DWORD_PTR list);

// ---- string lists, known by number ----

typedef int(WINAPI* EnvSLGetSizeProc)(DWORD_PTR list);
// The item's text stays valid until the list changes; nil for no item.
typedef const char*(WINAPI* EnvSLGetItemProc)(DWORD_PTR list, int index);
typedef int(WINAPI* EnvSLClearProc)(DWORD_PTR list);
typedef int(WINAPI* EnvSLAppendItemProc)(DWORD_PTR list, const char* text);
typedef BOOL(WINAPI* EnvSLPutItemProc)(DWORD_PTR list, int index, const char* text);
// Appends the parts of text between separators.
typedef int(WINAPI* EnvSLFillProc)(DWORD_PTR list, const char* text, DWORD separator);
typedef void(WINAPI* EnvInvalidateFileOptionsProc)();
typedef void(WINAPI* EnvAuxSwitchProc)(int kind, int value);
// buffer: 256 bytes.
typedef BOOL(WINAPI* EnvGetAuxStrProc)(int a, int b, char* buffer);
typedef BOOL(WINAPI* EnvSetAuxStrProc)(int a, int b, const char* text);
typedef BOOL(WINAPI* EnvGetAuxListProc)(int a, int b, void* c);
// buffer: 256 bytes, zero-filled by the caller.
typedef BOOL(WINAPI* EnvGetBlockNameProc)(int index, char* buffer);
typedef HANDLE(WINAPI* EnvImgLoadFileProc)(const char* file, int a, int b, int c);
typedef void(WINAPI* EnvImgGetSizeProc)(HANDLE image, int a, int* width, int* height);
typedef void(WINAPI* EnvImgDrawProc)(HANDLE image, HDC dc, int a, int left, int top, int width, int height, int b);
// Lets the user choose a database folder into path; non-zero when chosen,
// check then holds the user's choice of the check box.
typedef BOOL(WINAPI* EnvDBDirSelectProc)(HWND owner, int mode, const char* caption, int zero, DWORD* check,
                                         char* path);

// The code page of a text file read from its bytes: 0 Windows (also for a
// file without letters outside ASCII or one that cannot be read), 1 DOS,
// 2 Unicode (a byte-order mark).
typedef int(WINAPI* EnvDetectFileEncodingProc)(const wchar_t* path);

// ---- paths, folders, files and commands (UTF-16 path buffers: 256 units) ----

// The path against a folder made absolute (an absolute path stays as it
// is, normalised); FALSE when it does not fit.
typedef BOOL(WINAPI* EnvGetAbsPathProc)(const wchar_t* base, const wchar_t* path, wchar_t* out);
// The path relative to a folder, only for a path inside that folder (case
// ignored); FALSE otherwise.
typedef BOOL(WINAPI* EnvGetRelPathProc)(const wchar_t* base, const wchar_t* path, wchar_t* out);
// A command line split by the system's rules into units of out: code 1 the
// program part as written (a quoted run or up to the first blank), 2 the
// parameters after it (blanks before them dropped), 3 the text with its
// quotes removed (applied to a program part). FALSE when it does not fit,
// for an empty program part and for other codes.
typedef BOOL(WINAPI* EnvPathExtractProc)(int code, const wchar_t* text, wchar_t* out, int units);
// Copies a folder with everything under it (existing files replaced).
typedef BOOL(WINAPI* EnvCopyDirProc)(const wchar_t* source, const wchar_t* target);
// Deletes a folder with everything under it (read-only files too); never a
// drive's root.
typedef BOOL(WINAPI* EnvDeleteDirProc)(const wchar_t* folder);
// A listing of the folder's names matching mask ("*" when empty), "." and
// ".." left out: the first name and a handle (0: no names); envDirContent2
// gives the next ones and ends the listing when it answers FALSE.
typedef DWORD_PTR(WINAPI* EnvDirContent1Proc)(const wchar_t* folder, const wchar_t* mask, wchar_t* name);
typedef BOOL(WINAPI* EnvDirContent2Proc)(DWORD_PTR handle, wchar_t* name);
// Lines "key=value" appended to the list, keys in this order: size,
// created, modified, accessed (local "DD.MM.YYYY hh:mm:ss"), directory,
// readonly, hidden, system, archive ("1"/"0"). selection: keys separated
// by ";" (case ignored), empty for all.
typedef BOOL(WINAPI* EnvGetFileAttrProc)(const wchar_t* path, DWORD_PTR list, const wchar_t* selection);
// A file's size; FALSE for a folder or a missing file.
typedef BOOL(WINAPI* EnvFileSizeProc)(const wchar_t* path, unsigned long long* size);
// Starts program with up to three arguments (empty ones left out) in the
// folder (empty: the current one), without a command interpreter: each text
// reaches the child as one argument, whatever quotes or "&" it holds. Does
// not wait; the new process id goes to *processId (0 on failure).
typedef BOOL(WINAPI* EnvCommandProc)(const char* program, const char* first, const char* second, const char* third,
                                     const char* folder, DWORD* processId);

// ---- printer names (texts in buffers of 256 bytes) ----

// The system's default printer; 0 when there is none.
typedef BOOL(WINAPI* EnvPrnGetSysDefaultPrinterNameProc)(char* buffer);
// The device named by the program's DEVNAMES (or DEVMODE) blocks, else the
// system default.
typedef BOOL(WINAPI* EnvPrnGetAppDefaultPrinterNameProc)(HGLOBAL devNames, HGLOBAL devMode, char* buffer);
// Makes new DEVNAMES and DEVMODE blocks for the named printer (the old ones
// are freed); 0, blocks untouched, when there is no such printer.
typedef BOOL(WINAPI* EnvPrnSetAppDefaultPrinterProc)(HGLOBAL* devNames, HGLOBAL* devMode, const char* name);
// Calls add once per printer name; answers the count.
typedef void(WINAPI* EnvPrnAddNameProc)(void* list, const char* name);
typedef int(WINAPI* EnvPrnGetAllPrinterNamesProc)(EnvPrnAddNameProc add, void* list);

// ---- numbered entries "env" + two hex digits + "SR" ----

// 0x96: levels of an account code ("." separates them).
typedef int(WINAPI* EnvAccountLevelsProc)(const char* code);
// 0xB0: the first levels of a code into out (51 bytes).
typedef BOOL(WINAPI* EnvAccountPrefixProc)(const char* code, int level, char* out);
// 0x46: a code against a mask with "*" and "?".
typedef BOOL(WINAPI* EnvAccountMaskProc)(const char* code, const char* mask);
// 0xFC: the code lies in the branch.
typedef BOOL(WINAPI* EnvAccountBranchProc)(const char* code, const char* branch);

// Called before every call into an outside control (find panes, editor).
typedef void(WINAPI* EnvManageStateProc)();

// The outside text editor's settings dialog over a settings block (a
// pointer and a size, as the editor keeps it): the font and the tab width,
// with a coloured sample through the colouring descriptor (callback and
// context; may be nil). TRUE when the user accepted; *handle then holds the
// new settings until envFreeHandle.
typedef BOOL(WINAPI* EnvEditorSettingDialogProc)(HWND owner, const void* block, void** handle,
                                                 const void* colouring);
// The size of the settings held by a handle; with a buffer of at least that
// size they are copied into it.
typedef DWORD(WINAPI* EnvGetDumpByHandleProc)(void* handle, void* buffer, DWORD size);
typedef void(WINAPI* EnvFreeHandleProc)(void* handle);
// Shows a file selected in the shell's folder window (or the folder when
// the file is missing); TRUE when the shell was started.
typedef BOOL(WINAPI* EnvOpenInExplProc)(const char* file);

// ---- remembered positions ----

// Opens a file at a place (column and line from 0).
typedef void(WINAPI* EnvRPOpenProc)(const char* file, int column, int line);
// Operations over the list of remembered places (at most ten, the newest
// first): 1 is there anything to clear, 2 can this place be remembered,
// 3 is there a place to go back to (TRUE/FALSE only); 4 clears the list,
// 5 remembers the place, 6 goes back to the newest place and forgets it,
// 7 remembers the place marked as the window's own, 8 opens item value.
// The place is file, column and line; second is kept for the caller.
typedef BOOL(WINAPI* EnvRPDispatchProc)(int operation, const char* file, int column, EnvRPOpenProc open, int value,
                                        const char* second, int line);
typedef int(WINAPI* EnvRPCountProc)();
// Item index (from 0): its text "NAME (line:column)" into name (256 bytes)
// and its mark into flag.
typedef BOOL(WINAPI* EnvRPGetProc)(int index, char* name, DWORD* flag);

// ---- diagnostics of this stand-in (tests look through them) ----

// The x87 control word found on entry of the last service call.
typedef WORD(WINAPI* EnvDiagLastFPWordProc)();
typedef DWORD(WINAPI* EnvDiagSetFPModeCallsProc)();
// The value last given to envAuxSwitch for the kind; -1 for no such kind.
typedef int(WINAPI* EnvDiagAuxSwitchProc)(int kind);
// The number of envManageState calls so far.
typedef DWORD(WINAPI* EnvDiagManageStateCallsProc)();

// ---- transfers: HTTP requests, downloads, mail, background jobs ----
// Every transfer is bounded (envSetTransferLimits): a server that does not
// accept within the connect limit, stays silent for the idle limit, sends
// more body than the size limit or keeps one exchange beyond the total limit
// fails the call; the reason is the last error (envHttpGetLastError).
// Only "http://" addresses are served. Error texts are short English phrases
// ("connect timed out", "HTTP 404 Not Found: <start of the server's text>").

// Stand-in setting: the connect and idle limits (ms), the body size limit
// (bytes) and the limit of one whole exchange (ms); 0 keeps a value.
// Defaults 15 s, 30 s, 512 MB, 30 min.
typedef BOOL(WINAPI* EnvSetTransferLimitsProc)(DWORD connectMs, DWORD idleMs, DWORD bodyLimit, DWORD totalMs);

// Lines of the transfer's progress for the program's output pane (ANSI).
typedef void(WINAPI* EnvOutputProc)(const char* text);
// The script's run values during an HTTP request, by their whole names
// ("$name" or "&name"): the getter answers a new text (freed through the
// releaser) or nil; the setter answers 1 when stored.
typedef char*(WINAPI* EnvRunValueGetProc)(void* context, const char* name);
typedef void(WINAPI* EnvRunValueFreeProc)(char* text);
typedef int(WINAPI* EnvRunValueSetProc)(void* context, const char* name, const char* text);

// The last exchange: HTTP status (0 when none came), the response code
// (0 done, 1 bad address or request, 2 network fault or timeout, 3 a status
// other than 2xx, 4 local fault or cancelled) and the error text (256-byte
// buffer, empty after success). Any pointer may be nil.
typedef BOOL(WINAPI* EnvHttpGetLastErrorProc)(int* status, int* response, char* error);

// One HTTP/1.1 exchange. request: "[METHOD ]address" (GET, or POST when a
// body source is given). responseTarget: "" the body is dropped, "*" it goes
// to the output channel, "$name"/"&name" it is stored in that run value
// through the setter, else the file of that path (replaced only when the
// exchange succeeded). bodySource: "" no body, "$name"/"&name" the run
// value, else the file's content. headerList: string list of request header
// lines "Name: value"; answerList receives the response header lines. TRUE
// for a complete 2xx answer; otherwise the reason in error (256 bytes).
// Redirects are not followed: the 3xx status is the answer.
typedef BOOL(WINAPI* EnvHttpRequestProc)(const char* request, const char* responseTarget, const char* bodySource,
                                         DWORD_PTR headerList, DWORD_PTR answerList, EnvOutputProc output, char* error,
                                         void* context, EnvRunValueGetProc getValue, EnvRunValueFreeProc freeValue,
                                         EnvRunValueSetProc setValue);

// Download progress: state 1 a download starts, 4 it starts again at a
// redirect, 3 bytes arrived (total 0 when the server did not say), 2 it
// ended. Answering non-zero cancels when canCancel is set.
typedef int(WINAPI* EnvDownloadProgressProc)(void* record, int state, __int64 done, __int64 total, BOOL canCancel);
// Downloads address (http://, up to 5 redirects followed) into the file
// target, which is replaced only by a complete download. headers: extra
// request header lines separated by "|" (may be empty).
typedef BOOL(WINAPI* EnvDownloadFileAdvProc)(const wchar_t* address, const wchar_t* target, const wchar_t* headers,
                                             void* record, EnvDownloadProgressProc progress, EnvOutputProc output);
typedef BOOL(WINAPI* EnvDownloadFileProc)(const wchar_t* address, const wchar_t* target, const wchar_t* headers,
                                          EnvOutputProc output);

// Sends a plain-text mail (code page 1251) through the SMTP server
// "host[:port]" (port 25). recipients: addresses separated by "|", ";" or
// ","; text may be nil. TRUE when the server took the mail.
typedef BOOL(WINAPI* EnvSendMailProc)(const wchar_t* server, const wchar_t* sender, const wchar_t* text,
                                      const wchar_t* recipients, const wchar_t* subject, EnvOutputProc output);

// Background transfer jobs, known by name (case ignored), each downloading
// its files (remote address, local file) one after another on a worker
// thread. Answers: 0 done, 1 no such job (adding: the name is taken),
// 2 bad arguments or state, 3 not allowed in the job's state, 4 busy.
enum TransferJobState {
  TransferJobSuspended = 1,     // added, or stopped by the caller
  TransferJobTransferring = 2,  // setting it starts or resumes the job
  TransferJobTransferred = 3,   // every file in place
  TransferJobError = 4,         // a file failed; its reason in envBITSGetJobError
  TransferJobCancelled = 5,     // setting it stops the job and forgets it
  TransferJobAcknowledged = 6,  // setting it forgets a transferred job
};
typedef int(WINAPI* EnvBITSAddJobProc)(const char* name, int count, const char (*pairs)[2][256]);
typedef int(WINAPI* EnvBITSSetJobStateProc)(const char* name, int state);
// State, bytes in all (-1 until known), bytes done, files in all, files done.
typedef int(WINAPI* EnvBITSGetJobStatusProc)(const char* name, int* state, double* bytesTotal, double* bytesDone,
                                             int* filesTotal, int* filesDone);
// With pairs nil: the count. Otherwise *count is the array's size in pairs
// (too small answers 2) and the pairs are filled.
typedef int(WINAPI* EnvBITSGetJobFilesProc)(const char* name, int* count, char (*pairs)[2][256]);
// Of a job in the error state: its name, the failed file's remote address
// and local file, and the reason (buffers of 256 bytes).
typedef int(WINAPI* EnvBITSGetJobErrorProc)(const char* name, char* job, char* remote, char* local, char* text);

// ---- system information ----

// A fact about the machine or the process into answer (256 bytes, ANSI);
// FALSE, answer empty, for an unknown code or when it cannot be read.
// 1 the system ("Windows 10.0 (build 19045)"), 2 the processor kind and
// count ("x64, 8"), 3 physical memory and 4 the part of it free ("8192 MB"),
// 5 the code pages ("ANSI 1251, OEM 866"), 6 the volume of the folder in
// text ("NTFS, 1200 MB free of 50000 MB"; FALSE for a missing folder);
// "true" or "false": 7 the process runs with administrator rights, 8 the
// user is an administrator, 9 starting elevated needs the user's consent
// (a limited token of an administrator), 10 the system is Wine.
typedef BOOL(WINAPI* EnvSysInfoProc)(int code, const char* text, char* answer);

// ---- progress window of a script run ----

// A handle of a window not yet shown (0 when none can be made); the update
// shows it over the main window with the title as its caption and the
// text below, and answers 0 once the user has asked to stop; the free
// closes it.
typedef DWORD_PTR(WINAPI* EnvProgressWinAllocProc)();
typedef int(WINAPI* EnvProgressWinUpdateProc)(DWORD_PTR handle, HWND mainWindow, const char* title,
                                              const char* text);
typedef void(WINAPI* EnvProgressWinFreeProc)(DWORD_PTR handle);

}  // extern "C"

// The interface version of this module, agreed with the program.
#define LVPLUG8_INTERFACE_VERSION 0x4C560801u

// The module's file name, by which the program finds it.
#define LVPLUG8_FILE_NAME "lvplug8.dll"
