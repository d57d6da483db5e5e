// The C interface of lvbde32.dll, the program's database engine: Paradox-kind
// tables kept in SQLite files and dBASE-kind tables kept as real .DBF files.
// The program binds these entries by ordinal (BDE_ENTRIES below is the one
// table of ordinals); this header is not meant for the engine's inner types.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define BDEAPI __stdcall

// ------------------------------------------------------------ result codes --
// 16-bit results; 0 is success. The program relies on exactly these classes.
enum BdeResultCode : uint16_t {
  BDE_OK = 0,
  BDE_BOF = 0x2201,             // before the first record
  BDE_EOF = 0x2202,             // after the last record
  BDE_KEYORRECDELETED = 0x2204,
  BDE_NOCURRREC = 0x2205,       // no current record
  BDE_RECNOTFOUND = 0x2206,     // key not found
  BDE_ENDOFBLOB = 0x2207,
  BDE_CANTFINDENGINE = 0x2108,
  BDE_CANTLOADENGINE = 0x2109,
  BDE_HEADERCORRUPT = 0x2302,
  BDE_FILECORRUPT = 0x2303,
  BDE_OSEACCES = 0x2503,        // access denied by the system
  BDE_OSENOENT = 0x2501,
  BDE_KEYVIOL = 0x2601,         // key violation
  BDE_NOSUCHTABLE = 0x2704,
  BDE_INVALIDHNDL = 0x2706,
  BDE_NOSUCHINDEX = 0x270D,
  BDE_INVALIDPARAM = 0x2711,
  BDE_INVALIDFIELDNAME = 0x2715,
  BDE_NOSUCHFILTER = 0x2718,
  BDE_INVALIDDIR = 0x2722,
  BDE_NOSUCHFILE = 0x2728,
  BDE_INDEXOPEN = 0x272C,       // index already open
  BDE_NOTSUPPORTED = 0x2730,
  BDE_FLDLIMIT = 0x2736,
  BDE_NOTABLELOCKED = 0x2808,   // "not locked" answer of a release
  BDE_LOCKED = 0x2801,          // record or table locked by another user
  BDE_PDOXUSRSBUSY = 0x2804,    // private folder busy
  BDE_FILELOCKED = 0x2803,      // table in use by another user
  BDE_DIRLOCKED = 0x2806,       // private folder locked
  BDE_RECLOCKED = 0x2805,
  BDE_ALREADYLOCKED = 0x2807,   // record already locked by this session
  BDE_DIRBUSY = 0x2904,
  BDE_NOTSUFFFIELDRIGHTS = 0x2A0B,
  BDE_QRYEMPTY = 0x2A12,
  BDE_QRYSYNTAX = 0x2E01,
  BDE_QRYNOTSUPPORTED = 0x2E1E,
  BDE_INDEXOUTOFDATE = 0x2F02,
  BDE_INVALIDDATE = 0x2C01,
  BDE_INVALIDFLDTYPE = 0x2C06,
  BDE_NOTINITIALIZED = 0x2B03,
  BDE_TABLEINUSE = 0x2B05,
  BDE_EXCEPTION = 0x2B27,       // a call that raised an exception
  BDE_STILLINUSE = 0x2B32,
  BDE_TABLEEXISTS = 0x3301,
  BDE_DATALOSS = 0x2B3D,        // text not representable in the target code page
  BDE_QRYLIMIT = 0x2E40,        // a statement stopped at its database's limits of time, steps or answer size
  BDE_ENGINEVERSION = 0xFFFF,
};

// --------------------------------------------------------------- handles ---
typedef uint32_t hBdeSession;
typedef uint32_t hBdeDb;
typedef uint32_t hBdeCur;
typedef uint32_t hBdeStmt;
typedef uint32_t hBdeFilter;
typedef uint32_t hBdeObj;        // any of the above, for properties

// ------------------------------------------------------------ field types ---
enum BdeFieldType : uint16_t {
  BDE_FLD_UNKNOWN = 0, BDE_FLD_STRING = 1, BDE_FLD_DATE = 2, BDE_FLD_BLOB = 3,
  BDE_FLD_LOGICAL = 4, BDE_FLD_INT16 = 5, BDE_FLD_INT32 = 6, BDE_FLD_FLOAT = 7,
  BDE_FLD_BCD = 8, BDE_FLD_BYTES = 9, BDE_FLD_TIME = 10, BDE_FLD_UINT16 = 12,
  BDE_FLD_UINT32 = 13,
};
#define BDE_SUBTYPE_AUTOINC 29
#define BDE_SUBTYPE_MEMO 22

#define BDE_MAXNAME 31
#define BDE_MAXPATH 260
#define BDE_BCD_SIZE 34
// The engine's own file in a data folder: the place of its multi-table
// commits ("LVCOMMIT.DAT-mj..." beside it while one is under way). No data:
// a copy of the folder leaves them out.
#define BDE_COMMIT_FILE_NAME "LVCOMMIT.DAT"

// One field of a table; arrays of these travel in and out (count x size).
typedef struct BdeFieldDesc {
  uint16_t fieldNum;            // from 1
  char name[BDE_MAXNAME + 1];
  uint16_t fieldType;           // BdeFieldType
  uint16_t subType;             // 29 auto-increment
  int16_t units1;               // string width, number precision
  int16_t units2;               // decimals
  uint16_t offset;              // of the value in the record buffer
  uint16_t length;              // of the value in the record buffer
  uint16_t nullOffset;          // of the blank flag in the record buffer
} BdeFieldDesc;

typedef struct BdeIndexDesc {
  char name[BDE_MAXPATH + 1];   // Paradox secondary index name
  char tagName[BDE_MAXNAME + 1];// dBASE tag
  uint16_t indexId;
  uint8_t primary, unique, descending, maintained, subset, caseInsensitive;
  uint16_t fieldCount;
  uint16_t keyFields[16];       // field numbers from 1
  char keyExpr[221];            // dBASE expression index
} BdeIndexDesc;

typedef struct BdeTableDesc {
  char name[BDE_MAXPATH + 1];
  char driver[BDE_MAXNAME + 1]; // "PARADOX", "DBASE"; empty: by extension
  uint8_t pack;                 // restructure: pack the table
  uint16_t fieldCount;
  const BdeFieldDesc* fields;
  uint16_t indexCount;
  const BdeIndexDesc* indexes;
} BdeTableDesc;

typedef struct BdeCursorProps {
  char tableName[BDE_MAXPATH + 1];
  char driverType[BDE_MAXNAME + 1];
  uint16_t fieldCount;
  uint16_t recordSize;
  uint16_t keySize;
  uint16_t indexCount;
  uint16_t keyFieldCount;       // of the current index
  uint8_t exactCount;           // the engine knows the record count exactly
  uint8_t temporary;            // answer or temporary table
  uint8_t readOnly;
  uint8_t exclusive;
  uint8_t uniDirectional;
  uint16_t xltMode;
  char languageDriver[BDE_MAXNAME + 1];
} BdeCursorProps;

typedef struct BdeRecProps {
  uint32_t seqNo;               // from 1 in the current order
  uint32_t physRecNo;           // dBASE record number / Paradox row id
  uint8_t deleted;
  uint8_t locked;
} BdeRecProps;

// Open modes, share modes, translation modes, search conditions.
enum { BDE_READWRITE = 0, BDE_READONLY = 1 };
enum { BDE_SHARED = 0, BDE_EXCLUSIVE = 1 };
enum { BDE_XLT_NONE = 0, BDE_XLT_FIELD = 2 };
enum { BDE_KEY_EQ = 0, BDE_KEY_GT = 1, BDE_KEY_GE = 2 };
enum { BDE_NOLOCK = 0, BDE_WRITELOCK = 1, BDE_READLOCK = 2 };

// Properties (BdeGetProp / BdeSetProp).
#define BDE_PROP_DB_DEFAULTDRIVER 0x40003u   // text: "PARADOX" or "DBASE"
#define BDE_PROP_DB_FOLDERONLY 0x40100u      // 1: table files only inside the folder, each named with
                                             // its driver's own extension (set once)
// Limits of each statement run through the database (0: none): its time in
// milliseconds, its steps in thousands of the SQL machine's steps, the
// bytes of memory it may take (its answer's among them). A statement past
// one stops with BDE_QRYLIMIT.
#define BDE_PROP_DB_STATEMENTMS 0x40101u
#define BDE_PROP_DB_STATEMENTSTEPS 0x40102u
#define BDE_PROP_DB_STATEMENTBYTES 0x40103u
// Whether the statements run through the database are a client's (1, set
// once): they then reach the rows of tables only, never the engine's own
// tables, functions beyond SQL's and the engine's own, pragmas, attached
// files, schema changes or transactions of their own.
#define BDE_PROP_DB_CLIENTSQL 0x40105u
// Read only, 4 bytes: 1 when the database is a local one (its folder lies on
// this computer), 0 when it lies on another (a UNC path or a network drive).
#define BDE_PROP_DB_LOCAL 0x40106u
#define BDE_PROP_CUR_XLTMODE 0x50005u        // 0 none, 2 field translation
#define BDE_PROP_CUR_TEMPORARY 0x50010u
#define BDE_PROP_STMT_LIVENESS 0x60021u      // 0 default, 1 live, 2 static, 3 speed
#define BDE_PROP_STMT_AUXQUERIES 0x60026u
#define BDE_PROP_STMT_CONSTRAINED 0x60042u

// Session formats.
typedef struct BdeDateFormat {
  char separator[4];
  uint8_t mode;                 // 0 m/d/y, 1 d/m/y, 2 y/m/d
  uint8_t fourDigitYear, yearBiased, monthLeadingZero, dayLeadingZero;
} BdeDateFormat;
typedef struct BdeTimeFormat {
  char separator;
  uint8_t twelveHour;
  char amString[6], pmString[6];
  uint8_t seconds, milliseconds;
} BdeTimeFormat;
typedef struct BdeNumberFormat {
  char decimalSeparator, thousandSeparator;
  uint8_t decimalDigits, leadingZero;
} BdeNumberFormat;

// Filters: comparisons of a field with a constant, joined by AND; a term
// whose op carries BDE_CMP_OR is joined to the one before by OR instead (AND
// binds tighter), so a list of accepted values is one filter.
enum { BDE_CMP_EQ = 0, BDE_CMP_NE, BDE_CMP_LT, BDE_CMP_LE, BDE_CMP_GT, BDE_CMP_GE };
enum { BDE_CMP_OR = 0x8000 };
typedef struct BdeFilterTerm {
  uint16_t fieldNum;
  uint16_t op;                  // BDE_CMP_*
  const void* value;            // in the field's record-buffer form
} BdeFilterTerm;

// Error context kinds of the last error.
enum { BDE_CTX_FILE = 1, BDE_CTX_TABLE, BDE_CTX_FIELD, BDE_CTX_USER,
       BDE_CTX_FOLDER, BDE_CTX_DRIVE };

// Values of a statement's parameters (BdeQExecParams): each "?" outside
// quotes stands for the next value, which the statement gets exactly as it
// would get the literal written in its place. Text is in code page 1251 (no
// closing zero, none inside); a number's text is [-]digits[.digits].
enum { BDE_PARAM_TEXT = 1, BDE_PARAM_WHOLE = 2, BDE_PARAM_MONEY = 3, BDE_PARAM_NUMBER = 4 };
typedef struct BdeParam {
  uint16_t kind;                // BDE_PARAM_*
  uint16_t reserved;
  uint32_t length;              // text and number: its bytes
  int64_t number;               // whole: the value; money: hundredths
  const char* text;             // text and number
} BdeParam;

// The engine's version as shown to people (BdeGetSysVersionInfo): its
// number, a version text and the date of its build ("DD.MM.YYYY").
typedef struct {
  uint16_t version;
  char versionText[32];
  char dateText[16];
} BdeSysVersion;

// The users of a database (BdeOpenUserList): an in-memory table of the live
// work places that have its tables open, one record each in the order of
// their sessions: the user name (a nul-terminated text of at most 14
// characters) and the session number.
#define BDE_USERNAME_SIZE 15

// Callbacks.
#define BDE_CB_TABLECHANGED 18
typedef int (BDEAPI* BdeCallback)(uint16_t kind, uint32_t clientData, void* info);

// ------------------------------------------------------- entry points ------
// X(ordinal, name, return, parameters). The ordinal is the binding's contract:
// never renumber an entry, only add new ones at the end.
//
// Transactions (BdeBeginTran, BdeCommitTran, BdeRollbackTran) make the changes
// of Paradox-kind tables made through one database handle one unit, seen by
// other sessions only after the commit. Inside one: tables must have been
// opened through the handle before it began; table files are not created,
// deleted or rebuilt; dBASE tables, written in place, refuse changes
// (0x2730). A second begin answers 0x2730, a commit or rollback without a
// transaction 0x2711; a busy commit (0x2803) leaves the transaction open.
//
// BdeBcdFromScaled and BdeBcdToScaled carry a BCD value as a whole count of
// 10^-scale units (scale at most 18), so money never passes through a binary
// fraction; a value that does not fit answers 0x2711.
//
// Entries that hand out a name, a path or a converted text take the size of
// the caller's buffer (closing zero included) and refuse a text that does not
// fit whole with 0x2711, leaving an empty text; an error message is cut to
// the buffer instead.
//
// BdeQChangedTable gives the table file a prepared statement would change
// (an empty text for a query), found as running it would find it, without
// running it.
//
// A database opened read-only refuses every change of its own tables with
// 0x2A0B (its message says the database is open read-only); temporary,
// in-memory and answer tables, tables in the private folder, and record and
// table locks stay allowed.
#define BDE_ENTRIES(X) \
  X(1, BdeInit, uint16_t, (uint16_t version)) \
  X(2, BdeExit, uint16_t, (void)) \
  X(3, BdeStartSession, uint16_t, (const char* name, hBdeSession* session, const char* netDir)) \
  X(4, BdeCloseSession, uint16_t, (hBdeSession session)) \
  X(5, BdeSetCurrSession, uint16_t, (hBdeSession session)) \
  X(6, BdeGetSysVersion, uint16_t, (uint16_t* version)) \
  X(7, BdeSetPrivateDir, uint16_t, (const char* folder)) \
  X(8, BdeSetLockRetry, uint16_t, (int16_t seconds)) \
  X(9, BdeSetNumberFormat, uint16_t, (const BdeNumberFormat* format)) \
  X(10, BdeSetDateFormat, uint16_t, (const BdeDateFormat* format)) \
  X(11, BdeGetDateFormat, uint16_t, (BdeDateFormat* format)) \
  X(12, BdeSetTimeFormat, uint16_t, (const BdeTimeFormat* format)) \
  X(13, BdeGetNetUserName, uint16_t, (char* name, uint32_t size)) \
  X(14, BdeSetNetUserName, uint16_t, (const char* name)) \
  X(20, BdeOpenDatabase, uint16_t, (const char* name, const char* type, uint16_t openMode, uint16_t shareMode, hBdeDb* db)) \
  X(21, BdeCloseDatabase, uint16_t, (hBdeDb* db)) \
  X(22, BdeSetDirectory, uint16_t, (hBdeDb db, const char* folder)) \
  X(23, BdeGetDirectory, uint16_t, (hBdeDb db, char* folder, uint32_t size)) \
  X(24, BdeGetProp, uint16_t, (hBdeObj obj, uint32_t prop, void* value, uint16_t maxLen, uint16_t* len)) \
  X(25, BdeSetProp, uint16_t, (hBdeObj obj, uint32_t prop, uint32_t value)) \
  X(26, BdeFormFullName, uint16_t, (hBdeDb db, const char* table, const char* driver, char* fullName, uint32_t size)) \
  X(30, BdeOpenTable, uint16_t, (hBdeDb db, const char* table, const char* driver, const char* indexName, const char* tagName, uint16_t indexId, uint16_t openMode, uint16_t shareMode, uint16_t xltMode, uint8_t uniDirectional, hBdeCur* cur)) \
  X(31, BdeCloneCursor, uint16_t, (hBdeCur src, uint8_t readOnly, uint8_t uniDirectional, hBdeCur* cur)) \
  X(32, BdeCloseCursor, uint16_t, (hBdeCur* cur)) \
  X(33, BdeSwitchToIndex, uint16_t, (hBdeCur cur, const char* indexName, const char* tagName, uint16_t indexId, uint8_t keepCurrent)) \
  X(34, BdeOpenIndex, uint16_t, (hBdeCur cur, const char* indexName, uint16_t indexId)) \
  X(35, BdeAddIndex, uint16_t, (hBdeDb db, hBdeCur cur, const char* table, const char* driver, const BdeIndexDesc* index)) \
  X(36, BdeRegenIndex, uint16_t, (hBdeDb db, hBdeCur cur, const char* table, const char* driver, const char* indexName, const char* tagName, uint16_t indexId)) \
  X(37, BdeGetCursorProps, uint16_t, (hBdeCur cur, BdeCursorProps* props)) \
  X(38, BdeGetFieldDescs, uint16_t, (hBdeCur cur, BdeFieldDesc* fields)) \
  X(39, BdeGetIndexDescs, uint16_t, (hBdeCur cur, BdeIndexDesc* indexes)) \
  X(40, BdeCreateTable, uint16_t, (hBdeDb db, uint8_t overwrite, const BdeTableDesc* desc)) \
  X(41, BdeCreateTempTable, uint16_t, (hBdeDb db, const BdeTableDesc* desc, hBdeCur* cur)) \
  X(42, BdeCreateInMemTable, uint16_t, (hBdeDb db, const char* name, uint16_t fieldCount, const BdeFieldDesc* fields, hBdeCur* cur)) \
  X(43, BdeDeleteTable, uint16_t, (hBdeDb db, const char* table, const char* driver)) \
  X(44, BdeCopyTable, uint16_t, (hBdeDb db, uint8_t overwrite, const char* source, const char* driver, const char* dest)) \
  X(45, BdePackTable, uint16_t, (hBdeDb db, hBdeCur cur, const char* table, const char* driver, uint8_t regenIndexes)) \
  X(46, BdeRestructure, uint16_t, (hBdeDb db, const BdeTableDesc* desc)) \
  X(47, BdeSortTable, uint16_t, (hBdeDb db, const char* table, const char* driver, uint16_t fieldCount, const uint16_t* fields, uint8_t caseInsensitive, uint8_t descending)) \
  X(48, BdeDropIndexFile, uint16_t, (hBdeDb db, const char* table, const char* driver)) \
  X(49, BdeGetAutoIncValue, uint16_t, (hBdeDb db, const char* table, uint32_t* value)) \
  X(50, BdeSetAutoIncValue, uint16_t, (hBdeDb db, const char* table, uint32_t value)) \
  X(51, BdeIsTableShared, uint16_t, (hBdeCur cur, uint8_t* shared)) \
  X(52, BdeMakePermanent, uint16_t, (hBdeCur cur, const char* name, uint8_t overwrite)) \
  X(53, BdeBatchCopy, uint16_t, (hBdeCur source, hBdeDb db, const char* dest, const char* driver)) \
  X(60, BdeSetToBegin, uint16_t, (hBdeCur cur)) \
  X(61, BdeSetToEnd, uint16_t, (hBdeCur cur)) \
  X(62, BdeGetNextRecord, uint16_t, (hBdeCur cur, uint16_t lock, void* buf, BdeRecProps* props)) \
  X(63, BdeGetPriorRecord, uint16_t, (hBdeCur cur, uint16_t lock, void* buf, BdeRecProps* props)) \
  X(64, BdeGetRecord, uint16_t, (hBdeCur cur, uint16_t lock, void* buf, BdeRecProps* props)) \
  X(65, BdeGetRelativeRecord, uint16_t, (hBdeCur cur, int32_t offset, uint16_t lock, void* buf, BdeRecProps* props)) \
  X(66, BdeReadBlock, uint16_t, (hBdeCur cur, uint32_t* count, void* buf)) \
  X(67, BdeGetRecordCount, uint16_t, (hBdeCur cur, uint32_t* count)) \
  X(68, BdeGetExactRecordCount, uint16_t, (hBdeCur cur, uint32_t* count)) \
  X(69, BdeGetSeqNo, uint16_t, (hBdeCur cur, uint32_t* seqNo)) \
  X(70, BdeSetToSeqNo, uint16_t, (hBdeCur cur, uint32_t seqNo)) \
  X(71, BdeSetToCursor, uint16_t, (hBdeCur dest, hBdeCur src)) \
  X(72, BdeInitRecord, uint16_t, (hBdeCur cur, void* buf)) \
  X(73, BdeGetField, uint16_t, (hBdeCur cur, uint16_t field, const void* buf, void* dest, uint8_t* blank)) \
  X(74, BdePutField, uint16_t, (hBdeCur cur, uint16_t field, void* buf, const void* src)) \
  X(75, BdeOpenBlob, uint16_t, (hBdeCur cur, void* buf, uint16_t field, uint16_t openMode)) \
  X(76, BdeGetBlobSize, uint16_t, (hBdeCur cur, const void* buf, uint16_t field, uint32_t* size)) \
  X(77, BdeGetBlob, uint16_t, (hBdeCur cur, const void* buf, uint16_t field, uint32_t offset, uint32_t len, void* dest, uint32_t* read)) \
  X(78, BdePutBlob, uint16_t, (hBdeCur cur, void* buf, uint16_t field, uint32_t offset, uint32_t len, const void* src)) \
  X(79, BdeFreeBlob, uint16_t, (hBdeCur cur, void* buf, uint16_t field)) \
  X(80, BdeInsertRecord, uint16_t, (hBdeCur cur, uint16_t lock, void* buf)) \
  X(81, BdeModifyRecord, uint16_t, (hBdeCur cur, void* buf, uint8_t freeLock)) \
  X(82, BdeDeleteRecord, uint16_t, (hBdeCur cur, void* buf)) \
  X(83, BdeRelRecordLock, uint16_t, (hBdeCur cur, uint8_t all)) \
  X(84, BdeGetRecordForKey, uint16_t, (hBdeCur cur, uint8_t directKey, uint16_t fieldCount, uint16_t partLen, const void* key, void* buf)) \
  X(85, BdeSetToKey, uint16_t, (hBdeCur cur, uint16_t searchCond, uint8_t directKey, uint16_t fieldCount, uint16_t partLen, const void* key)) \
  X(86, BdeSetRange, uint16_t, (hBdeCur cur, uint16_t fieldCount1, const void* low, uint8_t lowIncl, uint16_t fieldCount2, const void* high, uint8_t highIncl)) \
  X(87, BdeResetRange, uint16_t, (hBdeCur cur)) \
  X(88, BdeAddFilter, uint16_t, (hBdeCur cur, uint16_t termCount, const BdeFilterTerm* terms, hBdeFilter* filter)) \
  X(89, BdeActivateFilter, uint16_t, (hBdeCur cur, hBdeFilter filter)) \
  X(90, BdeDeactivateFilter, uint16_t, (hBdeCur cur, hBdeFilter filter)) \
  X(91, BdeDropFilter, uint16_t, (hBdeCur cur, hBdeFilter filter)) \
  X(92, BdeForceReread, uint16_t, (hBdeCur cur)) \
  X(100, BdeAcqTableLock, uint16_t, (hBdeCur cur, uint16_t lockType)) \
  X(101, BdeRelTableLock, uint16_t, (hBdeCur cur, uint8_t all, uint16_t lockType)) \
  X(102, BdeAcqPersistTableLock, uint16_t, (hBdeDb db, const char* table, const char* driver)) \
  X(103, BdeRelPersistTableLock, uint16_t, (hBdeDb db, const char* table, const char* driver)) \
  X(104, BdeRegisterCallBack, uint16_t, (hBdeCur cur, uint16_t kind, uint32_t clientData, BdeCallback callback)) \
  X(105, BdeCheckRefresh, uint16_t, (void)) \
  X(110, BdeQAlloc, uint16_t, (hBdeDb db, hBdeStmt* stmt)) \
  X(111, BdeQPrepare, uint16_t, (hBdeStmt stmt, const char* sql)) \
  X(112, BdeQExec, uint16_t, (hBdeStmt stmt, hBdeCur* cur)) \
  X(113, BdeQFree, uint16_t, (hBdeStmt* stmt)) \
  X(114, BdeQInstantiateAnswer, uint16_t, (hBdeStmt stmt, hBdeCur answer, const char* name, const char* driver, uint8_t overwrite, hBdeCur* cur)) \
  X(115, BdeQExecDirect, uint16_t, (hBdeDb db, const char* sql, hBdeCur* cur)) \
  X(120, BdeGetErrorString, uint16_t, (uint16_t code, char* text, uint32_t size)) \
  X(121, BdeGetErrorContext, uint16_t, (uint16_t kind, char* text, uint32_t size)) \
  X(130, BdeNativeToAnsi, uint16_t, (hBdeCur cur, char* dest, uint32_t destSize, const char* src, uint32_t len, uint8_t* dataLoss)) \
  X(131, BdeAnsiToNative, uint16_t, (hBdeCur cur, char* dest, uint32_t destSize, const char* src, uint32_t len, uint8_t* dataLoss)) \
  X(132, BdeDateEncode, uint16_t, (uint16_t month, uint16_t day, int16_t year, int32_t* date)) \
  X(133, BdeDateDecode, uint16_t, (int32_t date, uint16_t* month, uint16_t* day, int16_t* year)) \
  X(134, BdeTimeEncode, uint16_t, (uint16_t hour, uint16_t minute, uint16_t msecond, uint32_t* time)) \
  X(135, BdeTimeDecode, uint16_t, (uint32_t time, uint16_t* hour, uint16_t* minute, uint16_t* msecond)) \
  X(136, BdeBcdFromFloat, uint16_t, (const double* value, uint16_t precision, uint16_t places, void* bcd)) \
  X(137, BdeBcdToFloat, uint16_t, (const void* bcd, double* value)) \
  X(140, BdeBeginTran, uint16_t, (hBdeDb db)) \
  X(141, BdeCommitTran, uint16_t, (hBdeDb db)) \
  X(142, BdeRollbackTran, uint16_t, (hBdeDb db)) \
  X(143, BdeBcdFromScaled, uint16_t, (const int64_t* units, uint16_t scale, uint16_t precision, uint16_t places, void* bcd)) \
  X(144, BdeBcdToScaled, uint16_t, (const void* bcd, uint16_t scale, int64_t* units)) \
  X(145, BdeQExecParams, uint16_t, (hBdeStmt stmt, uint16_t count, const BdeParam* params)) \
  X(146, BdeGetSysVersionInfo, uint16_t, (BdeSysVersion* info)) \
  X(147, BdeOpenUserList, uint16_t, (hBdeDb db, hBdeCur* cur)) \
  X(148, BdeQChangedTable, uint16_t, (hBdeStmt stmt, char* fullName, uint32_t size))

#define BDE_DECLARE_ENTRY(ord, name, ret, params) ret BDEAPI name params;
BDE_ENTRIES(BDE_DECLARE_ENTRY)
#undef BDE_DECLARE_ENTRY

#define BDE_ENGINE_DLL "lvbde32.dll"
#define BDE_REGISTRY_KEY "Software\\Borland\\Database Engine"
#define BDE_REGISTRY_VALUE "DLLPATH"
#define BDE_INTERFACE_VERSION 300
#define BDE_ENGINE_VERSION 500

#ifdef __cplusplus
}
#endif
