#!/usr/bin/python3
"""Writes the small templates of the Word export tests (an .odt), without
LibreOffice, from the parts of make_writer_template.py.

    make_word_template.py OUT [PICTURE...] [one-chart]

The fill template holds [ORG] three times in the text and once in the page
header; the long-value tags [LONG_251] and [LONG_480] twice each; the
Writer template's table (template row [ROWS][DATE] [SUM] [NOTE]); the table
tag [LOOSE] in plain text; the inline pictures "Logo" (red) and "Stamp"
(blue), the formula "Formula", the bar chart "Sales", the line chart
"Costs"; and last the floating picture "Seal" (yellow, 1 x 1). With
"one-chart": only the picture "Logo" and then the chart "Sales". Each
PICTURE path gets a 2 x 2 green PNG written to it (for the fill to load).
"""
import os
import sys
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_writer_template as base  # noqa: E402

STYLES = """<?xml version="1.0" encoding="UTF-8"?>
<office:document-styles %s><office:automatic-styles>
<style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm"/>
<style:header-style/></style:page-layout></office:automatic-styles>
<office:master-styles><style:master-page style:name="Standard" style:page-layout-name="pm1">
<style:header><text:p>Шапка [ORG]</text:p></style:header></style:master-page></office:master-styles>
</office:document-styles>
""" % base.NS

SEAL = ('<draw:frame draw:name="Seal" text:anchor-type="paragraph" svg:x="2cm" svg:y="0.5cm" '
        'svg:width="1cm" svg:height="1cm">%s</draw:frame>' % base.image("Pictures/seal.png"))

FILL = """<?xml version="1.0" encoding="UTF-8"?>
<office:document-content %s><office:body><office:text>
<text:p>Организация: [ORG]</text:p>
<text:p>Руководитель [ORG], главный бухгалтер [ORG].</text:p>
<text:p>[LONG_251]|[LONG_480]|[LONG_251]|[LONG_480]</text:p>
<table:table table:name="Rows"><table:table-column table:number-columns-repeated="3"/>
%s%s%s
</table:table>
<text:p>Вне таблицы [LOOSE]</text:p>
<text:p>%s %s</text:p>
<text:p>%s %s %s</text:p>
<text:p>%sПечать</text:p>
</office:text></office:body></office:document-content>
""" % (base.NS, base.row("Дата", "Сумма", "Примечание"), base.row("[ROWS][DATE]", "[SUM]", "[NOTE]"),
       base.row("Итого", "", ""), base.frame("Logo", base.image("Pictures/logo.png")),
       base.frame("Stamp", base.image("Pictures/stamp.png")), base.frame("Formula", base.embedded("Object 1")),
       base.frame("Sales", base.embedded("Object 2"), "8cm", "5cm"),
       base.frame("Costs", base.embedded("Object 3"), "8cm", "5cm"), SEAL)

ONE_CHART = """<?xml version="1.0" encoding="UTF-8"?>
<office:document-content %s><office:body><office:text>
<text:p>%s %s</text:p>
</office:text></office:body></office:document-content>
""" % (base.NS, base.frame("Logo", base.image("Pictures/logo.png")),
       base.frame("Sales", base.embedded("Object 2"), "8cm", "5cm"))


def main():
    out = sys.argv[1]
    one_chart = sys.argv[-1] == "one-chart"
    pictures = sys.argv[2:-1] if one_chart else sys.argv[2:]
    sales = base.chart("bar", ["Plan", "Fact"], ["Q1", "Q2"], [[1, 2], [3, 4]])
    parts = [("content.xml", ONE_CHART if one_chart else FILL, "text/xml"),
             ("Pictures/logo.png", base.png(1, 1, (255, 0, 0)), "image/png"),
             ("Object 2/content.xml", sales, "text/xml")]
    objects = [("Object 2/", "application/vnd.oasis.opendocument.chart")]
    if not one_chart:
        parts += [("styles.xml", STYLES, "text/xml"),
                  ("Pictures/stamp.png", base.png(1, 1, (0, 0, 255)), "image/png"),
                  ("Pictures/seal.png", base.png(1, 1, (255, 255, 0)), "image/png"),
                  ("Object 1/content.xml", base.FORMULA, "text/xml"),
                  ("Object 3/content.xml", base.chart("line", ["Costs"], ["Jan", "Feb"], [[5], [6]]), "text/xml")]
        objects += [("Object 1/", "application/vnd.oasis.opendocument.formula"),
                    ("Object 3/", "application/vnd.oasis.opendocument.chart")]
    entries = [("/", "application/vnd.oasis.opendocument.text")]
    entries += [(name, kind) for name, _, kind in parts] + objects
    with zipfile.ZipFile(out, "w") as z:
        z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.text")
        for name, data, _ in parts:
            z.writestr(name, data, zipfile.ZIP_DEFLATED)
        z.writestr("META-INF/manifest.xml", base.manifest(entries), zipfile.ZIP_DEFLATED)
    for path in pictures:
        with open(path, "wb") as f:
            f.write(base.png(2, 2, (0, 255, 0)))


if __name__ == "__main__":
    main()
