// The registry: the fixed lists of tables A and B and their registration.
#include "script/builtins/builtin_tables.h"

#include "core/res_text.h"
#include "script/builtins/account_builtins.h"
#include "script/builtins/account_delete_builtins.h"
#include "script/builtins/argument_forms.h"
#include "script/builtins/balance_builtins.h"
#include "script/builtins/builtin_bodies.h"
#include "script/builtins/control_builtins.h"
#include "script/builtins/document_builtins.h"
#include "script/builtins/environment_builtins.h"
#include "script/builtins/journal_builtins.h"
#include "script/builtins/object_classes.h"
#include "script/builtins/office_builtins.h"
#include "script/builtins/period_builtins.h"
#include "script/builtins/script_table_methods.h"
#include "script/builtins/spreadsheet_forms.h"
#include "script/builtins/work_table_builtins.h"
#include "script/builtins/xml_api.h"
#include "script/runtime/system_variables.h"
#include "script/runtime/text_lines.h"
#include "script/runtime/builtin_seams.h"
#include "script/runtime/run_context.h"
#include "script/runtime/script_messages.h"

// Turns two fixed tables of rows into the name lists and id tables that hold the script functions
// and procedures, and takes them down again. BuiltinsInit registers the argument forms first and
// then walks both tables; a row becomes a descriptor that Enter puts into its id slot and, if the
// name is still free, into the name list. Descriptors whose name is taken go to an extra list kept
// for each table. A row that fails undoes its whole table, so registration leaves a table either
// complete or absent. Registered keeps the outcome of the start-up until BuiltinsDone clears it.
bool (*RegisterChartFunction)() = nullptr;

namespace {

// Written by BuiltinsInit and BuiltinsDone only; calling RegisterFunctions or ReleaseFunctions on
// its own leaves it as it was.
bool Registered = false;

// One row of table A, passed field by field to RegisterBuiltin. For example, {21, 17053, 6, 2, 2,
// FnSubstring} takes slot 21, loads its name from text 17053 and gets form 6, result type 2 and
// kind 2. Rows may share a body, as ids 5 and 151 do, but not an id: the second row would be
// refused its slot and the whole registration would fail.
struct TFunctionEntry {
    // Chooses the slot in the id table, so the position of the row does not matter for it and gaps
    // such as 98 to 103 leave their slots unset. Position does matter for names: of two rows with
    // the same name, the earlier one keeps it in the name list.
    std::uint16_t Id;
    std::uint16_t NameText;  // 0: the name "?"
    std::uint16_t Form;
    ValueType Result;
    // Goes into the descriptor unchanged. RegisterFunction passes 0 in this place and
    // RegisterConstFunction passes BuiltinConstantSafe.
    std::uint16_t Kind;
    FunctionBody Body;
};

// One row of table B. It has no result type or kind because RegisterProcedure fills in TypeNone
// and 0. Ids and names are independent of table A: text 17082 names both function 94 and procedure
// 6 without a clash, since each table has its own name list and id table.
struct TProcedureEntry {
    std::uint16_t Id;
    std::uint16_t NameText;
    std::uint16_t Form;
    // Null in several rows, such as ids 1 and 52. Such a row is still registered with its name,
    // form and id, so the descriptor exists but carries no body.
    ProcedureBody Body;
};

// Table A, in the order of the function ids: id, name text (0: "?"), form,
// result type, kind, body (nullptr: the body joins with its family).
const TFunctionEntry FunctionTable[] = {
    {1, 0, 4, 0, 2, FnIf},
    {2, 17042, 0, 4, 2, FnTrue},
    {3, 17043, 0, 4, 2, FnFalse},
    {4, 17096, 2, 2, 0, FnNumberList},
    {5, 17065, 0, 4, 0, FnPostingFilterActive},
    {6, 17041, 1, 1, 2, FnAbs},
    {7, 17040, 1, 1, 2, FnExp},
    {8, 17039, 1, 1, 2, FnLn},
    {9, 17031, 3, 1, 2, FnDay},
    {10, 17032, 3, 1, 2, FnMonth},
    {11, 17033, 3, 1, 2, FnYear},
    {12, 17034, 3, 1, 2, FnWeekday},
    {13, 17035, 1, 2, 2, FnWeekdayName},
    {14, 17036, 1, 2, 2, FnMonthName},
    {15, 17071, 0, 7, 2, FnCurrentTime},
    {16, 17028, 5, 3, 2, FnDateFromParts},
    {17, 17026, 1, 2, 2, FnNumberInWords},
    {18, 17027, 1, 2, 2, FnNumberInEnglish},
    {19, 17066, 1, 2, 2, FnMoneyInWords},
    {20, 17067, 1, 2, 2, FnMoneyInWordsCents},
    {21, 17053, 6, 2, 2, FnSubstring},
    {22, 17025, 2, 1, 2, FnLength},
    {23, 17015, 7, 2, 0, FnAccountName},
    {24, 17017, 7, 2, 0, FnAccountUnit},
    {25, 17047, 2, 4, 0, FnAccountExists},
    {26, 17048, 7, 4, 0, FnAccountIsGroup},
    {27, 17050, 7, 4, 0, FnAccountIsActive},
    {28, 17051, 7, 4, 0, FnAccountIsPassive},
    {29, 17052, 7, 4, 0, FnAccountKeepsQuantities},
    {30, 17049, 2, 1, 0, FnCodeLevels},
    {31, 17115, 7, 4, 0, FnAccountHasFixedPrice},
    {32, 17018, 1, 1, 2, FnWholePart},
    {33, 17019, 1, 1, 2, FnHundredths},
    {34, 17020, 8, 2, 0, FnCodePart},
    {35, 17021, 2, 1, 2, FnNumberFromText},
    {36, 17022, 2, 4, 2, FnIsNumber},
    {37, 17038, 9, 0, 2, FnMin},
    {38, 17037, 9, 0, 2, FnMax},
    {39, 17024, 10, 2, 2, FnToText},
    {40, 17023, 10, 2, 2, FnToTextZeros},
    {41, 17029, 3, 2, 2, FnDateInWords},
    {42, 17030, 3, 2, 2, FnDateInWordsDd},
    {43, 17012, 0, 3, 2, FnWorkingDate},
    {44, 17013, 0, 3, 0, FnPeriodStart},
    {45, 17014, 0, 3, 0, FnPeriodEnd},
    {46, 17016, 11, 1, 0, FnAccountPrice},
    {47, 17054, 3, 1, 0, FnTransactionOfDate},
    {48, 17055, 0, 1, 0, FnTransactionCount},
    {49, 17056, 1, 1, 0, FnPostingCount},
    {50, 17057, 1, 3, 0, FnTransactionDate},
    {51, 17058, 1, 1, 0, FnTransactionWorkPlace},
    {52, 17059, 1, 2, 0, FnTransactionDocument},
    {53, 17060, 12, 2, 0, FnTransactionComment},
    {54, 17061, 13, 2, 0, FnPostingDebit},
    {55, 17062, 13, 2, 0, FnPostingCredit},
    {56, 17063, 13, 1, 0, FnPostingSum},
    {57, 17064, 13, 1, 0, FnPostingQuantity},
    {58, 17000, 14, 1, 0, FnOpeningDebit},
    {59, 17001, 14, 1, 0, FnOpeningCredit},
    {60, 17002, 15, 1, 0, FnDebitTurnover},
    {61, 17003, 15, 1, 0, FnCreditTurnover},
    {62, 17004, 16, 1, 0, FnClosingDebit},
    {63, 17005, 16, 1, 0, FnClosingCredit},
    {64, 17006, 14, 1, 0, FnOpeningDebitQuantity},
    {65, 17007, 14, 1, 0, FnOpeningCreditQuantity},
    {66, 17008, 15, 1, 0, FnDebitTurnoverQuantity},
    {67, 17009, 15, 1, 0, FnCreditTurnoverQuantity},
    {68, 17010, 16, 1, 0, FnClosingDebitQuantity},
    {69, 17011, 16, 1, 0, FnClosingCreditQuantity},
    {70, 17104, 0, 1, 0, FnWorkTableRowCount},
    {71, 17107, 0, 1, 0, FnWorkTableRowNumber},
    {72, 17101, 2, 0, 0, FnWorkTableField},
    {73, 17068, 17, 4, 0, FnAsk},
    {74, 17069, 18, 0, 0, FnAskValueStopping},
    {75, 17136, 1, 8, 0, FnNewTransactionObject},
    {76, 17137, 2, 9, 0, FnNewAccountObject},
    {77, 17098, 19, 11, 0, FnOpenWorkTable},
    {78, 17097, 19, 11, 0, FnOpenWorkTableMode1},
    {79, 17147, 20, 12, 0, FnNewPostingFilterObject},
    {80, 17144, 28, 1, 0, FnRecordListSelect},
    {81, 17119, 2, 2, 2, FnUpper},
    {82, 17120, 2, 2, 2, FnLower},
    {83, 17121, 1, 2, 2, FnCharOfCode},
    {84, 17122, 2, 1, 2, FnCharCode},
    {85, 17123, 22, 1, 2, FnPosition},
    {86, 17124, 24, 4, 0, FnVariableExists},
    {87, 17213, 29, 1, 0, FnRecordListSelect},
    {88, 17214, 25, 4, 0, FnRoutineExists},
    {89, 17216, 26, 4, 0, FnEvaluate},
    {90, 17225, 0, 2, 2, FnProgramVersion},
    {91, 17116, 7, 1, 0, FnAccountBalanceSum},
    {92, 17117, 7, 1, 0, FnAccountBalanceQuantity},
    {93, 17118, 7, 1, 0, FnAccountBalancePrice},
    {94, 17082, 23, 1, 2, FnRound},
    {95, 17149, 21, 13, 0, FnOpenTextFileRead},
    {96, 17150, 21, 13, 0, FnOpenTextFileCreate},
    {97, 17212, 27, 2, 0, FnSelectAccount},
    {104, 17230, 2, 4, 0, FnFileExists},
    {105, 17231, 32, 4, 0, FnCopyFile},
    {106, 17232, 32, 4, 0, FnMoveFile},
    {107, 17233, 2, 4, 0, FnDeleteFile},
    {108, 17234, 33, 2, 0, FnChooseFile},
    {109, 17236, 34, 4, 0, FnRunProgramFile},
    {110, 17237, 1, 1, 0, FnRandom},
    {111, 17241, 51, 4, 0, FnDeleteOrMergeAccount},
    {112, 17242, 1, 4, 0, FnDeleteTransaction},
    {114, 23503, 52, 16, 0, FnOpenScriptTable},
    {115, 23504, 53, 16, 0, FnCreateScriptTable},
    {116, 23505, 56, 16, 0, FnScriptTableQuery},
    {117, 23506, 0, 4, 0, FnScriptDatabaseUsable},
    {118, 22199, 58, 1, 0, FnChooseFromList},
    {119, 22207, 0, 2, 0, FnDatabaseFolder},
    {120, 22208, 0, 2, 0, FnDbfFolder},
    {121, 22209, 3, 2, 0, FnSqlDate},
    {122, 17247, 61, 4, 0, FnServerSqlToTable},
    {123, 17246, 0, 4, 0, FnServerInUse},
    {124, 17248, 63, 4, 0, FnCallDllFunction},
    {125, 17251, 86, 2, 0, FnBrowseFolder},
    {126, 17252, 0, 2, 0, FnCurrentUserName},
    {127, 17253, 64, 2, 0, FnBlankFolder},
    {128, 17254, 0, 2, 0, FnLibraryFolder},
    {129, 17255, 0, 2, 0, FnArchiveFolder},
    {130, 17256, 0, 2, 0, FnFilterFolder},
    {131, 17257, 0, 2, 0, FnSourceFolder},
    {132, 17258, 0, 2, 0, FnCompiledProgramFolder},
    {133, 17259, 0, 2, 0, FnCurrentFolder},
    {134, 17260, 0, 2, 0, FnTypicalOpsFolder},
    {135, 17262, 2, 4, 0, FnRequisiteExists},
    {136, 17264, 2, 4, 0, FnDefinitionExists},
    {137, 17265, 65, 7, 2, FnMakeTime},
    {138, 17266, 67, 1, 2, FnTimeHours},
    {139, 17267, 67, 1, 2, FnTimeMinutes},
    {140, 17268, 67, 1, 2, FnTimeSeconds},
    {141, 17269, 0, 2, 0, FnWindowsFolder},
    {142, 17273, 69, 2, 0, FnReplaceAll},
    {143, 17274, 1, 1, 2, FnFraction},
    {144, 17275, 1, 2, 0, FnNumberText},
    {145, 17276, 70, 2, 0, FnValueTypeName},
    {146, 17278, 2, 0, 0, FnNamedValue},
    {147, 17281, 3, 4, 0, FnIsHoliday},
    {148, 17282, 72, 4, 0, FnAccountIsAnalytic},
    {149, 17285, 73, 0, 0, FnAskValue},
    {150, 17288, 75, 2, 0, FnEngineSetting},
    {151, 17289, 0, 4, 0, FnPostingFilterActive},
    {152, 17290, 0, 1, 0, FnCurrentWorkPlace},
    {154, 17292, 0, 2, 0, FnCurrentEntryName},
    {155, 17296, 0, 4, 0, FnAccountFilterOn},
    {156, 17307, 79, 1, 0, FnAztecBarcode},
    {157, 17311, 80, 2, 0, FnMessageBox},
    {158, 17317, 85, 1, 0, FnRunProgram},
    {159, 17319, 0, 2, 0, FnNewGuid},
    {160, 17322, 87, 4, 0, FnCopyFolder},
    {161, 17323, 2, 4, 0, FnDeleteFolder},
    {162, 17324, 88, 4, 0, FnFolderContent},
    {163, 17330, 133, 3, 0, FnPeriodDate},
    {164, 17331, 90, 4, 0, FnDownloadFile},
    {165, 17335, 93, 4, 0, FnFillTemplate},
    {166, 17338, 2, 4, 1, FnIsDate},
    {167, 17339, 94, 1, 0, FnServerNewKey},
    {168, 17340, 95, 4, 0, FnServerLock},
    {169, 17341, 96, 4, 0, FnServerUnlock},
    {170, 17342, 97, 4, 0, FnReplaceAccountCode},
    {171, 17343, 0, 2, 0, FnEmptyText},
    {172, 17344, 98, 1, 2, FnSplitWords},
    {173, 17345, 99, 1, 2, FnCountWords},
    {174, 17346, 100, 2, 2, FnWordAt},
    {175, 17347, 101, 2, 2, FnCutLine},
    {176, 17348, 102, 2, 2, FnWrapText},
    {177, 17350, 103, 4, 0, FnExportDocument},
    {178, 17351, 104, 4, 0, FnEnvCommand},
    {179, 17352, 0, 2, 0, FnEditionType},
    {180, 17353, 0, 2, 0, FnEditionFamily},
    {181, 17354, 2, 2, 0, FnEnvironmentVariable},
    {182, 17355, 105, 2, 0, FnRegistryValue},
    {183, 17356, 106, 4, 0, FnOpenAccountWindow},
    {184, 17359, 109, 2, 0, FnXmlCreateFile},
    {185, 17360, 139, 2, 0, FnXmlOpenFile},
    {186, 17361, 110, 4, 0, FnXmlSaveFile},
    {187, 17363, 111, 2, 0, FnXmlGetAttr},
    {189, 17365, 111, 4, 0, FnXmlHasAttr},
    {190, 17366, 2, 2, 0, FnXmlGetText},
    {191, 17368, 114, 4, 0, FnXmlMove},
    {192, 17371, 2, 1, 0, FnXmlNodeCount},
    {193, 17372, 116, 2, 0, FnXmlNodeName},
    {194, 17373, 2, 2, 0, FnXmlCloneCursor},
    {195, 17382, 117, 1, 0, FnTransferAddJob},
    {196, 17383, 118, 1, 0, FnTransferJobStatus},
    {197, 17384, 119, 1, 0, FnTransferSetState},
    {198, 17385, 120, 1, 0, FnTransferJobFiles},
    {199, 17386, 121, 1, 0, FnTransferJobError},
    {200, 17387, 122, 4, 0, FnExportChart},
    {201, 10295, 0, 4, 0, nullptr},
    {202, 17418, 0, 2, 0, FnProgramFolder},
    {203, 17419, 2, 4, 1, FnFolderExists},
    {204, 17420, 124, 4, 0, FnFireViewerEvent},
    {205, 17422, 2, 2, 0, FnEnvValue},
    {206, 17428, 126, 2, 0, FnFieldText},
    {207, 17430, 128, 4, 0, FnSendMail},
    {210, 17436, 129, 4, 0, FnXmlLoadFromFile},
    {211, 17437, 129, 4, 0, FnXmlStoreToFile},
    {212, 17438, 130, 4, 0, FnHttpRequest},
    {213, 17439, 131, 4, 0, FnGetList},
    {214, 17446, 132, 4, 0, FnSetValue},
    {215, 17451, 152, 4, 0, FnViewerCommand},
    {216, 17452, 134, 4, 0, FnProgressWindow},
    {217, 17453, 2, 1, 0, FnXmlAttrCount},
    {218, 17454, 135, 2, 0, FnXmlAttrName},
    {219, 17456, 137, 4, 0, FnModuleRequest},
    {220, 17468, 138, 4, 0, FnFileAttributes},
    {221, 17509, 142, 1, 0, FnElementCount},
    {222, 17518, 143, 4, 0, FnWildcardMatch},
    {223, 17521, 131, 4, 0, FnPutList},
    {224, 17526, 145, 2, 0, FnFieldInfo},
    {225, 17527, 146, 1, 0, FnFieldCount},
    {226, 17535, 21, 13, 0, FnOpenTextFileAppend},
    {227, 17544, 148, 16, 0, FnCloneScriptTable},
    {228, 17545, 0, 16, 0, FnRecordListTable},
    {229, 17567, 153, 2, 0, FnXmlOpenString},
    {230, 17568, 154, 4, 0, FnXmlSaveToString},
    {231, 17569, 155, 4, 0, FnEditText},
};

// Table B: id, name text, form, body.
const TProcedureEntry ProcedureTable[] = {
    {1, 17075, 0, nullptr},
    {2, 17083, 0, nullptr},
    {3, 17079, 35, ProcAddPosting},
    {4, 17080, 59, ProcAddPostingsByMask},
    {5, 17081, 38, ProcShowOperationDialog},
    {6, 17082, 44, ProcSetPostingRounding},
    {7, 17088, 0, nullptr},
    {8, 17089, 36, ProcSaveTransaction},
    {9, 17090, 37, ProcAddAccount},
    {10, 17127, 0, nullptr},
    {11, 17128, 0, nullptr},
    {12, 17091, 39, ProcInsertLines},
    {13, 17092, 39, ProcDeleteLines},
    {14, 17093, 40, ProcOutputField},
    {15, 17094, 41, ProcFrame},
    {16, 17095, 1, ProcPageBreak},
    {17, 17098, 19, ProcWorkTableOpen},
    {18, 17097, 19, ProcWorkTableCreate},
    {19, 17100, 0, ProcWorkTableClose},
    {20, 17101, 42, ProcWorkTableSetField},
    {21, 17102, 0, ProcWorkTableAppend},
    {22, 17103, 0, ProcWorkTableNext},
    {23, 17105, 0, ProcWorkTableStore},
    {24, 17106, 1, ProcWorkTableGoTo},
    {25, 17099, 43, ProcWorkTableSort},
    {26, 17070, 151, ProcMessage},
    {27, 17135, 0, nullptr},
    {28, 17145, 0, ProcJournalFilterOn},
    {29, 17146, 0, ProcJournalFilterOff},
    {30, 17148, 0, nullptr},
    {32, 17235, 2, ProcRunCommand},
    {33, 17238, 46, ProcShareNames},
    {34, 17249, 2, ProcMakeFolder},
    {36, 17261, 66, ProcSetRequisite},
    {37, 17263, 66, ProcSetDefinition},
    {38, 17270, 2, ProcRunTypicalOperation},
    {39, 17271, 68, ProcOpenBlank},
    {40, 17272, 2, ProcFocusField},
    {41, 17277, 2, ProcWaiterText},
    {42, 17279, 71, ProcCallRoutines},
    {43, 17280, 2, ProcPlaySound},
    {44, 17286, 74, ProcSetNamedValue},
    {45, 17294, 0, ProcAccountFilterOn},
    {46, 17295, 0, ProcAccountFilterOff},
    {47, 17304, 77, ProcStyledField},
    {48, 17306, 78, ProcImage},
    {49, 17312, 2, ProcDeleteDefinition},
    {50, 17313, 2, ProcDeleteRequisite},
    {51, 17318, 1, ProcPause},
    {52, 17308, 0, nullptr},
    {53, 17309, 0, nullptr},
    {54, 17325, 0, ProcReloadMenus},
    {55, 17326, 2, ProcIgnoreText},
    {56, 17327, 89, ProcPrint},
    {57, 17328, 123, ProcLoadDataFile},
    {58, 17329, 123, ProcSaveDataFile},
    {59, 17332, 0, ProcClearSubstitutions},
    {60, 17333, 91, ProcAddSubstitution},
    {61, 17334, 92, ProcAddTableCell},
    {62, 17337, 2, ProcSetFindLog},
    {63, 17349, 2, ProcControlCommand},
    {64, 17357, 107, ProcCloseOperationDialog},
    {65, 17358, 108, ProcSetPeriod},
    {66, 17362, 2, ProcXmlCloseFile},
    {67, 17364, 112, ProcXmlPutAttr},
    {68, 17367, 113, ProcXmlPutText},
    {69, 17369, 115, ProcXmlInsertNode},
    {70, 17370, 2, ProcXmlRemoveNode},
    {71, 17421, 2, ProcHelpLink},
    {72, 17427, 125, ProcCopyLines},
    {73, 17429, 127, ProcSetField},
    {74, 17431, 2, ProcRedirectLogs},
    {75, 17450, 111, ProcXmlRemoveAttr},
    {76, 17455, 136, ProcXmlCopyNodes},
    {77, 17469, 140, ProcSpreadsheet},
    {78, 17525, 144, ProcAddField},
    {79, 17528, 147, ProcRemoveField},
    {80, 17552, 149, ProcButton},
    {81, 17570, 156, ProcTextSize},
};


// Row 1 of table A has text id 0 and is therefore entered as "?". The string is returned by value,
// so a View() of it must be used within the same full expression, as the registration loops do.
ShortStr EntryName(std::uint16_t textId) { return textId == 0 ? ShortStr("?") : LoadResString(textId); }

// The id table refers to the same descriptors as the name list, so the two are released together.
// Either pointer may be null, which lets MakeTable use this to clean up after only one allocation
// succeeded.
template <class Table, class Ids>
void DisposeTable(Table*& list, Ids*& ids)
{
    if (list != nullptr)
        DisposeObject(list);
    // The parameters are references to the caller's pointers; clearing them means that a second
    // release finds nothing and does not free the same object twice.
    list = nullptr;
    delete ids;
    ids = nullptr;
}

// Replaces whatever the two pointers held, so registering again starts from empty tables. On
// failure both pointers are null, never just one of them. The capacity must cover the highest id
// of the table, not its number of rows, or Enter is refused the slot.
bool MakeTable(TBuiltinList*& list, TBuiltinIdTable*& ids, std::uint16_t capacity)
{
    DisposeTable(list, ids);
    // The nothrow form yields null instead of an exception, so one test below covers a failure of
    // either allocation.
    list = new (std::nothrow) TBuiltinList;
    ids = new (std::nothrow) TBuiltinIdTable(capacity);
    // Valid() is asked only after the null tests, and covers an id table that was allocated but is
    // not usable.
    if (list == nullptr || ids == nullptr || !ids->Valid()) {
        DisposeTable(list, ids);
        return false;
    }
    return true;
}

// Descriptors whose name was already taken in their table: reachable by id
// only, owned here.
TBuiltinList* FunctionsById = nullptr;
// Kept apart from FunctionsById so that releasing or rebuilding one table leaves the other table's
// descriptors alone.
TBuiltinList* ProceduresById = nullptr;

// Takes a new descriptor into one table: first the id slot, then the name list or, for a repeated
// name, the extra list. The extra pointer is a reference because that list is made only when the
// first repeated name turns up.
bool Enter(TBuiltinList* list, TBuiltinList*& extra, TBuiltinIdTable* ids, TBuiltinDescriptor* descriptor,
           std::uint16_t id)
{
    if (list == nullptr || ids == nullptr || descriptor == nullptr)
        return false;
    // The slot is claimed before any list is touched, so a refused id leaves the name list
    // unchanged. At this point nothing else refers to the descriptor, which is why it can be
    // disposed of here.
    if (!ids->Set(id, descriptor)) {
        DisposeObject(descriptor);
        return false;
    }
    std::int32_t index = 0;
    // When the name is not found, LocateKey leaves in index the place where it belongs. Inserting
    // exactly there keeps the order that later searches by name depend on; for names A and C, a
    // new B would go in at 1.
    if (!list->LocateKey(descriptor, index)) {
        list->InsertAt(index, descriptor);
        // Reading the item back confirms that the insertion took place before success is reported.
        return list->ItemAt(index) == descriptor;
    }
    // The name keeps its first descriptor; this one lives on by id.
    if (extra == nullptr)
        extra = new (std::nothrow) TBuiltinList;
    if (extra == nullptr)
        return false;
    // Lets the extra list hold equal names side by side. This is needed from the third descriptor
    // of one name on: the first is in the name list, and the second and third both land here.
    extra->Duplicates = true;
    extra->AddItem(descriptor);
    return true;
}

// Clears the pointer as well, so Enter makes a fresh list when the next registration meets a
// repeated name.
void DisposeExtra(TBuiltinList*& extra)
{
    if (extra != nullptr)
        DisposeObject(extra);
    extra = nullptr;
}

}  // namespace

// The common path for functions: RegisterFunction, RegisterConstFunction and the table rows all
// end here. BuiltinFunctions and BuiltinFunctionIds must exist already, as Enter refuses when
// either is null; RegisterFunctions creates them before its loop.
bool RegisterBuiltin(std::string_view name, FunctionBody body, int formId, ValueType resultType,
                     std::uint16_t functionId, std::uint16_t kind)
{
    // Create takes the procedure body second and the function body third, so a function leaves the
    // second null. The form is looked up at this moment, which is why the forms have to be
    // registered before the functions.
    TBuiltinDescriptor* descriptor =
        TBuiltinDescriptor::Create(name, nullptr, body, FormById(formId), resultType, functionId, kind);
    return Enter(BuiltinFunctions, FunctionsById, BuiltinFunctionIds, descriptor, functionId);
}

// For a function with kind 0; the other values go through unchanged.
bool RegisterFunction(std::string_view name, FunctionBody body, int formId, ValueType resultType,
                      std::uint16_t functionId)
{
    return RegisterBuiltin(name, body, formId, resultType, functionId, 0);
}

// Differs from RegisterFunction only in the kind, which marks the descriptor as
// BuiltinConstantSafe.
bool RegisterConstFunction(std::string_view name, FunctionBody body, int formId, ValueType resultType,
                           std::uint16_t functionId)
{
    return RegisterBuiltin(name, body, formId, resultType, functionId, BuiltinConstantSafe);
}

bool RegisterProcedure(std::string_view name, ProcedureBody body, int formId, std::uint16_t functionId)
{
    // The mirror image of RegisterBuiltin: here the function body is null, and a procedure has no
    // result, hence TypeNone.
    TBuiltinDescriptor* descriptor =
        TBuiltinDescriptor::Create(name, body, nullptr, FormById(formId), TypeNone, functionId, 0);
    return Enter(BuiltinProcedures, ProceduresById, BuiltinProcedureIds, descriptor, functionId);
}

// Builds table A from nothing each time it is called. The result is true only when every row was
// entered; after a failure the name list, the id table and the extra list are all gone.
bool RegisterFunctions()
{
    // MakeTable releases only the name list and the id table, so descriptors left in the extra
    // list by an earlier registration have to be released separately.
    DisposeExtra(FunctionsById);
    if (!MakeTable(BuiltinFunctions, BuiltinFunctionIds, FunctionIdCapacity))
        return false;
    for (const TFunctionEntry& entry : FunctionTable) {
        bool ok = true;
        // With the hook set, the row's own name, form, result and body are not used and the hook
        // must register the function itself. It is called after the tables are made and on each
        // rebuild, so a hook set later takes effect only at the next RegisterFunctions. If it
        // answers false, the whole table fails like for any other row.
        if (entry.Id == ChartFunctionId && RegisterChartFunction != nullptr)
            ok = RegisterChartFunction();
        else
            ok = RegisterBuiltin(EntryName(entry.NameText).View(), entry.Body, entry.Form, entry.Result, entry.Id,
                                 entry.Kind);
        if (!ok) {
            // Rows entered before the failing one are dropped too, so a half-filled table is not
            // left behind.
            DisposeTable(BuiltinFunctions, BuiltinFunctionIds);
            DisposeExtra(FunctionsById);
            return false;
        }
    }
    return true;
}

// Works like RegisterFunctions for table B but has no hook, so each row goes through
// RegisterProcedure. A failure here releases table B only; table A stays registered.
bool RegisterProcedures()
{
    DisposeExtra(ProceduresById);
    if (!MakeTable(BuiltinProcedures, BuiltinProcedureIds, ProcedureIdCapacity))
        return false;
    // The temporary from EntryName lives until the call in the condition has returned, so the view
    // passed as the name stays valid while the descriptor is being made.
    for (const TProcedureEntry& entry : ProcedureTable)
        if (!RegisterProcedure(EntryName(entry.NameText).View(), entry.Body, entry.Form, entry.Id)) {
            DisposeTable(BuiltinProcedures, BuiltinProcedureIds);
            DisposeExtra(ProceduresById);
            return false;
        }
    return true;
}

bool ReleaseFunctions()
{
    // Has to be read before the release, which sets both pointers to null. A second call in a row
    // therefore answers false, though it is harmless.
    const bool existed = BuiltinFunctions != nullptr && BuiltinFunctionIds != nullptr;
    DisposeTable(BuiltinFunctions, BuiltinFunctionIds);
    DisposeExtra(FunctionsById);
    return existed;
}

// The result tells whether table B was there, not whether releasing it worked.
bool ReleaseProcedures()
{
    const bool existed = BuiltinProcedures != nullptr && BuiltinProcedureIds != nullptr;
    DisposeTable(BuiltinProcedures, BuiltinProcedureIds);
    DisposeExtra(ProceduresById);
    return existed;
}

// Resets the state that runs share, registers the parts and then installs the services that reach
// into the built-ins. The answer covers the registrations only; the steps around them report
// nothing.
bool BuiltinsInit()
{
    ResetBatchRouting();
    RunStateMakers.XmlApi = MakeRunXmlApi;
    InstallVariableStore();
    // Assigning a default-made value drops whatever the collecting of messages had stored before
    // this start.
    MessageCollectState = TMessageCollectState();
    // The order matters: descriptors fetch their form through FormById while they are made, so the
    // forms come before both tables. The chain stops at the first false, so if RegisterFunctions
    // fails, for instance, neither the procedures nor the object classes are set up.
    Registered = RegisterCompileForms() && RegisterMethodForms() && RegisterFunctions() && RegisterProcedures() &&
                 InstallObjectClasses() && InstallTextLinesObject();
    // Runs whether or not the registration succeeded, so callers have to go by the returned value
    // or BuiltinsRegistered.
    InstallBuiltinSeams();
    // Setting "insert_text" to a plain text inserts it as the list form does.
    SystemValueServices.InsertText = InsertRunText;
    return Registered;
}

bool BuiltinsDone()
{
    // Cleared before anything is released, so BuiltinsRegistered no longer answers true once the
    // tables start to go.
    Registered = false;
    // The reverse of the start-up: the descriptors were made with forms from the form table, so
    // both tables go before the method forms and the form table.
    return ReleaseFunctions() && ReleaseProcedures() && ReleaseMethodForms() && FormTableFree();
}

// Reports the last BuiltinsInit, not the present state of the tables.
bool BuiltinsRegistered() { return Registered; }

// Counts rows, which is less than the highest id because some ids are skipped, so it cannot serve
// as the bound of a loop over ids.
int FunctionTableSize() { return int(std::size(FunctionTable)); }
// For example, the ids of table B run to 81 but 31 and 35 have no row, which gives 79.
int ProcedureTableSize() { return int(std::size(ProcedureTable)); }
