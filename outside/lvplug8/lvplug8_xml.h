// lvplug8: the XML document entries. A session holds documents and the
// cursors that name their nodes; cursors cross the boundary as texts of at
// most 255 characters ("C" and a number). Every entry is stdcall, takes the
// session first and answers 0 for success or an error kind (below), after
// which envXMLGetLastError tells the kind, the cursor or file and two
// further texts. Texts are code page 1251 and zero-terminated; output texts
// are 256-byte buffers that receive at most 255 characters.
//
// A cursor moves: the move entries, an insert (to the new node) and a
// removal (to the parent) change the node it names; a clone makes a new
// cursor on the same node. Closing a document ends all its cursors.
//
// Documents read from files or texts are bounded: at most 64 MB of text
// and 256 levels of elements; beyond that the read fails with its kind.
#pragma once

#include <windows.h>

extern "C" {

// Error kinds (the answers other than 0).
enum {
    XmlErrorCreate = 1,       // file, reason
    XmlErrorOpen = 2,         // file, reason
    XmlErrorSave = 3,         // cursor, file
    XmlErrorCursor = 4,       // cursor: not a live cursor of the session
    XmlErrorNoAttribute = 5,  // cursor, attribute name
    XmlErrorNoText = 6,       // cursor
    XmlErrorName = 7,         // cursor, the bad name
    XmlErrorParse = 8,        // file or "", description, offset
    XmlErrorTooLarge = 9,     // file or "", size, limit
    XmlErrorTooDeep = 10,     // file or "", depth, limit
    XmlErrorPosition = 11,    // cursor
    XmlErrorSession = 12,     // no such session
    XmlErrorMoveCode = 13,    // cursor, the move code: not one of the codes below
    XmlErrorArgument = 20,    // cursor, the argument
};

// Move codes of envXMLMoveTo.
enum {
    XmlMoveRoot = 1,
    XmlMoveFirstChild = 2,
    XmlMoveLastChild = 3,
    XmlMoveParent = 4,
    XmlMovePrevious = 5,
    XmlMoveNext = 6,
    XmlMoveFirstSibling = 7,
    XmlMoveLastSibling = 8,
};

typedef int(WINAPI* EnvXmlCreateSessionProc)();
typedef int(WINAPI* EnvXmlCloseSessionProc)(int session);
// file, declaration ("version='1.0' encoding='windows-1251'"), root name,
// unused text; the cursor names the root element.
typedef int(WINAPI* EnvXmlCreateFileProc)(int session, const char* file, const char* declaration,
                                          const char* root, const char* unused, char* cursor);
typedef int(WINAPI* EnvXmlOpenFileProc)(int session, const char* file, const char* unused, char* cursor);
// mode "F"; file nullptr: the document's own file.
typedef int(WINAPI* EnvXmlSaveFileProc)(int session, const char* cursor, const char* mode, const char* file,
                                        int* saved);
typedef int(WINAPI* EnvXmlOpenStringProc)(int session, const char* text, const char* unused, char* cursor);
// The whole document as text in a global memory block the caller frees.
typedef int(WINAPI* EnvXmlSaveToStringProc)(int session, const char* cursor, const char* unused, HGLOBAL* text);
typedef int(WINAPI* EnvXmlCursorProc)(int session, const char* cursor);
typedef int(WINAPI* EnvXmlGetAttrProc)(int session, const char* cursor, const char* name, char* value);
typedef int(WINAPI* EnvXmlHasAttrProc)(int session, const char* cursor, const char* name, int* present);
typedef int(WINAPI* EnvXmlPutAttrProc)(int session, const char* cursor, const char* name, const char* value);
typedef int(WINAPI* EnvXmlRemoveAttrProc)(int session, const char* cursor, const char* name);
typedef int(WINAPI* EnvXmlCountProc)(int session, const char* cursor, int* count);
// index 0-based; for node names -1 is the cursor's own node.
typedef int(WINAPI* EnvXmlNameAtProc)(int session, const char* cursor, int index, char* name);
typedef int(WINAPI* EnvXmlGetTextProc)(int session, const char* cursor, char* text);
typedef int(WINAPI* EnvXmlPutTextProc)(int session, const char* cursor, const char* text);
// cursor, what ("" or "TEXT": the node's text, else an attribute's name),
// file, unused: loads the file's text into it or stores it into the file.
typedef int(WINAPI* EnvXmlFileTransferProc)(int session, const char* cursor, const char* what, const char* file,
                                            const char* unused, int* done);
typedef int(WINAPI* EnvXmlMoveByNameProc)(int session, const char* cursor, const char* name, int* moved);
typedef int(WINAPI* EnvXmlMoveByIntProc)(int session, const char* cursor, int value, int* moved);
// position 0-based; -1 appends.
typedef int(WINAPI* EnvXmlInsertNodeProc)(int session, const char* cursor, const char* name, int position);
// Copies the child elements of the source's node (only child n when n is
// 0 or more) to the end of the target's node.
typedef int(WINAPI* EnvXmlCopyNodesProc)(int session, const char* target, const char* source, int n);
typedef int(WINAPI* EnvXmlCloneCursorProc)(int session, const char* cursor, char* clone);
// The last error's kind (0: none, -1: no such session) and its texts.
typedef int(WINAPI* EnvXmlGetLastErrorProc)(int session, char* cursor, char* extra1, char* extra2);

}  // extern "C"
