// Properties of the font object.
#include "script/builtins/font_object.h"

#include "core/res_text.h"

const TFontProperty FontProperties[5] = {
    {17151, TypeString}, {22237, TypeNumber}, {22238, TypeLogical}, {22239, TypeLogical}, {TextFontCharSet, TypeNumber},
};

bool DeclareFontProperties(void* object, bool (*add)(void* object, std::string_view name, ValueType type))
{
    // Adding stops at the first refusal; the properties added before it are not taken back here.
    for (const TFontProperty& property : FontProperties)
        if (!add(object, LoadResString(property.NameText).View(), property.Type))
            return false;
    return true;
}

bool ClearFontObject(void* object, bool (*set)(void* object, std::string_view name, const ValueBuffer& value))
{
    ValueBuffer value;
    value.SetNumber(FontCharSetCleared);
    // The name is loaded from the same resource number as the last table entry, so the property
    // set is the one DeclareFontProperties declared.
    return set(object, LoadResString(TextFontCharSet).View(), value);
}
