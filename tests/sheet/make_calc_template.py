#!/usr/bin/python3
"""Writes the seed template of the Calc template fill tests and the
pictures it uses, without LibreOffice:

    make_calc_template.py DIR [COLUMNS MUTANTS]

DIR/fill_template.ods has two sheets. "Main":
  A1 "Дата: {date}"      B1 "{sum}"
  A2 "{note}" on the multi-line marker (background #cc99ff, wrapped)
  A3 "[rows]"  B3 "NAME"  C3 "SUM"  D3 "Итого: SUM"   (a 0.8 cm row)
  A4 "[none]"  B4 "gone"
  A5 "[one]"   B5 "ONE"
  E7 "^[cols]" E8 "HEAD"                              (a 3 cm column E)
and the pictures "Stamp" (first) and "Logo". "Second": A1 "{pos}",
A2 "{named}", A3 "{date}".
The pictures are PNG files of distinct sizes: stamp 4x2, logo 6x3 (inside
the template), new1 8x4 and new2 10x5 (beside it).
With COLUMNS (the number of columns a sheet of this suite has) and MUTANTS,
also DIR/edge_template.ods, whose one sheet has the "^" tag "^[edge]" in
its last column, and DIR/mutant_N.ods (N from 0): the seed with its
content.xml changed in a few seeded places (odd N: digits and letters of
texts replaced; even N: bytes replaced, spans dropped or doubled), packed again
with correct checksums.
"""
import os
import random
import struct
import sys
import zipfile
import zlib


def png(width, height, rgb):
    raw = b"".join(b"\0" + bytes(rgb) * width for _ in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
      'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
      'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
      'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
      'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
      'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" '
      'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" '
      'xmlns:xlink="http://www.w3.org/1999/xlink"')


def cell(text, style=None):
    if text is None:
        return "<table:table-cell/>"
    attr = ' table:style-name="%s"' % style if style else ""
    return '<table:table-cell%s office:value-type="string"><text:p>%s</text:p></table:table-cell>' % (
        attr, text)


def row(cells, style=None):
    attr = ' table:style-name="%s"' % style if style else ""
    return "<table:table-row%s>%s</table:table-row>" % (attr, "".join(cell(*c) if isinstance(c, tuple)
                                                                      else cell(c) for c in cells))


def frame(name, href, x):
    return ('<draw:frame draw:name="%s" svg:x="%dcm" svg:y="0.5cm" svg:width="2cm" svg:height="1cm">'
            '<draw:image xlink:href="%s" xlink:type="simple" xlink:show="embed" '
            'xlink:actuate="onLoad"/></draw:frame>' % (name, x, href))


def document(tables, shapes=""):
    return ('<?xml version="1.0" encoding="UTF-8"?>'
            '<office:document-content %s office:version="1.2"><office:automatic-styles>'
            '<style:style style:name="co1" style:family="table-column">'
            '<style:table-column-properties style:column-width="3cm"/></style:style>'
            '<style:style style:name="ro1" style:family="table-row">'
            '<style:table-row-properties style:row-height="0.8cm" '
            'style:use-optimal-row-height="false"/></style:style>'
            '<style:style style:name="ce1" style:family="table-cell">'
            '<style:table-cell-properties fo:background-color="#cc99ff" fo:wrap-option="wrap"/>'
            '</style:style></office:automatic-styles><office:body><office:spreadsheet>%s'
            '</office:spreadsheet></office:body></office:document-content>') % (NS, tables)


def edge_content(columns):
    edge = '<table:table-cell table:number-columns-repeated="%d"/>' % (columns - 1)
    return document('<table:table table:name="Edge"><table:table-row>%s%s</table:table-row>'
                    '<table:table-row>%s%s</table:table-row></table:table>'
                    % (edge, cell("^[edge]"), edge, cell("E")))


def mutate(data, seed):
    r = random.Random(seed)
    data = bytearray(data)
    if seed % 2:
        # Digits anywhere and letters of texts changed only: the XML stays
        # well formed and the suite loads what it makes of it.
        places, in_text = [], False
        for i, b in enumerate(data):
            in_text = (in_text or b == ord(">")) and b != ord("<")
            if chr(b).isdigit() or (in_text and chr(b).isalnum()):
                places.append(i)
        for at in r.sample(places, 6):
            data[at] = ord(r.choice("0123456789abcdefxyzAZ"))
        return bytes(data)
    for _ in range(r.randint(1, 4)):
        at = r.randrange(len(data))
        span = r.randint(1, 40)
        how = r.randrange(3)
        if how == 0:
            data[at] = r.choice(b'<>/"=&;#x0 \xd0')
        elif how == 1:
            del data[at:at + span]
        else:
            data[at:at] = data[at:at + span]
    return bytes(data)


def write_ods(path, xml, pictures=True):
    with zipfile.ZipFile(path, "w") as z:
        z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.spreadsheet")
        z.writestr("META-INF/manifest.xml", MANIFEST, zipfile.ZIP_DEFLATED)
        z.writestr("content.xml", xml, zipfile.ZIP_DEFLATED)
        if pictures:
            z.writestr("Pictures/stamp.png", png(4, 2, (255, 0, 0)))
            z.writestr("Pictures/logo.png", png(6, 3, (0, 255, 0)))


def content():
    main = "".join([
        '<table:table-column table:number-columns-repeated="4"/>',
        '<table:table-column table:style-name="co1"/>',
        row(["Дата: {date}", "{sum}"]),
        row([("{note}", "ce1")]),
        row(["[rows]", "NAME", "SUM", "Итого: SUM"], "ro1"),
        row(["[none]", "gone"]),
        row(["[one]", "ONE"]),
        row([None]),
        row([None, None, None, None, "^[cols]"]),
        row([None, None, None, None, "HEAD"]),
    ])
    second = row(["{pos}"]) + row(["{named}"]) + row(["{date}"])
    shapes = "<table:shapes>%s%s</table:shapes>" % (frame("Stamp", "Pictures/stamp.png", 8),
                                                     frame("Logo", "Pictures/logo.png", 11))
    return document('<table:table table:name="Main">%s%s</table:table>'
                    '<table:table table:name="Second">%s</table:table>' % (shapes, main, second))


MANIFEST = ('<?xml version="1.0" encoding="UTF-8"?>'
            '<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" '
            'manifest:version="1.2">'
            '<manifest:file-entry manifest:full-path="/" '
            'manifest:media-type="application/vnd.oasis.opendocument.spreadsheet"/>'
            '<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>'
            '<manifest:file-entry manifest:full-path="Pictures/stamp.png" manifest:media-type="image/png"/>'
            '<manifest:file-entry manifest:full-path="Pictures/logo.png" manifest:media-type="image/png"/>'
            '</manifest:manifest>')


def main():
    folder = sys.argv[1]
    seed = content().encode("utf-8")
    write_ods(os.path.join(folder, "fill_template.ods"), seed)
    for name, size, rgb in (("new1.png", (8, 4), (0, 0, 255)), ("new2.png", (10, 5), (9, 9, 9))):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(png(size[0], size[1], rgb))
    if len(sys.argv) > 3:
        write_ods(os.path.join(folder, "edge_template.ods"),
                  edge_content(int(sys.argv[2])).encode("utf-8"), False)
        for n in range(int(sys.argv[3])):
            write_ods(os.path.join(folder, "mutant_%d.ods" % n), mutate(seed, n))

if __name__ == "__main__":
    main()
