// The bodies of the built-ins registered in tables A and B, by family.
// Every body answers false after reporting its run-time error; the caller
// adds the message that names the built-in.
#pragma once

#include "script/compiler/builtin_descriptors.h"

#define LV_FUNCTION(name) bool name(TScriptContext* run, void* block, ValueBuffer& value, ValueType& type)
#define LV_PROCEDURE(name) bool name(TScriptContext* run, void* block)

// Numbers, logic and the period.
LV_FUNCTION(FnIf);
LV_FUNCTION(FnTrue);
LV_FUNCTION(FnFalse);
LV_FUNCTION(FnPostingFilterActive);
LV_FUNCTION(FnAbs);
LV_FUNCTION(FnExp);
LV_FUNCTION(FnLn);
LV_FUNCTION(FnWholePart);
LV_FUNCTION(FnHundredths);
LV_FUNCTION(FnMin);
LV_FUNCTION(FnMax);
LV_FUNCTION(FnRound);
LV_FUNCTION(FnRandom);
LV_FUNCTION(FnCurrentTime);
LV_FUNCTION(FnWorkingDate);
LV_FUNCTION(FnPeriodStart);
LV_FUNCTION(FnPeriodEnd);

// Strings.
LV_FUNCTION(FnSubstring);
LV_FUNCTION(FnLength);
LV_FUNCTION(FnPosition);
LV_FUNCTION(FnUpper);
LV_FUNCTION(FnLower);
LV_FUNCTION(FnCharCode);
LV_FUNCTION(FnCharOfCode);
LV_FUNCTION(FnCodePart);
LV_FUNCTION(FnNumberFromText);
LV_FUNCTION(FnIsNumber);
LV_FUNCTION(FnToText);
LV_FUNCTION(FnToTextZeros);

// Dates.
LV_FUNCTION(FnDay);
LV_FUNCTION(FnMonth);
LV_FUNCTION(FnYear);
LV_FUNCTION(FnWeekday);
LV_FUNCTION(FnWeekdayName);
LV_FUNCTION(FnMonthName);
LV_FUNCTION(FnDateFromParts);
LV_FUNCTION(FnDateInWords);
LV_FUNCTION(FnDateInWordsDd);

// Numbers in words and number lists.
LV_FUNCTION(FnNumberInWords);
LV_FUNCTION(FnNumberInEnglish);
LV_FUNCTION(FnMoneyInWords);
LV_FUNCTION(FnMoneyInWordsCents);
LV_FUNCTION(FnNumberList);

// Words and line wrap.
LV_FUNCTION(FnSplitWords);
LV_FUNCTION(FnCountWords);
LV_FUNCTION(FnWordAt);
LV_FUNCTION(FnCutLine);
LV_FUNCTION(FnWrapText);

// XML documents.
LV_FUNCTION(FnXmlCreateFile);
LV_FUNCTION(FnXmlOpenFile);
LV_FUNCTION(FnXmlSaveFile);
LV_FUNCTION(FnXmlOpenString);
LV_FUNCTION(FnXmlSaveToString);
LV_FUNCTION(FnXmlGetAttr);
LV_FUNCTION(FnXmlHasAttr);
LV_FUNCTION(FnXmlAttrCount);
LV_FUNCTION(FnXmlAttrName);
LV_FUNCTION(FnXmlGetText);
LV_FUNCTION(FnXmlLoadFromFile);
LV_FUNCTION(FnXmlStoreToFile);
LV_FUNCTION(FnXmlMove);
LV_FUNCTION(FnXmlNodeCount);
LV_FUNCTION(FnXmlNodeName);
LV_FUNCTION(FnXmlCloneCursor);
LV_PROCEDURE(ProcXmlCloseFile);
LV_PROCEDURE(ProcXmlPutAttr);
LV_PROCEDURE(ProcXmlRemoveAttr);
LV_PROCEDURE(ProcXmlPutText);
LV_PROCEDURE(ProcXmlInsertNode);
LV_PROCEDURE(ProcXmlRemoveNode);
LV_PROCEDURE(ProcXmlCopyNodes);

// Evaluating a text and testing declared names.
LV_FUNCTION(FnEvaluate);
LV_FUNCTION(FnVariableExists);
LV_FUNCTION(FnRoutineExists);

// Dialogs: a question, the input of one value (id 74 stops the program on
// Cancel, id 149 answers an empty value), the open-file dialog and a message.
LV_FUNCTION(FnAsk);
LV_FUNCTION(FnAskValueStopping);
LV_FUNCTION(FnAskValue);
LV_FUNCTION(FnChooseFile);
LV_FUNCTION(FnEditText);
LV_PROCEDURE(ProcMessage);

// Postings, the saving of the script's transaction and the work place.
LV_PROCEDURE(ProcAddPosting);
LV_PROCEDURE(ProcAddPostingsByMask);
LV_PROCEDURE(ProcAddAccount);
LV_PROCEDURE(ProcSaveTransaction);
// A typical operation's dialog.
LV_PROCEDURE(ProcShowOperationDialog);
LV_PROCEDURE(ProcCloseOperationDialog);
LV_PROCEDURE(ProcSetPostingRounding);
LV_FUNCTION(FnCurrentWorkPlace);

// New objects: a transaction, an account, a posting filter, a work table
// (opened in mode 1 or 2) and a script table (opened or created).
LV_FUNCTION(FnNewTransactionObject);
LV_FUNCTION(FnNewAccountObject);
LV_FUNCTION(FnNewPostingFilterObject);
LV_FUNCTION(FnOpenWorkTable);
LV_FUNCTION(FnOpenWorkTableMode1);

// Times and their parts, replacing text, number parts and texts, type
// names, holidays.
LV_FUNCTION(FnMakeTime);
LV_FUNCTION(FnTimeHours);
LV_FUNCTION(FnTimeMinutes);
LV_FUNCTION(FnTimeSeconds);
LV_FUNCTION(FnReplaceAll);
LV_FUNCTION(FnFraction);
LV_FUNCTION(FnNumberText);
LV_FUNCTION(FnValueTypeName);
LV_FUNCTION(FnIsHoliday);

// Named values of the window the script runs in.
LV_FUNCTION(FnNamedValue);
LV_PROCEDURE(ProcSetNamedValue);

// The engine's date picture and settings; the database server's saved
// results, use, keys and locks.
LV_FUNCTION(FnSqlDate);
LV_FUNCTION(FnEngineSetting);
LV_FUNCTION(FnServerSqlToTable);
LV_FUNCTION(FnServerInUse);
LV_FUNCTION(FnServerNewKey);
LV_FUNCTION(FnServerLock);
LV_FUNCTION(FnServerUnlock);

// Files, another script program, a library's text function and the
// program's version.
LV_FUNCTION(FnFileExists);
LV_FUNCTION(FnDeleteFile);
LV_FUNCTION(FnCopyFile);
LV_FUNCTION(FnMoveFile);
LV_FUNCTION(FnRunProgramFile);
LV_FUNCTION(FnCallDllFunction);
LV_FUNCTION(FnProgramVersion);

// The program's folders, the user's name, folder tests and making, a
// command line, a typical operation and a sound.
LV_FUNCTION(FnDatabaseFolder);
LV_FUNCTION(FnDbfFolder);
LV_FUNCTION(FnCurrentUserName);
LV_FUNCTION(FnBlankFolder);
LV_FUNCTION(FnLibraryFolder);
LV_FUNCTION(FnArchiveFolder);
LV_FUNCTION(FnFilterFolder);
LV_FUNCTION(FnSourceFolder);
LV_FUNCTION(FnCompiledProgramFolder);
LV_FUNCTION(FnCurrentFolder);
LV_FUNCTION(FnTypicalOpsFolder);
LV_FUNCTION(FnWindowsFolder);
LV_FUNCTION(FnProgramFolder);
LV_FUNCTION(FnFolderExists);
LV_PROCEDURE(ProcRunCommand);
LV_PROCEDURE(ProcMakeFolder);

// Named field lists of record lists.
LV_PROCEDURE(ProcAddField);
LV_FUNCTION(FnFieldInfo);
LV_FUNCTION(FnFieldCount);
LV_PROCEDURE(ProcRemoveField);
LV_PROCEDURE(ProcRunTypicalOperation);
LV_PROCEDURE(ProcPlaySound);
LV_FUNCTION(FnBrowseFolder);
LV_PROCEDURE(ProcOpenBlank);
LV_FUNCTION(FnChooseFromList);
LV_FUNCTION(FnRecordListSelect);
LV_FUNCTION(FnRecordListTable);

// The named field lists of record list windows.
LV_PROCEDURE(ProcAddField);
LV_FUNCTION(FnFieldInfo);
LV_FUNCTION(FnFieldCount);
LV_PROCEDURE(ProcRemoveField);

// Message box, pause, program start and command runner.
LV_FUNCTION(FnMessageBox);
LV_FUNCTION(FnRunProgram);
LV_FUNCTION(FnEnvCommand);
LV_PROCEDURE(ProcPause);

// Environment, registry and run values.
LV_FUNCTION(FnEnvValue);
LV_FUNCTION(FnEnvironmentVariable);
LV_FUNCTION(FnRegistryValue);
LV_FUNCTION(FnGetList);
LV_FUNCTION(FnSetValue);
LV_FUNCTION(FnPutList);
LV_FUNCTION(FnNewGuid);
LV_FUNCTION(FnEditionType);
LV_FUNCTION(FnEditionFamily);

// Control words, application actions and run output.
LV_PROCEDURE(ProcControlCommand);
LV_PROCEDURE(ProcReloadMenus);
LV_PROCEDURE(ProcIgnoreText);
LV_PROCEDURE(ProcHelpLink);
LV_PROCEDURE(ProcSetFindLog);
LV_PROCEDURE(ProcRedirectLogs);
LV_PROCEDURE(ProcPrint);
LV_FUNCTION(FnElementCount);

// Folders, file attributes and wildcards.
LV_FUNCTION(FnCopyFolder);
LV_FUNCTION(FnDeleteFolder);
LV_FUNCTION(FnFolderContent);
LV_FUNCTION(FnFileAttributes);
LV_FUNCTION(FnWildcardMatch);

// Downloads, mail, HTTP requests and background transfer jobs.
LV_FUNCTION(FnDownloadFile);
LV_FUNCTION(FnSendMail);
LV_FUNCTION(FnHttpRequest);
LV_FUNCTION(FnTransferAddJob);
LV_FUNCTION(FnTransferJobStatus);
LV_FUNCTION(FnTransferSetState);
LV_FUNCTION(FnTransferJobFiles);
LV_FUNCTION(FnTransferJobError);

// Requests to external modules.
LV_FUNCTION(FnModuleRequest);
