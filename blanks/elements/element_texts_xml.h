// The "text", "comment" and "event_name" children that buttons and check
// boxes share in their XML forms.
#pragma once

class TBlankXmlCursor;
class TTextLine;

bool StoreElementTextsXml(TBlankXmlCursor& cursor, const TTextLine& text, const TTextLine& comment,
                          const TTextLine& eventName);
// A child that is there replaces its text; false when leaving one fails.
bool LoadElementTextsXml(TBlankXmlCursor& cursor, TTextLine& text, TTextLine& comment, TTextLine& eventName);
