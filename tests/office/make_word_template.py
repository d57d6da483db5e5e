#!/usr/bin/python3
"""Writes the Word stand-in's test template (an .odt), without LibreOffice,
from the parts of the Writer export tests' template.

    make_word_template.py OUT [PICTURE]

The page header and the text hold the tag [ORG] (the text three times); a
table's second row is the template row ([ROWS][A] and [B]) between a header
and a total row; the text holds the inline picture "Logo", the bar chart
"Sales" (Plan, Fact; Q1 1 2, Q2 3 4) and the floating picture "Stamp"
(2 cm square, 3 cm from the paragraph's left). PICTURE gets a 2 x 2 green
PNG.
"""
import os
import sys
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "sheet"))
import make_writer_template as base  # noqa: E402

STYLES = """<?xml version="1.0" encoding="UTF-8"?>
<office:document-styles %s><office:master-styles>
<style:master-page style:name="Standard"><style:header><text:p>Шапка [ORG]</text:p></style:header></style:master-page>
</office:master-styles></office:document-styles>
""" % base.NS

FLOATING = ('<draw:frame draw:name="Stamp" text:anchor-type="paragraph" svg:x="3cm" svg:y="0cm" '
            'svg:width="2cm" svg:height="2cm">%s</draw:frame>' % base.image("Pictures/stamp.png"))

CONTENT = """<?xml version="1.0" encoding="UTF-8"?>
<office:document-content %s><office:body><office:text>
<text:p>Организация: [ORG]</text:p>
<text:p>Руководитель [ORG], бухгалтер [ORG].</text:p>
<table:table table:name="Rows"><table:table-column table:number-columns-repeated="2"/>
%s%s%s
</table:table>
<text:p>[A] вне таблицы %s %s</text:p>
<text:p>%sПечать</text:p>
</office:text></office:body></office:document-content>
""" % (base.NS, base.row("Имя", "Сумма"), base.row("[ROWS][A]", "[B]"), base.row("Итого", ""),
       base.frame("Logo", base.image("Pictures/logo.png")),
       base.frame("Sales", base.embedded("Object 1"), "8cm", "5cm"), FLOATING)


def main():
    parts = [
        ("content.xml", CONTENT, "text/xml"),
        ("styles.xml", STYLES, "text/xml"),
        ("Pictures/logo.png", base.png(1, 1, (255, 0, 0)), "image/png"),
        ("Pictures/stamp.png", base.png(1, 1, (0, 0, 255)), "image/png"),
        ("Object 1/content.xml", base.chart("bar", ["Plan", "Fact"], ["Q1", "Q2"], [[1, 2], [3, 4]]), "text/xml"),
    ]
    entries = [("/", "application/vnd.oasis.opendocument.text")]
    entries += [(name, kind) for name, _, kind in parts]
    entries += [("Object 1/", "application/vnd.oasis.opendocument.chart")]
    with zipfile.ZipFile(sys.argv[1], "w") as z:
        z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.text")
        for name, data, _ in parts:
            z.writestr(name, data, zipfile.ZIP_DEFLATED)
        z.writestr("META-INF/manifest.xml", base.manifest(entries), zipfile.ZIP_DEFLATED)
    for path in sys.argv[2:]:
        with open(path, "wb") as f:
            f.write(base.png(2, 2, (0, 255, 0)))


if __name__ == "__main__":
    main()
