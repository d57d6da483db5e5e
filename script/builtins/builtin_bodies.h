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
LV_PROCEDURE(ProcSetPostingRounding);
LV_FUNCTION(FnCurrentWorkPlace);

// Message box, pause, program start and command runner.
LV_FUNCTION(FnMessageBox);
LV_FUNCTION(FnRunProgram);
LV_FUNCTION(FnEnvCommand);
LV_PROCEDURE(ProcPause);
