"""The Word stand-in's requests (outside/wordstub): its documents live in
Writer here, one request a Word call. Documents, ranges, the selection and
shapes are numbered per connection; a range is the main text, a text range
(a cursor that follows edits), a table row or the place after one.

    request: command (byte), argument count (32 bits), the arguments
    answer:  one value (an array of values where a call gives several)

Loaded by lvoffice_helper.py, which hands over its wire format with bind().
"""
import functools
import os
import re

import uno

H = None  # the helper's globals

NEW, CLOSE, SAVE, CONTENT, FIND, SELECT, SELECTION, INFO, SELECT_ROW, COPY, DELETE, \
    COLLAPSE, PASTE, SELECT_START, INLINES, FLOATS, SHAPE_GET, SHAPE_PUT, SHAPE_RANGE, \
    SHAPE_DELETE, ADD_INLINE, ADD_FLOAT, ADD_CHART, CHART_GET, CHART_SET = range(1, 26)

MAX_ARGS = 16
MAX_WORD_PATH = 32768
CHART_CLSID = "12dcae26-281f-416f-a234-c3086127382e"
CHART_PROGID = "Excel.Chart.8"
POINT = 2540 / 72  # 1/100 mm a point
# Writer filters by Word's file format numbers and by extension.
FILTERS = {"odt": "writer8", "doc": "MS Word 97", "docx": "MS Word 2007 XML",
           "rtf": "Rich Text Format", "pdf": "writer_pdf_Export", "txt": "Text"}
# Wrap types (0 square, 1 tight, 2 through, 3 in front, 4 top and bottom,
# 5 behind) as Writer's surround and opacity.
WRAP_SURROUND = {0: "PARALLEL", 1: "DYNAMIC", 2: "THROUGH", 3: "THROUGH", 4: "NONE", 5: "THROUGH"}
# Relative positions (margin, page, column or paragraph, character or line).
HORI_RELATION = {0: 8, 1: 7, 2: 0, 3: 2}
VERT_RELATION = {0: 8, 1: 7, 2: 0, 3: 9}
CHART_SERVICES = {"bar": "com.sun.star.chart.BarDiagram", "line": "com.sun.star.chart.LineDiagram",
                  "pie": "com.sun.star.chart.PieDiagram", "area": "com.sun.star.chart.AreaDiagram",
                  "scatter": "com.sun.star.chart.XYDiagram", "donut": "com.sun.star.chart.DonutDiagram",
                  "radar": "com.sun.star.chart.NetDiagram"}


def bind(helper_globals):
    global H
    H = helper_globals


def fail(text):
    raise H["CallError"](H["DISP_E_EXCEPTION"], text)


class Ref:
    """A range: kind "content" (the main text), "text" (a cursor), "row" or
    "after" (a cursor in the first cell of the row), "shape"."""
    __slots__ = ("doc", "kind", "cursor", "shape")

    def __init__(self, doc, kind, cursor=None, shape=None):
        self.doc, self.kind, self.cursor, self.shape = doc, kind, cursor, shape

    def copy(self):
        cursor = self.cursor
        if cursor is not None:
            cursor = cursor.getText().createTextCursorByRange(cursor)
        return Ref(self.doc, self.kind, cursor, self.shape)


class Doc:
    def __init__(self, model):
        self.model = model
        self.selection = Ref(self, "text", model.Text.createTextCursor())


class State:
    def __init__(self):
        self.objects = {}
        self.next_id = 1
        self.clipboard = None  # the copied row's cell texts

    def add(self, obj):
        oid = self.next_id
        self.next_id += 1
        self.objects[oid] = obj
        return oid

    def get(self, oid, kind):
        obj = self.objects.get(oid)
        if not isinstance(obj, kind):
            fail("the object %r is gone" % (oid,))
        return obj


class Args:
    def __init__(self, values):
        self.values = values

    def _at(self, i):
        if i >= len(self.values):
            raise H["ProtocolError"]("argument %d missing" % i)
        return self.values[i]

    def int(self, i):
        vt, v = self._at(i)
        if vt not in H["INT_VTS"] and vt != H["VT_BOOL"]:
            raise H["ProtocolError"]("argument %d is no integer" % i)
        return int(v)

    def real(self, i):
        vt, v = self._at(i)
        if vt not in H["INT_VTS"] and vt not in H["REAL_VTS"]:
            raise H["ProtocolError"]("argument %d is no number" % i)
        v = float(v)
        if v != v or abs(v) > 1e9:
            raise H["ProtocolError"]("argument %d out of range" % i)
        return v

    def text(self, i):
        vt, v = self._at(i)
        if vt != H["VT_BSTR"]:
            raise H["ProtocolError"]("argument %d is no text" % i)
        return v

    def array(self, i):
        vt, v = self._at(i)
        if vt != H["VT_ARRAY_VARIANT"]:
            raise H["ProtocolError"]("argument %d is no array" % i)
        return v


def state_of(client):
    state = getattr(client, "word_state", None)
    if state is None:
        state = client.word_state = State()
    return state


def handle(client, r):
    command = r.unpack("B")
    count = r.unpack("I")
    if count > MAX_ARGS:
        raise H["ProtocolError"]("too many arguments")
    args = Args([r.value() for _ in range(count)])
    if r.pos != len(r.data):
        raise H["ProtocolError"]("trailing bytes")
    handler = HANDLERS.get(command)
    if handler is None:
        raise H["ProtocolError"]("unknown Word request %d" % command)
    return H["reply_ok"](ok(handler(client, state_of(client), args)))


def ok(value=None):
    if value is None:
        return (H["VT_EMPTY"], None)
    if isinstance(value, bool):
        return (H["VT_BOOL"], -1 if value else 0)
    if isinstance(value, int):
        return (H["VT_I4"], value)
    if isinstance(value, float):
        return (H["VT_R8"], value)
    if isinstance(value, str):
        return (H["VT_BSTR"], value)
    return (H["VT_ARRAY_VARIANT"], [ok(v) for v in value])


def desktop(client):
    office = client.server.office
    office.ensure()
    return office, office.smgr.createInstanceWithContext("com.sun.star.frame.Desktop", office.ctx)


def local_file(path):
    return uno.fileUrlToSystemPath(H["windows_path_url"](path))


# ------------------------------------------------------------ documents --

def cmd_new(client, state, a):
    template = a.text(0)
    if len(template) > MAX_WORD_PATH:
        raise H["ProtocolError"]("path too long")
    _, top = desktop(client)
    props = [H["prop"]("Hidden", True)]
    if template:
        local = local_file(template)
        if not os.path.isfile(local):
            fail("'%s' could not be found" % template)
        # Only documents: a compound file (.doc, .dot), a zip package (.docx,
        # .dotx, .odt, .ott) or RTF; LibreOffice would take any file as text.
        with open(local, "rb") as f:
            head = f.read(8)
        if not (head.startswith(b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") or head.startswith(b"PK\x03\x04")
                or head.startswith(b"{\\rtf")):
            fail("'%s' is not a Word document" % template)
        props.append(H["prop"]("AsTemplate", True))
        url = H["windows_path_url"](template)
    else:
        url = "private:factory/swriter"
    model = top.loadComponentFromURL(url, "_blank", 0, tuple(props))
    if model is None:
        fail("the document could not be opened")
    if not model.supportsService("com.sun.star.text.TextDocument"):
        model.close(True)
        fail("'%s' is not a Word document" % template)
    return state.add(Doc(model))


def cmd_close(client, state, a):
    doc = state.get(a.int(0), Doc)
    state.objects.pop(a.int(0), None)
    doc.model.close(True)


def cmd_save(client, state, a):
    """kind: a key of FILTERS, or empty for the file name's extension."""
    doc = state.get(a.int(0), Doc)
    path, kind = a.text(1), a.text(2)
    if len(path) > MAX_WORD_PATH or not path:
        fail("the file name is not valid")
    if kind and kind not in FILTERS:
        fail("the file format is not supported")
    ext = os.path.splitext(path)[1].lower().lstrip(".")
    name = FILTERS[kind] if kind else FILTERS.get(ext, FILTERS["docx"])  # Word's own format by default
    doc.model.storeToURL(H["windows_path_url"](path), (H["prop"]("FilterName", name), H["prop"]("Overwrite", True)))


def forget(client):
    """The connection ended: its documents are closed."""
    state = getattr(client, "word_state", None)
    if state is None:
        return
    for obj in list(state.objects.values()):
        if isinstance(obj, Doc):
            try:
                obj.model.close(True)
            except Exception:
                pass
    state.objects.clear()


def cmd_content(client, state, a):
    return state.add(Ref(state.get(a.int(0), Doc), "content"))


# --------------------------------------------------------------- ranges --

def same(x, y):
    try:
        return x == y
    except Exception:
        return False


def table_of(rng):
    try:
        return rng.getPropertyValue("TextTable")
    except Exception:
        return None


def in_body(doc, rng):
    """Whether the range lies in the main text's own paragraphs (the
    comparison refuses ranges of other texts)."""
    text = doc.model.Text
    try:
        text.compareRegionStarts(rng, text.getStart())
        return True
    except Exception:
        return False


def in_main_text(doc, rng):
    if in_body(doc, rng):
        return True
    table = table_of(rng)
    while table is not None:
        anchor = table.getAnchor()
        if in_body(doc, anchor):
            return True
        table = table_of(anchor)
    return False


def row_index(cell_name):
    m = re.match(r"[A-Za-z]+(\d+)", cell_name or "")
    if not m:
        fail("the table has merged rows")
    return int(m.group(1)) - 1


def row_cells(table, row):
    """Names of the row's cells, left to right."""
    names = [n for n in table.getCellNames() if re.fullmatch(r"[A-Za-z]+%d" % (row + 1), n)]

    def column(name):
        letters = re.match(r"[A-Za-z]+", name).group(0)
        value = 0
        for ch in letters:
            value = value * 52 + (ord(ch) - 65 if ch.isupper() else ord(ch) - 97 + 26) + 1
        return value
    return sorted(names, key=column)


def row_of_ref(ref):
    cell = ref.cursor.getPropertyValue("Cell")
    return table_of(ref.cursor), row_index(cell.CellName)


def within(ref, cand):
    if ref.kind == "content":
        return in_main_text(ref.doc, cand)
    if ref.kind == "text":
        text = ref.cursor.getText()
        if not same(text, cand.getText()):
            return False
        try:
            return text.compareRegionStarts(ref.cursor, cand) >= 0 and text.compareRegionEnds(cand, ref.cursor) >= 0
        except Exception:
            return False
    if ref.kind == "row":
        table, row = row_of_ref(ref)
        other = table_of(cand)
        if other is None or table is None or other.Name != table.Name:
            return False
        try:
            cell = cand.getPropertyValue("Cell")
        except Exception:
            return False
        return cell is not None and row_index(cell.CellName) == row
    return False


def cmd_find(client, state, a):
    ref = state.get(a.int(0), Ref)
    what, case, replace_with, mode = a.text(1), a.int(2) != 0, a.text(3), a.int(4)
    if not what:
        return False
    model = ref.doc.model
    descriptor = model.createSearchDescriptor()
    descriptor.SearchString = what
    descriptor.SearchCaseSensitive = case
    descriptor.SearchRegularExpression = False
    found = model.findAll(descriptor)
    hits = []
    for i in range(found.getCount() if found is not None else 0):
        cand = found.getByIndex(i)
        if within(ref, cand):
            hits.append(cand)
            if mode != 2:
                break
    if not hits:
        return False
    if mode == 0:  # the range moves onto what was found
        ref.kind, ref.cursor = "text", hits[0].getText().createTextCursorByRange(hits[0])
        return True
    for cand in hits:
        cand.setString(replace_with)
    return True


def cmd_select(client, state, a):
    ref = state.get(a.int(0), Ref)
    ref.doc.selection = ref.copy() if ref.kind != "content" else Ref(
        ref.doc, "text", ref.doc.model.Text.createTextCursorByRange(ref.doc.model.Text))
    return None


def cmd_selection(client, state, a):
    doc = state.get(a.int(0), Doc)
    return state.add(doc.selection.copy())


def cmd_info(client, state, a):
    doc, what = state.get(a.int(0), Doc), a.int(1)
    sel = doc.selection
    if what != 12:
        fail("information %d is not offered" % what)
    if sel.kind in ("row", "after"):
        return True
    return sel.cursor is not None and table_of(sel.cursor) is not None


def cmd_select_row(client, state, a):
    doc = state.get(a.int(0), Doc)
    sel = doc.selection
    if sel.cursor is None or table_of(sel.cursor) is None:
        fail("the selection is not in a table")
    table, row = row_of_ref(sel)
    first = table.getCellByName(row_cells(table, row)[0])
    doc.selection = Ref(doc, "row", first.createTextCursor())


def cmd_copy(client, state, a):
    doc = state.get(a.int(0), Doc)
    sel = doc.selection
    if sel.kind != "row":
        fail("only a table row is copied")
    table, row = row_of_ref(sel)
    state.clipboard = [table.getCellByName(n).getString() for n in row_cells(table, row)]
    return "\t".join(state.clipboard) + "\r\n"


def cmd_delete(client, state, a):
    doc = state.get(a.int(0), Doc)
    sel = doc.selection
    if sel.kind == "row":
        table, row = row_of_ref(sel)
        rows = table.getRows()
        if rows.getCount() <= 1:
            table.dispose()
        else:
            rows.removeByIndex(row, 1)
        doc.selection = Ref(doc, "text", doc.model.Text.createTextCursor())
    elif sel.kind == "text":
        sel.cursor.setString("")
    else:
        fail("nothing to delete")


def cmd_collapse(client, state, a):
    doc, direction = state.get(a.int(0), Doc), a.int(1)
    sel = doc.selection
    if sel.kind == "row" and direction == 0:
        sel.kind = "after"
    elif sel.kind == "text":
        if direction == 0:
            sel.cursor.collapseToEnd()
        else:
            sel.cursor.collapseToStart()


def cmd_paste(client, state, a):
    ref = state.get(a.int(0), Ref)
    if ref.kind != "after" or state.clipboard is None:
        fail("only a copied row is pasted below a row")
    table, row = row_of_ref(ref)
    old = row_cells(table, row)
    table.getRows().insertByIndex(row + 1, 1)
    names = [re.sub(r"\d+$", str(row + 2), n) for n in old]
    for name, value in zip(names, state.clipboard):
        cell = table.getCellByName(name)
        if cell is not None:
            cell.setString(value)
    ref.kind, ref.cursor = "row", table.getCellByName(names[0]).createTextCursor()


def cmd_select_start(client, state, a):
    doc = state.get(a.int(0), Doc)
    doc.selection = Ref(doc, "text", doc.model.Text.createTextCursor())
    doc.selection.cursor.gotoStart(False)


# --------------------------------------------------------------- shapes --

def shape_key(doc):
    text = doc.model.Text

    def body_anchor(shape):
        rng = shape.getAnchor()
        table = table_of(rng)
        while table is not None:
            rng = table.getAnchor()
            table = table_of(rng)
        return rng

    def compare(x, y):
        try:
            return -text.compareRegionStarts(body_anchor(x), body_anchor(y))
        except Exception:
            return 0
    return functools.cmp_to_key(compare)


def is_chart(shape):
    try:
        return shape.supportsService("com.sun.star.text.TextEmbeddedObject") and \
            shape.CLSID.lower() == CHART_CLSID
    except Exception:
        return False


def main_text_shapes(doc, inline):
    shapes = []
    # The frames by name: the draw page's index can run ahead of its objects
    # while Writer still lays a hidden document out.
    frames = [collection.getByName(name)
              for collection in (doc.model.getGraphicObjects(), doc.model.getEmbeddedObjects())
              for name in collection.getElementNames()]
    for shape in frames:
        try:
            anchoring = shape.AnchorType.value
            if (anchoring == "AS_CHARACTER") != inline:
                continue
            # A picture on the page belongs to the main text's pages.
            if anchoring != "AT_PAGE" and not in_main_text(doc, shape.getAnchor()):
                continue
        except Exception:
            continue
        shapes.append(shape)
    return sorted(shapes, key=shape_key(doc))


def shape_type(shape, inline):
    """Word's types: inline 1 embedded object, 3 picture; floating 7
    embedded object, 13 picture."""
    embedded = shape.supportsService("com.sun.star.text.TextEmbeddedObject")
    if inline:
        return 1 if embedded else 3
    return 7 if embedded else 13


def shape_id(state, doc, shape):
    """A shape keeps its number: the client knows an object by it."""
    for oid, obj in state.objects.items():
        if isinstance(obj, Ref) and obj.kind == "shape" and obj.doc is doc and same(obj.shape, shape):
            return oid
    return state.add(Ref(doc, "shape", shape=shape))


def listing(state, doc, inline):
    out = []
    for shape in main_text_shapes(doc, inline):
        oid = shape_id(state, doc, shape)
        progid = CHART_PROGID if is_chart(shape) else ""
        out.append([oid, shape_type(shape, inline), progid if inline else shape.Name])
    return out


def cmd_inlines(client, state, a):
    return listing(state, state.get(a.int(0), Doc), True)


def cmd_floats(client, state, a):
    return listing(state, state.get(a.int(0), Doc), False)


def the_shape(state, a):
    ref = state.get(a.int(0), Ref)
    if ref.kind != "shape":
        fail("the object is no shape")
    return ref


def graphic_size(shape):
    try:
        size = shape.Graphic.Size100thMM
        if size.Width <= 0 or size.Height <= 0:
            pixels = shape.Graphic.SizePixel
            return pixels.Width * 2540 / 96, pixels.Height * 2540 / 96
        return size.Width, size.Height
    except Exception:
        return 0, 0


def cmd_shape_get(client, state, a):
    shape, name = the_shape(state, a).shape, a.text(1)
    if name == "Width":
        return shape.Size.Width / POINT
    if name == "Height":
        return shape.Size.Height / POINT
    if name in ("ScaleWidth", "ScaleHeight"):
        w, h = graphic_size(shape)
        own = w if name == "ScaleWidth" else h
        now = shape.Size.Width if name == "ScaleWidth" else shape.Size.Height
        return float(now * 100 / own) if own > 0 else 100.0
    if name == "Left":
        return shape.HoriOrientPosition / POINT
    if name == "Top":
        return shape.VertOrientPosition / POINT
    if name == "Name":
        return shape.Name
    if name == "RelativeHorizontalPosition":
        return {v: k for k, v in HORI_RELATION.items()}.get(shape.HoriOrientRelation, 2)
    if name == "RelativeVerticalPosition":
        return {v: k for k, v in VERT_RELATION.items()}.get(shape.VertOrientRelation, 2)
    if name == "WrapType":
        surround = shape.Surround.value
        if surround == "THROUGH":
            return 3 if shape.Opaque else 5
        return {"PARALLEL": 0, "DYNAMIC": 1, "NONE": 4}.get(surround, 0)
    if name == "WrapSide":
        return {"LEFT": 1, "RIGHT": 2}.get(shape.Surround.value, 0)
    margins = {"DistanceTop": "TopMargin", "DistanceBottom": "BottomMargin",
               "DistanceLeft": "LeftMargin", "DistanceRight": "RightMargin"}
    if name in margins:
        return getattr(shape, margins[name]) / POINT
    raise H["ProtocolError"]("unknown shape property")


def hundredths(value):
    return int(round(max(0.0, min(value, 100000.0)) * POINT))


def cmd_shape_put(client, state, a):
    shape, name = the_shape(state, a).shape, a.text(1)
    if name == "Name":
        shape.Name = a.text(2)
        return
    value = a.real(2)
    size = shape.Size
    if name in ("Width", "Height", "ScaleWidth", "ScaleHeight"):
        if name == "Width":
            size.Width = hundredths(value)
        elif name == "Height":
            size.Height = hundredths(value)
        else:
            w, h = graphic_size(shape)
            if name == "ScaleWidth" and w > 0:
                size.Width = int(w * value / 100)
            elif name == "ScaleHeight" and h > 0:
                size.Height = int(h * value / 100)
        shape.Size = size
        return
    horiz = uno.getConstantByName("com.sun.star.text.HoriOrientation.NONE")
    if name == "Left":
        shape.HoriOrient = horiz
        shape.HoriOrientPosition = int(round(value * POINT))
    elif name == "Top":
        shape.VertOrient = uno.getConstantByName("com.sun.star.text.VertOrientation.NONE")
        shape.VertOrientPosition = int(round(value * POINT))
    elif name == "RelativeHorizontalPosition":
        shape.HoriOrientRelation = HORI_RELATION.get(int(value), 0)
    elif name == "RelativeVerticalPosition":
        shape.VertOrientRelation = VERT_RELATION.get(int(value), 0)
    elif name == "WrapType":
        kind = int(value)
        shape.Surround = uno.Enum("com.sun.star.text.WrapTextMode", WRAP_SURROUND.get(kind, "PARALLEL"))
        shape.Opaque = kind != 5
    elif name == "WrapSide":
        if shape.Surround.value in ("PARALLEL", "LEFT", "RIGHT"):
            side = {1: "LEFT", 2: "RIGHT"}.get(int(value), "PARALLEL")
            shape.Surround = uno.Enum("com.sun.star.text.WrapTextMode", side)
    elif name in ("DistanceTop", "DistanceBottom", "DistanceLeft", "DistanceRight"):
        setattr(shape, name.replace("Distance", "") + "Margin", hundredths(value))
    else:
        raise H["ProtocolError"]("unknown shape property")


def cmd_shape_range(client, state, a):
    ref = the_shape(state, a)
    anchor = ref.shape.getAnchor()
    return state.add(Ref(ref.doc, "text", anchor.getText().createTextCursorByRange(anchor)))


def cmd_shape_delete(client, state, a):
    ref = the_shape(state, a)
    state.objects.pop(a.int(0), None)
    ref.shape.dispose()


def new_graphic(client, doc, path):
    local = local_file(path)
    if not os.path.isfile(local):
        fail("'%s' could not be found" % path)
    office = client.server.office
    provider = office.smgr.createInstanceWithContext("com.sun.star.graphic.GraphicProvider", office.ctx)
    try:
        graphic = provider.queryGraphic((H["prop"]("URL", uno.systemPathToFileUrl(local)),))
    except Exception:
        graphic = None
    if graphic is None:
        fail("'%s' is not a picture" % path)
    shape = doc.model.createInstance("com.sun.star.text.TextGraphicObject")
    shape.Graphic = graphic
    return shape


def insert_at(ref, content):
    cursor = ref.cursor if ref.cursor is not None else ref.doc.model.Text.getEnd()
    cursor.getText().insertTextContent(cursor, content, False)


def cmd_add_inline(client, state, a):
    ref = state.get(a.int(0), Ref)
    shape = new_graphic(client, ref.doc, a.text(1))
    shape.AnchorType = uno.Enum("com.sun.star.text.TextContentAnchorType", "AS_CHARACTER")
    insert_at(ref, shape)
    w, h = graphic_size(shape)
    size = shape.Size
    size.Width, size.Height = int(w), int(h)
    shape.Size = size
    return state.add(Ref(ref.doc, "shape", shape=shape))


def cmd_add_float(client, state, a):
    ref = state.get(a.int(0), Ref)
    shape = new_graphic(client, ref.doc, a.text(1))
    shape.AnchorType = uno.Enum("com.sun.star.text.TextContentAnchorType", "AT_PARAGRAPH")
    insert_at(ref, shape)
    size = shape.Size
    size.Width, size.Height = hundredths(a.real(4)), hundredths(a.real(5))
    shape.Size = size
    shape.HoriOrient = uno.getConstantByName("com.sun.star.text.HoriOrientation.NONE")
    shape.VertOrient = uno.getConstantByName("com.sun.star.text.VertOrientation.NONE")
    shape.HoriOrientPosition = int(round(a.real(2) * POINT))
    shape.VertOrientPosition = int(round(a.real(3) * POINT))
    return state.add(Ref(ref.doc, "shape", shape=shape))


# --------------------------------------------------------------- charts --

def cmd_add_chart(client, state, a):
    doc, ref = state.get(a.int(0), Doc), state.get(a.int(1), Ref)
    shape = doc.model.createInstance("com.sun.star.text.TextEmbeddedObject")
    shape.CLSID = CHART_CLSID
    shape.AnchorType = uno.Enum("com.sun.star.text.TextContentAnchorType", "AS_CHARACTER")
    insert_at(ref, shape)
    return state.add(Ref(doc, "shape", shape=shape))


def chart_model(state, a):
    ref = the_shape(state, a)
    if not is_chart(ref.shape):
        fail("the object is not a chart")
    model = ref.shape.getEmbeddedObject()
    if model is None:
        fail("the chart cannot be opened")
    return model


def cmd_chart_get(client, state, a):
    """The family (empty for a kind of chart of its own), the series names
    and per category its name and values."""
    model = chart_model(state, a)
    family = ""  # a kind of its own: kept as it is
    kind = model.getDiagram().getDiagramType()
    for name, service in CHART_SERVICES.items():
        if service == kind:
            family = name
    data = model.getData()
    rows = [list(row) for row in data.getData()]
    lines = [[name] + [float(v) for v in row] for name, row in zip(data.getRowDescriptions(), rows)]
    return [family, list(data.getColumnDescriptions()), lines]


def cmd_chart_set(client, state, a):
    model = chart_model(state, a)
    family = a.text(1)
    names = [v for vt, v in a.array(2)]
    rows = a.array(3)
    if (family and family not in CHART_SERVICES) or len(names) > 1024 or len(rows) > 65536:
        fail("the chart cannot take these data")
    categories, values = [], []
    for vt, row in rows:
        if vt != H["VT_ARRAY_VARIANT"] or not row or row[0][0] != H["VT_BSTR"]:
            raise H["ProtocolError"]("malformed chart row")
        categories.append(row[0][1])
        line = []
        for i in range(len(names)):
            cell = row[i + 1] if i + 1 < len(row) else (H["VT_EMPTY"], None)
            line.append(float(cell[1]) if cell[0] in H["REAL_VTS"] or cell[0] in H["INT_VTS"] else float("nan"))
        values.append(tuple(line))
    if family and model.getDiagram().getDiagramType() != CHART_SERVICES[family]:
        model.setDiagram(model.createInstance(CHART_SERVICES[family]))
    if not names or not values:  # no data bound: the chart keeps its own
        return
    data = model.getData()
    data.setData(tuple(values))
    data.setRowDescriptions(tuple(categories))
    data.setColumnDescriptions(tuple("" if n is None else str(n) for n in names))
    model.getDiagram().DataRowSource = uno.Enum("com.sun.star.chart.ChartDataRowSource", "COLUMNS")
    try:
        model.setModified(True)
    except Exception:
        pass


HANDLERS = {NEW: cmd_new, CLOSE: cmd_close, SAVE: cmd_save, CONTENT: cmd_content, FIND: cmd_find,
            SELECT: cmd_select, SELECTION: cmd_selection, INFO: cmd_info, SELECT_ROW: cmd_select_row,
            COPY: cmd_copy, DELETE: cmd_delete, COLLAPSE: cmd_collapse, PASTE: cmd_paste,
            SELECT_START: cmd_select_start, INLINES: cmd_inlines, FLOATS: cmd_floats,
            SHAPE_GET: cmd_shape_get, SHAPE_PUT: cmd_shape_put, SHAPE_RANGE: cmd_shape_range,
            SHAPE_DELETE: cmd_shape_delete, ADD_INLINE: cmd_add_inline, ADD_FLOAT: cmd_add_float,
            ADD_CHART: cmd_add_chart, CHART_GET: cmd_chart_get, CHART_SET: cmd_chart_set}
