// The requisites and definitions stores for the built-ins.
#include "script/builtins/stored_names_access.h"

#include "accounting/requisites.h"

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
