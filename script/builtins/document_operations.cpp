/*
 * Defines the two shared operation tables, whose entries all start null.
 */
#include "script/builtins/document_operations.h"

TDocumentOperations DocumentOperations;
TDialogFieldOperations DialogFieldOperations;
