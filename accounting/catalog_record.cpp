// Records with a code and a name.
#include "accounting/catalog_record.h"

#include <string>

#include "accounting/account_codes.h"
#include "db/tables/db_table.h"

TCatalogRecord::TCatalogRecord(TDbTable* table, TPositionContext* context) : TDbRecord(table, context)
{
    // Without both there is no row to read: the record stays blank and ReadOk stays true.
    if (!table || !context)
        return;
    // A failed read of MCOD skips MNAME; derived records combine their own reads with this ReadOk.
    ReadOk = table->GetStringField(*context, "MCOD", Code) && table->GetStringField(*context, "MNAME", Name);
}

bool TCatalogRecord::Init()
{
    Code = ShortStr();
    Name = ShortStr();
    return TDbRecord::Init();
}

bool TCatalogRecord::WriteFields(TDbTable* table, TPositionContext& context)
{
    if (!TDbRecord::WriteFields(table, context))
        return false;
    // A code longer than kAccountCodeMax is stored cut, while Code in memory stays as it is.
    if (!table->PutStringField(context, "MCOD", ShortStr(Code.View().substr(0, kAccountCodeMax))))
        return false;
    return (context.Flags & kContextKeyOnly) || table->PutStringField(context, "MNAME", Name);
}

ShortStr AccountNameOneLine(const TCatalogRecord& record)
{
    std::string name = record.Name.Str();
    // Replaced one for one, so a CR LF pair becomes two blanks.
    for (char& c : name)
        if (c == '\r' || c == '\n')
            c = ' ';
    return ShortStr(name);
}

ShortStr AccountDisplayText(const TCatalogRecord& record)
{
    const std::string text = record.Code.Str() + " \"" + AccountNameOneLine(record).Str() + "\"";
    // A text too long loses its end, closing quote included.
    return ShortStr(std::string_view(text).substr(0, ShortStr::MaxLength));
}
