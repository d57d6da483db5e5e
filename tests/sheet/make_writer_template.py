#!/usr/bin/python3
"""Writes the small Writer template of the Writer export tests (an .odt),
without LibreOffice.

    make_writer_template.py OUT [PICTURE...]

The template holds the tag [ORG] three times; a table whose second row is
the template row ([ROWS] in its first cell, the placeholders [DATE], [SUM]
and [NOTE]) between a header and a total row; two pictures, "Logo" (red)
and "Stamp" (blue); and three embedded objects in this order: the formula
"Formula", the bar chart "Sales" and the line chart "Costs". Each PICTURE
path given gets a 2 x 2 green PNG written to it (for the fill to load).
"""
import struct
import sys
import zipfile
import zlib

NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
      'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
      'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
      'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
      'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" '
      'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
      'xmlns:xlink="http://www.w3.org/1999/xlink" '
      'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" '
      'xmlns:chart="urn:oasis:names:tc:opendocument:xmlns:chart:1.0" '
      'office:version="1.2"')


def png(width, height, rgb):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(
            ">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    rows = b"".join(b"\0" + bytes(rgb) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def cell(text):
    return '<table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>' % text


def row(*texts):
    return "<table:table-row>%s</table:table-row>" % "".join(cell(t) for t in texts)


def frame(name, inner, width="2cm", height="2cm"):
    return ('<draw:frame draw:name="%s" text:anchor-type="as-char" svg:width="%s" svg:height="%s">%s'
            '</draw:frame>' % (name, width, height, inner))


def image(path):
    return '<draw:image xlink:href="%s" xlink:type="simple" xlink:show="embed" xlink:actuate="onLoad"/>' % path


def embedded(folder):
    return ('<draw:object xlink:href="./%s" xlink:type="simple" xlink:show="embed" '
            'xlink:actuate="onLoad"/>' % folder)


CONTENT = """<?xml version="1.0" encoding="UTF-8"?>
<office:document-content %s><office:body><office:text>
<text:p>Организация: [ORG]</text:p>
<text:p>Руководитель [ORG], главный бухгалтер [ORG].</text:p>
<table:table table:name="Rows"><table:table-column table:number-columns-repeated="3"/>
%s%s%s
</table:table>
<text:p>%s %s</text:p>
<text:p>%s %s %s</text:p>
</office:text></office:body></office:document-content>
""" % (NS, row("Дата", "Сумма", "Примечание"), row("[ROWS][DATE]", "[SUM]", "[NOTE]"), row("Итого", "", ""),
       frame("Logo", image("Pictures/logo.png")), frame("Stamp", image("Pictures/stamp.png")),
       frame("Formula", embedded("Object 1")), frame("Sales", embedded("Object 2"), "8cm", "5cm"),
       frame("Costs", embedded("Object 3"), "8cm", "5cm"))

FORMULA = """<?xml version="1.0" encoding="UTF-8"?>
<math xmlns="http://www.w3.org/1998/Math/MathML"><semantics><mi>x</mi>
<annotation encoding="StarMath 5.0">x</annotation></semantics></math>
"""


def chart(kind, series, categories, values):
    header = "<table:table-row>%s%s</table:table-row>" % (
        "<table:table-cell><text:p/></table:table-cell>",
        "".join(cell(s) for s in series))
    body = "".join(
        "<table:table-row>%s%s</table:table-row>" % (
            cell(c), "".join('<table:table-cell office:value-type="float" office:value="%s">'
                             '<text:p>%s</text:p></table:table-cell>' % (v, v) for v in vs))
        for c, vs in zip(categories, values))
    last = chr(ord("A") + len(series))
    n = len(categories) + 1
    plot = "".join(
        '<chart:series chart:values-cell-range-address="local-table.$%s$2:.$%s$%d" '
        'chart:label-cell-address="local-table.$%s$1"/>' % (chr(66 + i), chr(66 + i), n, chr(66 + i))
        for i in range(len(series)))
    return """<?xml version="1.0" encoding="UTF-8"?>
<office:document-content %s><office:body><office:chart>
<chart:chart chart:class="chart:%s" svg:width="8cm" svg:height="5cm">
<chart:plot-area table:cell-range-address="local-table.$A$1:.$%s$%d" chart:data-source-has-labels="both">
<chart:axis chart:dimension="x" chart:name="primary-x"><chart:categories table:cell-range-address="local-table.$A$2:.$A$%d"/></chart:axis>
<chart:axis chart:dimension="y" chart:name="primary-y"/>%s</chart:plot-area>
<table:table table:name="local-table">
<table:table-header-columns><table:table-column/></table:table-header-columns>
<table:table-columns><table:table-column table:number-columns-repeated="%d"/></table:table-columns>
<table:table-header-rows>%s</table:table-header-rows><table:table-rows>%s</table:table-rows>
</table:table></chart:chart></office:chart></office:body></office:document-content>
""" % (NS, kind, last, n, n, plot, len(series), header, body)


def manifest(entries):
    lines = ['<manifest:file-entry manifest:full-path="%s" manifest:media-type="%s"/>' % e for e in entries]
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<manifest:manifest '
            'xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2">'
            + "".join(lines) + "</manifest:manifest>\n")


def main():
    out = sys.argv[1]
    parts = [
        ("content.xml", CONTENT, "text/xml"),
        ("Pictures/logo.png", png(1, 1, (255, 0, 0)), "image/png"),
        ("Pictures/stamp.png", png(1, 1, (0, 0, 255)), "image/png"),
        ("Object 1/content.xml", FORMULA, "text/xml"),
        ("Object 2/content.xml", chart("bar", ["Plan", "Fact"], ["Q1", "Q2"], [[1, 2], [3, 4]]), "text/xml"),
        ("Object 3/content.xml", chart("line", ["Costs"], ["Jan", "Feb"], [[5], [6]]), "text/xml"),
    ]
    entries = [("/", "application/vnd.oasis.opendocument.text")]
    entries += [(name, kind) for name, _, kind in parts]
    entries += [("Object 1/", "application/vnd.oasis.opendocument.formula"),
                ("Object 2/", "application/vnd.oasis.opendocument.chart"),
                ("Object 3/", "application/vnd.oasis.opendocument.chart")]
    with zipfile.ZipFile(out, "w") as z:
        z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.text")
        for name, data, _ in parts:
            z.writestr(name, data, zipfile.ZIP_DEFLATED)
        z.writestr("META-INF/manifest.xml", manifest(entries), zipfile.ZIP_DEFLATED)
    for path in sys.argv[2:]:
        with open(path, "wb") as f:
            f.write(png(2, 2, (0, 255, 0)))


if __name__ == "__main__":
    main()
