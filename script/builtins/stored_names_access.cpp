// The requisites and definitions stores for the built-ins.
#include "script/builtins/stored_names_access.h"

#include <memory>

#include "accounting/requisites.h"
#include "accounting/typed_value.h"

// Reaches the requisites and the definitions through one set of functions, in most of which a flag
// picks the store. Deleting and storing first change the store and then send that store's change
// notice, which is skipped when the change fails. Importing and exporting hand the file name
// straight to the chosen store and send no notice from here.
bool DeleteStoredName(std::string_view name, bool definition)
{
    if (!DeleteStoredValue(name, definition ? kStoreDefinitions : kStoreRequisites))
        return false;
    if (definition)
        NotifyDefinitionsChanged();
    else
        NotifyRequisitesChanged();
    return true;
}

bool ImportStoredNames(std::string_view fileName, bool definitions)
{
    return definitions ? ImportDefinitionsFile(fileName, true) : ImportRequisitesFile(fileName, true);
}

bool ExportStoredNames(std::string_view fileName, bool definitions)
{
    return definitions ? ExportDefinitionsFile(fileName) : ExportRequisitesFile(fileName);
}

bool StoredNameExists(std::string_view name, bool definition)
{
    // The record found is an owned copy of the pointer's target holder, released at once; only its
    // presence counts.
    return FindStoredValue(name, definition ? kStoreDefinitions : kStoreRequisites) != nullptr;
}

bool StoreRequisite(std::string_view name, std::string_view value, std::string_view comment)
{
    if (!SetRequisite(name, value, comment))
        return false;
    NotifyRequisitesChanged();
    return true;
}

bool StoreDefinition(std::string_view name, std::string_view comment, const ValueBuffer& value, unsigned char type,
                     ShortStr& storedText)
{
    if (!SetDefinition(name, comment, value, type))
        return false;
    NotifyDefinitionsChanged();
    // The definition is looked up again after the notice, so the caller gets the text as the store
    // holds it, or an empty text when there is no record or no text in it.
    const std::unique_ptr<TTypedValue> stored = FindStoredValue(name, kStoreDefinitions);
    storedText = ShortStr(stored && stored->Text ? HeapStrView(stored->Text) : std::string_view());
    return true;
}
