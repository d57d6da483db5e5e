#!/usr/bin/python3
"""Linux side of the office automation server stand-in.

The in-process server (lvoffice.dll, under Wine) forwards every IDispatch
call to this helper over 127.0.0.1; the helper owns one LibreOffice process
and makes the calls over UNO. Objects live in a table per connection and
travel as numbers; structs are values kept in the same table.

Started by the server on first use with the state folder of the Wine prefix:
    lvoffice_helper.py --state DIR
It writes DIR/port ("port token"), DIR/office.pid and DIR/helper.log, serves
every client of that prefix (at most MAX_CLIENTS at once), and ends when the
last client has gone (after LV_OFFICE_LINGER seconds) or when no request came
for LV_OFFICE_IDLE seconds. A client first greets with the token, in one
small frame within GREETING_SECONDS; anything else before that is refused
and the connection closed. The benchmark's direct operation is served only
when the helper was started with LV_OFFICE_BENCH=1.

Python's UNO binding turns every value into a Python value, which loses the
difference between 16- and 32-bit integers; the helper puts it back from the
declared types (method signatures, property descriptions, struct fields,
container element types) that UNO reflection gives.
"""
import fcntl
import glob
import os
import secrets
import select
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

import uno

sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
import lvoffice_word  # noqa: E402  (beside this script)

OFFICE_BIN = os.environ.get("LV_OFFICE_BIN", "/usr/lib/libreoffice/program/soffice.bin")
LINGER = float(os.environ.get("LV_OFFICE_LINGER", "20"))
IDLE = float(os.environ.get("LV_OFFICE_IDLE", "600"))
START_LIMIT = float(os.environ.get("LV_OFFICE_START_TIMEOUT", "180"))

MAX_FRAME = 64 << 20
# Until a client has greeted with the token it may send one small frame,
# and only for so long; the helper serves so many clients at once.
MAX_GREETING_FRAME = 1024
GREETING_SECONDS = 30
MAX_CLIENTS = 32
# The benchmark's reference operation is served only when this is set.
BENCH_SWITCH = "LV_OFFICE_BENCH"
# Row height of the benchmark's Calc export: 18 pixels in 1/100 mm.
BENCH_ROW_HEIGHT = 476
MAX_DEPTH = 16
MAX_NAME = 1024
MAX_FRESH = 64  # objects of new classes waiting to be introspected

OP_HELLO, OP_LOOKUP, OP_INVOKE, OP_RELEASE, OP_DIRECT, OP_MEMBERS = 1, 2, 3, 4, 5, 6
# The Excel stand-in's requests: a whole workbook stored, a file loaded.
OP_WORKBOOK_STORE, OP_WORKBOOK_LOAD = 32, 33
# The Word stand-in's requests (lvoffice_word.py).
OP_WORD = 40

VT_EMPTY, VT_NULL, VT_I2, VT_I4, VT_R4, VT_R8, VT_DATE, VT_BSTR = 0, 1, 2, 3, 4, 5, 7, 8
VT_DISPATCH, VT_BOOL, VT_UNKNOWN, VT_I1, VT_UI1, VT_UI2, VT_UI4 = 9, 11, 13, 16, 17, 18, 19
VT_I8, VT_UI8, VT_ARRAY_VARIANT = 20, 21, 0x200C
# An array of nothing but doubles, packed (from the client only): read as a
# tuple of floats, it means what the same array of VT_R8 variants means.
VT_ARRAY_R8 = 0x2005
# What this helper reads, said after the greeting's answer.
READS_PACKED_DOUBLES = 1
# What the bridge reads, said after the token of its greeting (a bridge of an
# earlier build says nothing): objects may come with their class's members.
BRIDGE_READS_MEMBER_LISTS = 1
# An object sent with the members of its class, the first time an object of
# that class goes to such a bridge: its number and class number, then the
# count of members and each one's id and name. The bridge then finds those
# names itself instead of asking for each.
VT_DISPATCH_LISTED = 0x8009
VT_VARIANT, VT_VOID = 12, 24
INT_VTS = {VT_I2, VT_I4, VT_I1, VT_UI1, VT_UI2, VT_UI4, VT_I8, VT_UI8}
REAL_VTS = {VT_R4, VT_R8, VT_DATE}

DISPATCH_METHOD, DISPATCH_PROPERTYGET, DISPATCH_PROPERTYPUT, DISPATCH_PROPERTYPUTREF = 1, 2, 4, 8

DISP_E_MEMBERNOTFOUND = 0x80020003
DISP_E_TYPEMISMATCH = 0x80020005
DISP_E_UNKNOWNNAME = 0x80020006
DISP_E_EXCEPTION = 0x80020009
DISP_E_BADPARAMCOUNT = 0x8002000E
E_ACCESSDENIED = 0x80070005
E_INVALIDARG = 0x80070057
RPC_E_SERVER_DIED_DNE = 0x80010012
# Answers to a client's probing for members; they are not logged.
QUIET_FAILURES = (DISP_E_UNKNOWNNAME, DISP_E_MEMBERNOTFOUND)

SMGR_ID = 1
RESTART_AFTER_PROFILE = 81


class ProtocolError(Exception):
    pass


class Refused(Exception):
    """A request the client may not make: answered with an error, then the
    connection is closed."""


class CallError(Exception):
    def __init__(self, hresult, text, argerr=-1):
        super().__init__(text)
        self.hresult, self.text, self.argerr = hresult, text, argerr


def log(*parts):
    print(time.strftime("%H:%M:%S"), *parts, file=sys.stderr, flush=True)


# ------------------------------------------------------------ wire format --

LAYOUTS = {}  # struct layouts by format, made once
VT_HEAD = struct.Struct("<H")
SCALAR_FORMATS = {VT_I2: "h", VT_I4: "i", VT_R4: "f", VT_R8: "d", VT_DATE: "d", VT_BOOL: "h",
                  VT_I1: "b", VT_UI1: "B", VT_UI2: "H", VT_UI4: "I", VT_I8: "q", VT_UI8: "Q",
                  VT_DISPATCH: "I", VT_UNKNOWN: "I"}
DOUBLES = {}  # layouts of packed double arrays by length, the usual lengths kept


def doubles_layout(n):
    layout = DOUBLES.get(n)
    if layout is None:
        layout = struct.Struct("<%dd" % n)
        if len(DOUBLES) < 256:
            DOUBLES[n] = layout
    return layout


class Reader:
    def __init__(self, data):
        self.data, self.pos = data, 0

    def take(self, n):
        if n < 0 or self.pos + n > len(self.data):
            raise ProtocolError("truncated message")
        part = self.data[self.pos:self.pos + n]
        self.pos += n
        return part

    def unpack(self, fmt):
        layout = LAYOUTS.get(fmt)
        if layout is None:
            layout = LAYOUTS[fmt] = struct.Struct("<" + fmt)
        return layout.unpack(self.take(layout.size))[0]

    def text(self, limit=MAX_FRAME):
        n = self.unpack("I")
        if n > limit or 2 * n > len(self.data) - self.pos:
            raise ProtocolError("text too long")
        return self.take(2 * n).decode("utf-16-le", "surrogatepass")

    def value(self, depth=0):
        vt = self.unpack("H")
        if vt in (VT_EMPTY, VT_NULL):
            return (vt, None)
        fmt = SCALAR_FORMATS.get(vt)
        if fmt:
            return (vt, self.unpack(fmt))
        if vt == VT_BSTR:
            return (vt, self.text())
        if vt == VT_ARRAY_VARIANT:
            if depth >= MAX_DEPTH:
                raise ProtocolError("arrays nested too deep")
            n = self.unpack("I")
            if n > (len(self.data) - self.pos) // 2:
                raise ProtocolError("array longer than the message")
            # Rows of doubles (the bulk of a block of numbers) skip the
            # general path.
            items = []
            data, size, head = self.data, len(self.data), VT_HEAD.unpack_from
            for _ in range(n):
                if size - self.pos >= 2 and head(data, self.pos)[0] == VT_ARRAY_R8:
                    self.pos += 2
                    items.append((VT_ARRAY_R8, self.doubles()))
                else:
                    items.append(self.value(depth + 1))
            return (vt, items)
        if vt == VT_ARRAY_R8:
            return (vt, self.doubles())
        raise ProtocolError("unknown variant type %d" % vt)

    def doubles(self):
        """A packed array's count and doubles, read where they lie."""
        n = self.unpack("I")
        if n > (len(self.data) - self.pos) // 8:
            raise ProtocolError("array longer than the message")
        values = doubles_layout(n).unpack_from(self.data, self.pos)
        self.pos += 8 * n
        return values


def put_text(out, s):
    b = s.encode("utf-16-le", "surrogatepass")
    out += struct.pack("<I", len(b) // 2)
    out += b


def put_value(out, v):
    vt, val = v
    out += struct.pack("<H", vt)
    fmt = {VT_I2: "h", VT_I4: "i", VT_R4: "f", VT_R8: "d", VT_BOOL: "h", VT_UI1: "B",
           VT_UI2: "H", VT_UI4: "I", VT_I8: "q", VT_UI8: "Q"}.get(vt)
    if vt == VT_DISPATCH:  # object number and class number
        out += struct.pack("<II", *val)
    elif vt == VT_DISPATCH_LISTED:
        oid, cls, members = val
        out += struct.pack("<III", oid, cls, len(members))
        for dispid, name in members:
            out += struct.pack("<i", dispid)
            put_text(out, name)
    elif fmt:
        out += struct.pack("<" + fmt, val)
    elif vt == VT_BSTR:
        put_text(out, val)
    elif vt == VT_ARRAY_VARIANT:
        out += struct.pack("<I", len(val))
        for item in val:
            put_value(out, item)


def reply_ok(value):
    out = bytearray(b"\0")
    put_value(out, value)
    return out


def reply_error(err):
    out = bytearray(b"\1")
    out += struct.pack("<I", err.hresult & 0xFFFFFFFF)
    put_text(out, err.text[:4000])
    out += struct.pack("<i", err.argerr)
    return out


# ----------------------------------------------------------- UNO types --

LOCAL = uno.getComponentContext()
REFLECTION = LOCAL.getValueByName("/singletons/com.sun.star.reflection.theCoreReflection")
TYPES = LOCAL.getValueByName("/singletons/com.sun.star.reflection.theTypeDescriptionManager")
INTROSPECTION = LOCAL.ServiceManager.createInstanceWithContext(
    "com.sun.star.beans.Introspection", LOCAL)
SIMPLE = {"void": "VOID", "boolean": "BOOLEAN", "byte": "BYTE", "short": "SHORT",
          "unsigned short": "UNSIGNED_SHORT", "long": "LONG", "unsigned long": "UNSIGNED_LONG",
          "hyper": "HYPER", "unsigned hyper": "UNSIGNED_HYPER", "float": "FLOAT",
          "double": "DOUBLE", "char": "CHAR", "string": "STRING", "type": "TYPE", "any": "ANY"}
INT_RANGES = {"BYTE": (-128, 255), "SHORT": (-32768, 32767), "UNSIGNED_SHORT": (0, 65535),
              "LONG": (-2 ** 31, 2 ** 31 - 1), "UNSIGNED_LONG": (0, 2 ** 32 - 1),
              "HYPER": (-2 ** 63, 2 ** 63 - 1), "UNSIGNED_HYPER": (0, 2 ** 64 - 1)}
ANY_TYPE = None  # filled below


class UnoType:
    """A declared UNO type: its name, type class and, for a sequence, element."""
    _cache = {}
    _lock = threading.Lock()

    def __init__(self, name, tc, element=None):
        self.name, self.tc, self.element = name, tc, element

    @classmethod
    def of(cls, name):
        with cls._lock:
            known = cls._cache.get(name)
        if known:
            return known
        if name.startswith("[]"):
            made = cls(name, "SEQUENCE", cls.of(name[2:]))
        elif name in SIMPLE:
            made = cls(name, SIMPLE[name])
        else:
            idl = REFLECTION.forName(name)
            made = cls(name, idl.getTypeClass().value if idl else "ANY")
        with cls._lock:
            cls._cache[name] = made
        return made


ANY_TYPE = UnoType.of("any")
ENUM_VALUES = {}


def enum_table(name):
    table = ENUM_VALUES.get(name)
    if table is None:
        desc = TYPES.getByHierarchicalName(name)
        names, values = desc.getEnumNames(), desc.getEnumValues()
        table = (dict(zip(values, names)), dict(zip(names, values)))
        ENUM_VALUES[name] = table
    return table


READONLY = 16  # com.sun.star.beans.PropertyAttribute
DECLARED_VTS = {"VOID": VT_VOID, "BOOLEAN": VT_BOOL, "BYTE": VT_UI1, "SHORT": VT_I2,
                "UNSIGNED_SHORT": VT_UI2, "LONG": VT_I4, "UNSIGNED_LONG": VT_UI4, "FLOAT": VT_R4,
                "DOUBLE": VT_R8, "STRING": VT_BSTR, "TYPE": VT_BSTR, "ENUM": VT_I4,
                # 64-bit integers travel as doubles: the client side has no 64-bit values.
                "HYPER": VT_R8, "UNSIGNED_HYPER": VT_R8,
                "INTERFACE": VT_DISPATCH, "STRUCT": VT_DISPATCH, "EXCEPTION": VT_DISPATCH}


def declared_vt(t):
    """The VARTYPE a member's type information declares for a UNO type;
    anything else (any, char, sequences) is a VARIANT."""
    return DECLARED_VTS.get(t.tc, VT_VARIANT)


def struct_field_type(type_name, field):
    idl = REFLECTION.forName(type_name)
    f = idl.getField(field) if idl else None
    return UnoType.of(f.getType().getName()) if f else None


# ------------------------------------------------------------ the office --

class Office:
    """One LibreOffice process of this prefix, started on demand."""

    def __init__(self, state):
        self.state = state
        self.proc = None
        self.smgr = self.ctx = None
        self.lock = threading.Lock()

    def alive(self):
        return self.proc is not None and self.proc.poll() is None

    def ensure(self):
        with self.lock:
            if self.alive() and self.smgr is not None:
                return
            self.stop()
            pipe = "lvoffice-%d-%s" % (os.getpid(), secrets.token_hex(4))
            profile = uno.systemPathToFileUrl(os.path.join(self.state, "profile"))
            args = [OFFICE_BIN, "--nologo", "--norestore", "--nodefault", "--nolockcheck",
                    "--invisible", "--accept=pipe,name=%s;urp;" % pipe,
                    "-env:UserInstallation=" + profile]
            self.spawn(args)
            resolver = LOCAL.ServiceManager.createInstanceWithContext(
                "com.sun.star.bridge.UnoUrlResolver", LOCAL)
            deadline = time.monotonic() + START_LIMIT
            restarted = False
            while True:
                try:
                    self.ctx = resolver.resolve(
                        "uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
                    self.smgr = self.ctx.ServiceManager
                    log("office ready, pid", self.proc.pid)
                    return
                except Exception as e:  # NoConnectException until it listens
                    if self.proc.poll() == RESTART_AFTER_PROFILE and not restarted:
                        # The first start in a new profile creates it and
                        # asks to be started again.
                        restarted = True
                        self.spawn(args)
                    elif self.proc.poll() is not None:
                        raise CallError(DISP_E_EXCEPTION, "LibreOffice ended at start-up "
                                        "(exit status %s)" % self.proc.returncode)
                    if time.monotonic() > deadline:
                        self.stop()
                        raise CallError(DISP_E_EXCEPTION, "LibreOffice did not start within "
                                        "%d s: %s" % (START_LIMIT, e))
                    time.sleep(0.25)

    def spawn(self, args):
        log("starting", " ".join(args))
        self.proc = subprocess.Popen(args, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(os.path.join(self.state, "office.pid"), "w") as f:
            f.write("%d\n" % self.proc.pid)

    def stop(self):
        self.smgr = self.ctx = None
        if self.proc is not None and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc = None


# ------------------------------------------------------------ windows --

# Debian's LibreOffice without a display back end (the "-nogui" packages,
# which also lack the menu and toolbar descriptions) aborts as soon as a
# window of it is made visible. Such a window could never appear anyway, so
# showing one is left undone; hiding is passed on.
NO_DISPLAY = not glob.glob(os.path.join(os.path.dirname(os.path.realpath(OFFICE_BIN)),
                                        "libvclplug_*"))


def window_shown_without_display(method, args):
    return NO_DISPLAY and method.getName() == "setVisible" and args == [True] \
        and method.getDeclaringClass().getName() == "com.sun.star.awt.XWindow"


def loaded_visibly_without_display(method, args):
    """A document asked for without "Hidden" would make its window visible
    while loading, which aborts such a LibreOffice: it is loaded hidden
    instead (and its window sized as showing it would)."""
    if not NO_DISPLAY or method.getName() != "loadComponentFromURL" \
            or method.getDeclaringClass().getName() != "com.sun.star.frame.XComponentLoader" \
            or len(args) != 4:
        return False
    descriptor = list(args[3] or ())
    for item in descriptor:
        value = getattr(item, "Value", None)
        if getattr(item, "Name", None) == "Hidden" and getattr(value, "value", value) is True:
            return False
    descriptor = [item for item in descriptor if getattr(item, "Name", None) != "Hidden"]
    descriptor.append(prop("Hidden", True))
    args[3] = tuple(descriptor)
    return True


def give_window_a_size(office, window):
    """What showing gives a window that matters to its document's view: a
    size (a view without one cannot freeze panes, for one)."""
    try:
        if window.getPosSize().Width > 0:
            return
        window.setPosSize(0, 0, 1024, 768, 15)
        desktop = office.smgr.createInstanceWithContext("com.sun.star.frame.Desktop", office.ctx)
        frames = desktop.getFrames()
        for i in range(frames.getCount()):
            frame = frames.getByIndex(i)
            if frame.getContainerWindow() == window and frame.getComponentWindow():
                frame.getComponentWindow().setPosSize(0, 0, 1024, 768, 15)
    except Exception as ex:
        log("window left without a size:", uno_error_text(ex))


# Without a display back end the suite's own ".uno:InsertGraphic" does put
# the picture into a hidden document, but that document then brings
# LibreOffice down when it is closed after being stored. The command is
# carried out here instead, by the suite's own means: the graphic provider
# and a picture shape on the active sheet, at the cell cursor, in the
# picture's own size (96 pixels to the inch when it states none).
def graphic_inserted_without_display(method, args):
    return NO_DISPLAY and method.getName() == "executeDispatch" and len(args) == 5 \
        and args[1] == ".uno:InsertGraphic" \
        and method.getDeclaringClass().getName() == "com.sun.star.frame.XDispatchHelper"


def insert_graphic(office, provider, arguments):
    result = uno.createUnoStruct("com.sun.star.frame.DispatchResultEvent")
    result.State = 0  # FAILURE
    named = {a.Name: a.Value for a in arguments or () if hasattr(a, "Name")}
    try:
        controller = provider.getController() if hasattr(provider, "getController") else provider
        sheet = controller.getActiveSheet()
        graphics = office.smgr.createInstanceWithContext("com.sun.star.graphic.GraphicProvider",
                                                         office.ctx)
        graphic = graphics.queryGraphic((prop("URL", named.get("FileName") or ""),))
        if graphic is None:
            return result
        size = graphic.Size100thMM
        if size.Width <= 0 or size.Height <= 0:
            pixels = graphic.SizePixel
            size = uno.createUnoStruct("com.sun.star.awt.Size")
            size.Width, size.Height = pixels.Width * 2540 // 96, pixels.Height * 2540 // 96
        shape = controller.getModel().createInstance("com.sun.star.drawing.GraphicObjectShape")
        shape.Graphic = graphic
        sheet.getDrawPage().add(shape)
        selection = controller.getSelection()
        if hasattr(selection, "Position"):
            shape.setPosition(selection.Position)
        shape.setSize(size)
        result.State = 1  # SUCCESS
    except Exception as ex:  # a missing or unreadable picture inserts nothing
        log("picture not inserted:", uno_error_text(ex))
    return result


# -------------------------------------------------------------- paths --

def drive_root(letter):
    prefix = os.environ.get("WINEPREFIX") or os.path.expanduser("~/.wine")
    link = os.path.join(prefix, "dosdevices", letter.lower() + ":")
    return os.path.realpath(link) if os.path.exists(link) else None


def map_file_url(text):
    """file:///C:/a b.ods (escaped or not) -> the file URL of the Linux path."""
    if len(text) < 11 or text[:8].lower() != "file:///" or text[9] != ":" \
            or not text[8].isalpha() or text[10] not in "/\\":
        return text
    root = drive_root(text[8])
    if root is None:
        return text
    rest = urllib.parse.unquote(text[11:].replace("\\", "/"))
    return uno.systemPathToFileUrl(os.path.join(root, rest))


# ----------------------------------------------------------- a client --

# The clients' requests are served one at a time. The UNO binding is not
# safe for several threads at once: two clients working together have been
# told that an object's members had empty names, or that it lacked members
# it has. LibreOffice itself does one thing at a time anyway.
UNO_LOCK = threading.Lock()

class Entry:
    __slots__ = ("obj", "is_struct", "cls", "props", "element")

    def __init__(self, obj, is_struct=False, cls=0):
        self.obj, self.is_struct, self.cls = obj, is_struct, cls
        self.props = self.element = None


def is_struct_value(v):
    # Interface proxies are of the binding's own type "pyuno"; structs are
    # classes named after their UNO type.
    return type(v).__name__ != "pyuno" and hasattr(v, "typeName") and not isinstance(
        v, (uno.Enum, uno.Type, uno.Char, uno.ByteSequence, uno.Any))


def uno_error_text(e):
    name = getattr(e, "typeName", type(e).__name__)
    msg = getattr(e, "Message", None) or str(e)
    return "%s: %s" % (name, msg.strip())


class Client:
    def __init__(self, server, sock):
        self.server, self.sock = server, sock
        self.table = {}
        self.next_id = SMGR_ID + 1
        self.names, self.ids = {}, []
        self.classes, self.accesses, self.exact = {}, {}, {}
        self.next_class = 0
        self.greeted = False
        # Classes whose members the bridge has been sent (when it reads them),
        # and the invocation's names of classes not yet sent.
        self.lists_members = False
        self.listed = set()
        self.unlisted = {}
        # Objects whose class was new when they were sent: their class may be
        # introspected while the client reads the answer (see introspect_idle).
        self.fresh = []

    # -- object table
    def class_of(self, obj, is_struct):
        """A number for the object's kind: objects with the same members
        share it (and their type information), so that neither side asks
        the office about every new cell again."""
        key = ("S", obj.typeName) if is_struct else ("I",) + tuple(dir(obj))
        cls = self.classes.get(key)
        if cls is None:
            if len(self.classes) >= 100000:
                self.classes.clear()
                self.accesses.clear()
                self.exact.clear()
                self.listed.clear()
                self.unlisted.clear()
                self.fresh.clear()
            # Never reused: the server keeps name lookups per class number.
            self.next_class += 1
            cls = self.classes[key] = self.next_class
            if self.lists_members and not is_struct:
                self.unlisted[cls] = key[1:]  # until the class's list is sent
        return cls

    def add(self, obj, is_struct=False):
        oid = self.next_id
        self.next_id += 1
        newest = self.next_class
        entry = self.table[oid] = Entry(obj, is_struct, self.class_of(obj, is_struct))
        if entry.cls > newest and not is_struct and len(self.fresh) < MAX_FRESH:
            self.fresh.append(oid)
        return oid, entry.cls

    def object_value(self, obj):
        """An interface object for the client; the first of its class to a
        bridge that reads member lists goes with its class's members."""
        oid, cls = self.add(obj)
        if not self.lists_members or cls in self.listed:
            return (VT_DISPATCH, (oid, cls))
        self.listed.add(cls)
        names = self.unlisted.pop(cls, None)
        # The invocation's names (what dir() gave for the class number) are
        # introspection's methods and properties, had without asking the
        # office for each. But a container's hold its elements' names too, and
        # an object that answers invocation itself says what it likes: their
        # names are asked for one by one, as before (listing them from
        # introspection costs more than the lookups it saves).
        if names is None or "queryInterface" not in names or "getElementNames" in names:
            return (VT_DISPATCH, (oid, cls))
        members = [(self.dispid(n), n) for n in dict.fromkeys(n for n in names if 0 < len(n) <= MAX_NAME)]
        return (VT_DISPATCH_LISTED, (oid, cls, members))

    def entry(self, oid):
        e = self.table.get(oid)
        if e is None:
            raise CallError(E_INVALIDARG, "unknown object %d" % oid)
        return e

    def introspect(self, e):
        access = self.accesses.get(e.cls)
        if access is None:
            access = self.accesses[e.cls] = INTROSPECTION.inspect(e.obj)
        return access

    def introspect_idle(self, busy):
        """Introspects the classes of the objects just sent, as their first
        call would, while busy() says no request waits: the client decodes
        the answer and makes its next request meanwhile. One that fails is
        left for its call, which reports it as before."""
        while self.fresh and not busy():
            e = self.table.get(self.fresh.pop(0))
            if e is None or e.cls in self.accesses:
                continue
            try:
                self.introspect(e)
            except Exception:
                pass

    # -- values from the client
    def object_of(self, val, pos):
        if val == 0:
            return None
        e = self.table.get(val)
        if e is None:
            raise CallError(DISP_E_TYPEMISMATCH, "unknown object", pos)
        return e.obj

    def to_any(self, v, pos):
        vt, val = v
        if vt in (VT_EMPTY, VT_NULL):
            return None
        if vt == VT_I2:
            return uno.Any("short", val)
        if vt in (VT_UI1, VT_I1):
            return uno.Any("byte", val if val < 128 else val - 256)
        if vt == VT_UI2:
            return uno.Any("unsigned short", val)
        if vt == VT_UI4:
            return uno.Any("unsigned long", val)
        if vt == VT_I8:
            return uno.Any("hyper", val)
        if vt == VT_UI8:
            return uno.Any("unsigned hyper", val)
        if vt == VT_I4:
            return val
        if vt == VT_R4:
            return uno.Any("float", val)
        if vt in (VT_R8, VT_DATE):
            return float(val)
        if vt == VT_BOOL:
            return val != 0
        if vt == VT_BSTR:
            return map_file_url(val)
        if vt in (VT_DISPATCH, VT_UNKNOWN):
            return self.object_of(val, pos)
        if vt == VT_ARRAY_VARIANT:
            return tuple(self.to_any(x, pos) for x in val)
        if vt == VT_ARRAY_R8:
            return val
        raise CallError(DISP_E_TYPEMISMATCH, "unsupported variant type %d" % vt, pos)

    def to_uno(self, v, t, pos):
        vt, val = v
        tc = t.tc
        if tc == "ANY":
            return self.to_any(v, pos)
        if vt == VT_ARRAY_R8:
            if tc == "SEQUENCE" and t.element.tc in ("DOUBLE", "ANY"):
                return val
            vt, val = VT_ARRAY_VARIANT, [(VT_R8, x) for x in val]
        bad = CallError(DISP_E_TYPEMISMATCH, "variant type %d does not convert to %s"
                        % (vt, t.name), pos)
        if tc in INT_RANGES or tc == "ENUM":
            if vt in INT_VTS or vt == VT_BOOL:
                n = int(val)
            elif vt in REAL_VTS and float(val).is_integer():
                n = int(val)
            else:
                raise bad
            if tc == "ENUM":
                name = enum_table(t.name)[0].get(n)
                if name is None:
                    raise bad
                return uno.Enum(t.name, name)
            low, high = INT_RANGES[tc]
            if not low <= n <= high:
                raise bad
            return n
        if tc == "BOOLEAN":
            if vt == VT_BOOL or vt in INT_VTS:
                return val != 0
            raise bad
        if tc in ("DOUBLE", "FLOAT"):
            if vt in INT_VTS or vt in REAL_VTS:
                return float(val)
            raise bad
        if tc == "STRING":
            if vt == VT_BSTR:
                return map_file_url(val)
            if vt in (VT_EMPTY, VT_NULL):
                return ""
            raise bad
        if tc == "CHAR":
            if vt == VT_BSTR and len(val) == 1:
                return uno.Char(val)
            raise bad
        if tc == "TYPE":
            if vt == VT_BSTR:
                return uno.getTypeByName(val)
            raise bad
        if tc == "INTERFACE":
            if vt in (VT_EMPTY, VT_NULL):
                return None
            if vt in (VT_DISPATCH, VT_UNKNOWN):
                obj = self.object_of(val, pos)
                if obj is not None and is_struct_value(obj):
                    raise bad
                return obj
            raise bad
        if tc in ("STRUCT", "EXCEPTION"):
            if vt in (VT_DISPATCH, VT_UNKNOWN) and val:
                obj = self.object_of(val, pos)
                if not is_struct_value(obj):
                    raise bad
                if obj.typeName != t.name:  # a derived struct will do
                    declared = REFLECTION.forName(t.name)
                    given = REFLECTION.forName(obj.typeName)
                    if not (declared and given and declared.isAssignableFrom(given)):
                        raise bad
                return obj
            raise bad
        if tc == "SEQUENCE":
            if vt in (VT_EMPTY, VT_NULL):
                return ()
            if vt != VT_ARRAY_VARIANT:
                raise bad
            items = tuple(self.to_uno(x, t.element, pos) for x in val)
            if t.element.tc == "BYTE":
                return uno.ByteSequence(bytes(i & 0xFF for i in items))
            return items
        raise bad

    # -- values to the client
    def from_uno(self, value, t):
        tc = t.tc if t is not None else "ANY"
        if tc == "ANY":
            return self.infer(value)
        if tc == "VOID":
            return (VT_EMPTY, None)
        if tc == "INTERFACE":
            return self.object_value(value) if value is not None else (VT_DISPATCH, (0, 0))
        if value is None:
            return (VT_EMPTY, None)
        if tc == "SHORT":
            return (VT_I2, value)
        if tc in ("LONG",):
            return (VT_I4, value)
        if tc == "ENUM":
            return (VT_I4, enum_table(t.name)[1][value.value])
        if tc == "BYTE":
            return (VT_UI1, value & 0xFF)
        if tc == "BOOLEAN":
            return (VT_BOOL, -1 if value else 0)
        if tc == "DOUBLE":
            return (VT_R8, value)
        if tc == "FLOAT":
            return (VT_R4, value)
        if tc == "STRING":
            return (VT_BSTR, value)
        if tc == "CHAR":
            return (VT_UI2, ord(value.value))
        if tc == "UNSIGNED_SHORT":
            return (VT_UI2, value)
        if tc == "UNSIGNED_LONG":
            return (VT_UI4, value)
        if tc in ("HYPER", "UNSIGNED_HYPER"):
            return (VT_I8 if tc == "HYPER" else VT_UI8, value)
        if tc == "TYPE":
            return (VT_BSTR, value.typeName)
        if tc in ("STRUCT", "EXCEPTION"):
            return (VT_DISPATCH, self.add(value, True))
        if tc == "SEQUENCE":
            if isinstance(value, uno.ByteSequence):
                return (VT_ARRAY_VARIANT, [(VT_UI1, b) for b in value.value])
            return (VT_ARRAY_VARIANT, [self.from_uno(x, t.element) for x in value])
        return self.infer(value)

    def infer(self, value):
        if value is None:
            return (VT_EMPTY, None)
        if isinstance(value, bool):
            return (VT_BOOL, -1 if value else 0)
        if isinstance(value, int):
            return (VT_I4, value) if -2 ** 31 <= value < 2 ** 31 else (VT_I8, value)
        if isinstance(value, float):
            return (VT_R8, value)
        if isinstance(value, str):
            return (VT_BSTR, value)
        if isinstance(value, tuple):
            return (VT_ARRAY_VARIANT, [self.infer(x) for x in value])
        if isinstance(value, uno.ByteSequence):
            return (VT_ARRAY_VARIANT, [(VT_UI1, b) for b in value.value])
        if isinstance(value, uno.Enum):
            return (VT_I4, enum_table(value.typeName)[1][value.value])
        if isinstance(value, uno.Type):
            return (VT_BSTR, value.typeName)
        if isinstance(value, uno.Char):
            return (VT_UI2, ord(value.value))
        if is_struct_value(value):
            return (VT_DISPATCH, self.add(value, True))
        return self.object_value(value)

    # -- requests
    def handle(self, body):
        r = Reader(body)
        op = r.unpack("B")
        if not self.greeted and op != OP_HELLO:
            raise Refused("the greeting must come first")
        if op == OP_RELEASE:
            for _ in range(min(r.unpack("I"), len(body) // 4)):
                oid = r.unpack("I")
                if oid != SMGR_ID:
                    self.table.pop(oid, None)
            return None
        try:
            if op == OP_HELLO:
                if self.greeted:
                    raise ProtocolError("a second greeting")
                if not secrets.compare_digest(r.text(64), self.server.token):
                    raise Refused("wrong token")
                if len(body) - r.pos >= 4:
                    self.lists_members = bool(r.unpack("I") & BRIDGE_READS_MEMBER_LISTS)
                self.greeted = True
                self.server.office.ensure()
                smgr = self.server.office.smgr
                entry = self.table[SMGR_ID] = Entry(smgr, False, self.class_of(smgr, False))
                return reply_ok((VT_DISPATCH, (SMGR_ID, entry.cls))) + struct.pack("<I", READS_PACKED_DOUBLES)
            if op == OP_LOOKUP:
                oid = r.unpack("I")
                name = r.text(MAX_NAME)
                try:
                    return reply_ok((VT_I4, self.lookup(self.entry(oid), oid, name)))
                except (CallError, ProtocolError):
                    raise
                except Exception as e:  # the object could not be inspected
                    err = self.failure(e)
                    if not self.server.office.alive():
                        err.hresult = RPC_E_SERVER_DIED_DNE
                    else:
                        err.hresult = DISP_E_UNKNOWNNAME
                    return reply_error(err)
            if op == OP_INVOKE:
                oid, dispid, flags, argc = r.unpack("I"), r.unpack("i"), r.unpack("H"), r.unpack("I")
                if argc > 1024:
                    raise ProtocolError("too many arguments")
                args = [r.value() for _ in range(argc)]
                if not 0 < dispid <= len(self.ids):
                    raise CallError(DISP_E_MEMBERNOTFOUND, "unknown member id %d" % dispid)
                return reply_ok(self.invoke(oid, self.ids[dispid - 1], flags, args))
            if op == OP_MEMBERS:
                return reply_ok((VT_BSTR, self.members(r.unpack("I"))))
            if op == OP_DIRECT:
                if os.environ.get(BENCH_SWITCH) != "1":
                    raise Refused("the direct operation is for the benchmark only")
                oid, rows, cols, mode = r.unpack("I"), r.unpack("I"), r.unpack("I"), r.unpack("B")
                return reply_ok((VT_R8, self.direct_writes(self.entry(oid).obj, rows, cols, mode)))
            if op == OP_WORKBOOK_STORE:
                return self.workbook_store(r)
            if op == OP_WORKBOOK_LOAD:
                return self.workbook_load(r)
            if op == OP_WORD:
                return lvoffice_word.handle(self, r)
            raise ProtocolError("unknown request %d" % op)
        except CallError as e:
            if e.hresult not in QUIET_FAILURES:
                log("request %d failed:" % op, e.text)
            return reply_error(e)
        except (ProtocolError, Refused):
            raise
        except Exception as e:  # a UNO exception or a failure of the binding
            err = self.failure(e)
            log("request %d failed:" % op, err.text)
            return reply_error(err)

    def failure(self, e):
        if not self.server.office.alive():
            code = self.server.office.proc.returncode if self.server.office.proc else None
            return CallError(DISP_E_EXCEPTION, "LibreOffice is not running (exit status %s): %s"
                             % (code, uno_error_text(e)))
        return CallError(DISP_E_EXCEPTION, uno_error_text(e))

    def dispid(self, name):
        d = self.names.get(name)
        if d is None:
            self.ids.append(name)
            d = self.names[name] = len(self.ids)
        return d

    def lookup(self, e, oid, name):
        if not name:
            raise CallError(DISP_E_UNKNOWNNAME, "empty name")
        if e.is_struct:
            found = struct_field_type(e.obj.typeName, name) is not None
        elif oid == SMGR_ID and name == "Bridge_GetStruct":
            found = True
        else:
            access = self.introspect(e)
            found = access.hasMethod(name, -1) or access.hasProperty(name, -1)
            if not found:
                # Automation clients name members without regard to case,
                # as the office's own automation bridge accepts them.
                exact = self.exact_names(e, access).get(name.lower())
                if exact:
                    name, found = exact, True
        if not found:
            raise CallError(DISP_E_UNKNOWNNAME, "unknown member " + name)
        return self.dispid(name)

    def members(self, oid):
        """The object's members as its type information describes them, one
        a line: invoke kind, member id, name, result VARTYPE and the
        parameters' VARTYPEs (comma-separated), tab-separated."""
        e = self.entry(oid)
        lines = []

        def add(kind, name, result, params=()):
            lines.append("%d\t%d\t%s\t%d\t%s" % (kind, self.dispid(name), name, result,
                                                 ",".join(str(p) for p in params)))

        if e.is_struct:
            for f in REFLECTION.forName(e.obj.typeName).getFields():
                vt = declared_vt(UnoType.of(f.getType().getName()))
                add(DISPATCH_PROPERTYGET, f.getName(), vt)
                add(DISPATCH_PROPERTYPUT, f.getName(), VT_VOID, (vt,))
            return "\n".join(lines)
        if oid == SMGR_ID:
            add(DISPATCH_METHOD, "Bridge_GetStruct", VT_DISPATCH, (VT_BSTR,))
        access = self.introspect(e)
        for m in access.getMethods(-1):
            params = [declared_vt(UnoType.of(c.getName())) for c in m.getParameterTypes()]
            add(DISPATCH_METHOD, m.getName(), declared_vt(UnoType.of(m.getReturnType().getName())), params)
        for prop in access.getProperties(-1):
            vt = declared_vt(UnoType.of(prop.Type.typeName))
            add(DISPATCH_PROPERTYGET, prop.Name, vt)
            if not prop.Attributes & READONLY:
                add(DISPATCH_PROPERTYPUT, prop.Name, VT_VOID, (vt,))
        return "\n".join(lines)

    def exact_names(self, e, access):
        names = self.exact.get(e.cls)
        if names is None:
            names = {}
            for p in access.getProperties(-1):
                names.setdefault(p.Name.lower(), p.Name)
            for m in access.getMethods(-1):
                names.setdefault(m.getName().lower(), m.getName())
            self.exact[e.cls] = names
        return names

    def invoke(self, oid, name, flags, args):
        e = self.entry(oid)
        args = list(reversed(args))          # Invoke gets them last first
        count = len(args)
        put = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)
        if e.is_struct:
            t = struct_field_type(e.obj.typeName, name)
            if t is None:
                raise CallError(DISP_E_MEMBERNOTFOUND, "no field " + name)
            if put:
                if count != 1:
                    raise CallError(DISP_E_BADPARAMCOUNT, "one value expected")
                value = self.to_uno(args[0], t, 0)
                if t.tc == "ANY":
                    # Through reflection, so that an "any" field keeps the
                    # value's own type (a 16-bit value stays 16-bit).
                    field = REFLECTION.forName(e.obj.typeName).getField(name)
                    e.obj = uno.invoke(field, "set", (e.obj, value))[1]
                else:
                    setattr(e.obj, name, value)
                return (VT_EMPTY, None)
            return self.from_uno(getattr(e.obj, name), t)
        if oid == SMGR_ID and name == "Bridge_GetStruct":
            if count != 1 or args[0][0] != VT_BSTR:
                raise CallError(DISP_E_TYPEMISMATCH, "a struct type name expected", 0)
            return (VT_DISPATCH, self.add(uno.createUnoStruct(args[0][1]), True))
        access = self.introspect(e)
        if flags & DISPATCH_METHOD and access.hasMethod(name, -1):
            return self.call(e, access.getMethod(name, -1), name, args)
        if not access.hasProperty(name, -1):
            raise CallError(DISP_E_MEMBERNOTFOUND, "no member " + name)
        t = UnoType.of(access.getProperty(name, -1).Type.typeName)
        if put:
            if count != 1:
                raise CallError(DISP_E_BADPARAMCOUNT, "one value expected")
            setattr(e.obj, name, self.to_uno(args[0], t, 0))
            return (VT_EMPTY, None)
        return self.from_uno(getattr(e.obj, name), t)

    def call(self, e, method, name, args):
        params = method.getParameterTypes()
        count = len(args)
        if len(params) != count:
            raise CallError(DISP_E_BADPARAMCOUNT, "%s takes %d arguments, not %d"
                            % (name, len(params), count))
        converted = []
        for i, (arg, p) in enumerate(zip(args, params)):
            # puArgErr counts in the reversed array the client passed.
            converted.append(self.to_uno(arg, UnoType.of(p.getName()), count - 1 - i))
        if window_shown_without_display(method, converted):
            give_window_a_size(self.server.office, e.obj)
            return (VT_EMPTY, None)
        shown_load = loaded_visibly_without_display(method, converted)
        try:
            if graphic_inserted_without_display(method, converted):
                result = insert_graphic(self.server.office, converted[0], converted[4])
            else:
                result = uno.invoke(e.obj, name, tuple(converted))
        except Exception as ex:
            pos = getattr(ex, "ArgumentPosition", None)
            err = self.failure(ex)
            if isinstance(pos, int) and 0 <= pos < count:
                err.argerr = count - 1 - pos
            raise err
        # Out values come as a tuple (result, out values...); only then are
        # the parameters' modes read.
        modes = [i.aMode.value for i in method.getParameterInfos()] if isinstance(result, tuple) else ()
        if any(m != "IN" for m in modes):
            # (result, out values...): a struct object passed for an out or
            # inout parameter takes the value the office wrote into it.
            outs = iter(result[1:])
            for (vt, val), mode in zip(args, modes):
                if mode == "IN":
                    continue
                out = next(outs, None)
                target = self.table.get(val) if vt in (VT_DISPATCH, VT_UNKNOWN) else None
                if target is not None and target.is_struct and out is not None:
                    target.obj = out
            result = result[0]
        if shown_load and result is not None:
            try:
                give_window_a_size(self.server.office,
                                   result.getCurrentController().getFrame().getContainerWindow())
            except Exception as ex:
                log("loaded document left without a window size:", uno_error_text(ex))
        rtype = UnoType.of(method.getReturnType().getName())
        if rtype.tc == "ANY":
            rtype = self.declared_any(e, name, converted) or rtype
        return self.from_uno(result, rtype)

    def declared_any(self, e, name, args):
        """The type behind an "any" result where the object declares it."""
        try:
            if name == "getPropertyValue" and args and isinstance(args[0], str):
                access = self.introspect(e)  # the class's, without asking the office
                if access.hasProperty(args[0], -1):
                    return UnoType.of(access.getProperty(args[0], -1).Type.typeName)
                if e.props is None:
                    e.props = e.obj.getPropertySetInfo()
                if e.props is not None and e.props.hasPropertyByName(args[0]):
                    return UnoType.of(e.props.getPropertyByName(args[0]).Type.typeName)
            if name in ("getByName", "getByIndex", "nextElement"):
                if e.element is None:
                    e.element = UnoType.of(e.obj.getElementType().typeName)
                # A container of mixed elements (a configuration group)
                # declares none: each value keeps its own type.
                return e.element if e.element.tc not in ("VOID", "ANY") else None
        except Exception:
            return None
        return None

    def direct_writes(self, sheet, rows, cols, mode):
        """The benchmark's reference: the same writes made here over UNO."""
        rows, cols = min(rows, 1 << 20), min(cols, 1024)
        start = time.perf_counter()
        if mode == 0:
            data = tuple(tuple(float(r * cols + c) for c in range(cols)) for r in range(rows))
            sheet.getCellRangeByPosition(0, 0, cols - 1, rows - 1).setDataArray(data)
        elif mode == 2:
            # The cells of the benchmark's Calc export, as that export formats
            # them: numbers in even columns, wrapped texts in odd ones, every
            # row at its height.
            rows_of_sheet = sheet.getRows()
            for r in range(rows):
                rows_of_sheet.getByIndex(r).Height = BENCH_ROW_HEIGHT
                for c in range(cols):
                    cell = sheet.getCellByPosition(c, r)
                    if c % 2 == 0:
                        cell.setValue(float(r * cols + c))
                    else:
                        cell.setString("Текст %d" % (r * cols + c))
                        cell.IsTextWrapped = True
        else:
            for r in range(rows):
                for c in range(cols):
                    sheet.getCellByPosition(c, r).setValue(float(r * cols + c))
        return time.perf_counter() - start

    # -- the Excel stand-in's workbooks (layout: outside/excelstub/workbook_codec.h)
    def workbook_store(self, r):
        path = r.text(MAX_PATH_CHARS)
        kind = r.unpack("B")
        if kind not in WORKBOOK_FILTERS:
            raise ProtocolError("unknown file kind %d" % kind)
        sheets = read_workbook_sheets(r)
        if r.pos != len(r.data):
            raise ProtocolError("trailing bytes")
        url = windows_path_url(path)
        # Logged before LibreOffice is asked: a test ends it while it works.
        log("storing a workbook")
        doc = self.new_calc_document("private:factory/scalc")
        try:
            fill_calc_document(doc, sheets)
            doc.storeToURL(url, (prop("FilterName", WORKBOOK_FILTERS[kind]), prop("Overwrite", True)))
        finally:
            doc.close(True)
        return reply_ok((VT_EMPTY, None))

    def workbook_load(self, r):
        path = r.text(MAX_PATH_CHARS)
        if r.pos != len(r.data):
            raise ProtocolError("trailing bytes")
        local = uno.fileUrlToSystemPath(windows_path_url(path))
        if not os.path.isfile(local):
            raise CallError(DISP_E_EXCEPTION, "'%s' could not be found" % path)
        # Only workbooks: a compound file (.xls) or a zip package (.xlsx,
        # .ods); LibreOffice would take any text as a sheet.
        with open(local, "rb") as f:
            head = f.read(8)
        if not (head.startswith(b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") or head.startswith(b"PK\x03\x04")):
            raise CallError(DISP_E_EXCEPTION, "'%s' is not a workbook" % path)
        doc = self.new_calc_document(windows_path_url(path))
        try:
            if not doc.supportsService("com.sun.star.sheet.SpreadsheetDocument"):
                raise CallError(DISP_E_EXCEPTION, "'%s' is not a workbook" % path)
            out = bytearray(b"\0")
            office = self.server.office
            provider = office.smgr.createInstanceWithContext("com.sun.star.graphic.GraphicProvider", office.ctx)
            write_workbook_sheets(out, doc, provider)
            return out
        finally:
            doc.close(True)

    def new_calc_document(self, url):
        office = self.server.office
        office.ensure()
        desktop = office.smgr.createInstanceWithContext("com.sun.star.frame.Desktop", office.ctx)
        doc = desktop.loadComponentFromURL(url, "_blank", 0, (prop("Hidden", True),))
        if doc is None:
            raise CallError(DISP_E_EXCEPTION, "the file could not be opened")
        return doc


# ----------------------------------------------- the Excel stand-in --

MAX_PATH_CHARS = 32768
WORKBOOK_FILTERS = {0: "MS Excel 97", 1: "Calc MS Excel 2007 XML", 2: "calc8", 3: "calc_pdf_Export"}
GRID_ROWS, GRID_COLUMNS = 65536, 256
# Property keys (outside/excelstub/workbook_model.h, Prop).
P_FORMAT, P_HORIZONTAL, P_VERTICAL, P_ORIENTATION, P_WRAP = 1, 2, 3, 4, 5
P_FONT_NAME, P_FONT_SIZE, P_BOLD, P_ITALIC, P_UNDERLINE, P_STRIKE, P_FONT_COLOR = 6, 7, 8, 9, 10, 11, 12
P_INTERIOR, P_BORDER = 13, 32
BORDER_SIDES = ("LeftBorder", "TopBorder", "BottomBorder", "RightBorder")
# Excel line styles and weights in LibreOffice's terms (1/100 mm).
LINE_STYLES = {1: 0, -4115: 2, -4118: 1, 4: 4, 5: 5, -4119: 3, 13: 2}
LINE_WIDTHS = {1: 9, 2: 26, -4138: 53, 4: 88}
HORIZONTAL = {-4131: "LEFT", -4108: "CENTER", -4152: "RIGHT", 1: "STANDARD", 5: "REPEAT",
              7: "CENTER", -4130: "BLOCK"}
VERTICAL = {-4160: 1, -4108: 2, -4107: 3, -4130: 4, -4117: 4}


def prop(name, value):
    p = uno.createUnoStruct("com.sun.star.beans.PropertyValue")
    p.Name, p.Value = name, value
    return p


def windows_path_url(path):
    if not path or "\0" in path:
        raise CallError(DISP_E_EXCEPTION, "no file name")
    return map_file_url("file:///" + path.replace("\\", "/"))


def swap_rb(color):
    color = int(color) & 0xFFFFFF
    return ((color & 0xFF) << 16) | (color & 0xFF00) | (color >> 16)


def read_real(r):
    v = r.unpack("d")
    if v != v or v in (float("inf"), float("-inf")):
        raise ProtocolError("not a number")
    return v


def read_workbook_sheets(r):
    count = r.unpack("I")
    if not 1 <= count <= 255:
        raise ProtocolError("sheet count %d" % count)
    sheets = []
    for _ in range(count):
        sheet = {"name": r.text(31), "frozen": (r.unpack("i"), r.unpack("i"))}
        if not sheet["name"] or not 0 <= sheet["frozen"][0] < GRID_ROWS \
                or not 0 <= sheet["frozen"][1] < GRID_COLUMNS:
            raise ProtocolError("sheet head")
        n = r.unpack("I")
        if n > GRID_COLUMNS:
            raise ProtocolError("column count")
        sheet["columns"] = [(grid_index(r.unpack("i"), GRID_COLUMNS), read_real(r)) for _ in range(n)]
        n = r.unpack("I")
        if n > GRID_ROWS:
            raise ProtocolError("row count")
        sheet["rows"] = [(grid_index(r.unpack("i"), GRID_ROWS), read_real(r)) for _ in range(n)]
        n = r.unpack("I")
        if n > (len(r.data) - r.pos) // 16:
            raise ProtocolError("merge count")
        sheet["merges"] = [(grid_index(r.unpack("i"), GRID_ROWS), grid_index(r.unpack("i"), GRID_COLUMNS),
                            grid_index(r.unpack("i"), GRID_ROWS), grid_index(r.unpack("i"), GRID_COLUMNS))
                           for _ in range(n)]
        n = r.unpack("I")
        if n > (len(r.data) - r.pos) // 11:
            raise ProtocolError("cell count")
        cells = sheet["cells"] = []
        for _ in range(n):
            row, col, kind = grid_index(r.unpack("i"), GRID_ROWS), grid_index(r.unpack("i"), GRID_COLUMNS), \
                r.unpack("B")
            if kind in (2, 4):
                value = r.text(32767)
            elif kind in (1, 3):
                value = read_real(r)
            elif kind == 0:
                value = None
            else:
                raise ProtocolError("cell kind %d" % kind)
            props = {}
            for _ in range(r.unpack("H")):
                key, is_text = r.unpack("H"), r.unpack("B")
                if is_text > 1:
                    raise ProtocolError("property value kind")
                props[key] = r.text(255) if is_text else read_real(r)
            cells.append((row, col, kind, value, props))
        n = r.unpack("I")
        if n > 64:
            raise ProtocolError("chart count")
        charts = sheet["charts"] = []
        for _ in range(n):
            chart = {"name": r.text(255), "place": [read_real(r) for _ in range(4)], "type": r.unpack("i"),
                     "source_sheet": r.text(31),
                     "source": (r.unpack("i"), r.unpack("i"), r.unpack("i"), r.unpack("i")),
                     "has_title": r.unpack("B"), "title": r.text(255), "has_legend": r.unpack("B"),
                     "labels": r.unpack("i")}
            if not chart["name"] or any(not 0 <= v <= 169056 for v in chart["place"]) \
                    or chart["type"] not in CHART_TYPES or chart["has_title"] > 1 or chart["has_legend"] > 1:
                raise ProtocolError("chart")
            top, left, bottom, right = chart["source"]
            grid_index(top, GRID_ROWS), grid_index(bottom, GRID_ROWS)
            grid_index(left, GRID_COLUMNS), grid_index(right, GRID_COLUMNS)
            if bottom < top or right < left:
                raise ProtocolError("chart source")
            charts.append(chart)
        page = sheet["page"] = {"set": r.unpack("B"), "orientation": r.unpack("i"), "zoom": r.unpack("i"),
                                "margins": [read_real(r) for _ in range(4)], "wide": r.unpack("i"),
                                "tall": r.unpack("i")}
        if page["set"] > 1 or page["orientation"] not in (1, 2) or not (page["zoom"] == 0 or 10 <= page["zoom"] <= 400) \
                or any(not -1 <= m < 1584 for m in page["margins"]) or not 0 <= page["wide"] <= 32767 \
                or not 0 <= page["tall"] <= 32767:
            raise ProtocolError("page setup")
        for key, limit in (("row_breaks", GRID_ROWS), ("column_breaks", GRID_COLUMNS)):
            n = r.unpack("I")
            if n > limit:
                raise ProtocolError("page break count")
            sheet[key] = [r.unpack("i") for _ in range(n)]
            if any(not 2 <= v <= limit for v in sheet[key]):
                raise ProtocolError("page break")
        n = r.unpack("I")
        if n > 4096:
            raise ProtocolError("shape count")
        shapes = sheet["shapes"] = []
        for _ in range(n):
            shape = {"kind": r.unpack("B"), "place": [read_real(r) for _ in range(4)], "line": r.unpack("B"),
                     "dash": r.unpack("i"), "weight": read_real(r), "line_color": r.unpack("i"),
                     "begin_arrow": r.unpack("B"), "end_arrow": r.unpack("B"), "filled": r.unpack("B"),
                     "fill_color": r.unpack("i"), "text": r.text(32767), "orientation": r.unpack("i"),
                     "horizontal": r.unpack("i"), "vertical": r.unpack("i"), "text_color": r.unpack("i"),
                     "font_size": read_real(r), "picture": r.text(MAX_PATH_CHARS), "lock": r.unpack("B"),
                     "name": r.text(255), "image": r.unpack("I")}
            # A stored picture goes by its file, never by an image of its own.
            if shape["kind"] not in (1, 2, 3, 4) or any(abs(v) > 169056 for v in shape["place"]) \
                    or not 0 <= shape["weight"] <= 1584 or not 1 <= shape["font_size"] <= 409 or shape["image"]:
                raise ProtocolError("shape")
            shapes.append(shape)
        sheets.append(sheet)
    return sheets


# Excel chart types by the suite's diagram, and back (the plain type).
CHART_FAMILIES = {
    "com.sun.star.chart.BarDiagram": (51, 52, 53, 54, 55, 57, 58, 59, 60, 61, 62),
    "com.sun.star.chart.PieDiagram": (5, -4102, 69, 70),
    "com.sun.star.chart.XYDiagram": (-4169, 72, 73, 74, 75),
    "com.sun.star.chart.AreaDiagram": (1, 76, 77, 78, 79, -4098),
    "com.sun.star.chart.DonutDiagram": (-4120, 80),
    "com.sun.star.chart.LineDiagram": (4, 63, 64, 65, 66, 67, -4101),
    "com.sun.star.chart.NetDiagram": (81, 82, -4151),
}
CHART_TYPES = {t: service for service, types in CHART_FAMILIES.items() for t in types}
STACKED = {52, 55, 63, 66, 76, 78}
THREE_D = {54, 55, -4102, 70, -4098, 78, 79, -4101}
POINTS = 2540 / 72  # 1/100 mm a point


def add_chart(doc, target, chart, names):
    rect = uno.createUnoStruct("com.sun.star.awt.Rectangle")
    rect.X, rect.Y = int(chart["place"][0] * POINTS), int(chart["place"][1] * POINTS)
    rect.Width, rect.Height = max(1, int(chart["place"][2] * POINTS)), max(1, int(chart["place"][3] * POINTS))
    ranges = ()
    if chart["source_sheet"] in names:
        top, left, bottom, right = chart["source"]
        address = uno.createUnoStruct("com.sun.star.table.CellRangeAddress")
        address.Sheet = names.index(chart["source_sheet"])
        address.StartColumn, address.StartRow, address.EndColumn, address.EndRow = left - 1, top - 1, right - 1, bottom - 1
        ranges = (address,)
    charts = target.getCharts()
    name = chart["name"]
    if charts.hasByName(name):
        name = "%s (%d)" % (name, charts.getCount() + 1)
    # Column names in the first row, row names in the first column.
    charts.addNewByName(name, rect, ranges, True, True)
    model = charts.getByName(name).getEmbeddedObject()
    service = CHART_TYPES[chart["type"]]
    model.setDiagram(model.createInstance(service))
    diagram = model.getDiagram()
    if chart["type"] in STACKED and hasattr(diagram, "Stacked"):
        diagram.Stacked = True
    if chart["type"] in THREE_D and hasattr(diagram, "Dim3D"):
        diagram.Dim3D = True
    model.HasMainTitle = bool(chart["has_title"])
    if chart["has_title"]:
        model.getTitle().String = chart["title"]
    model.HasLegend = bool(chart["has_legend"])


def apply_page_setup(doc, target, page):
    style = doc.getStyleFamilies().getByName("PageStyles").getByName(target.PageStyle)
    landscape = page["orientation"] == 2
    if bool(style.IsLandscape) != landscape:
        style.IsLandscape = landscape
        style.Width, style.Height = style.Height, style.Width
    for name, points in zip(("LeftMargin", "TopMargin", "RightMargin", "BottomMargin"), page["margins"]):
        if points >= 0:
            setattr(style, name, int(points * POINTS))
    if page["zoom"] == 0:
        style.ScaleToPagesX, style.ScaleToPagesY = page["wide"], page["tall"]
    else:
        style.PageScale = page["zoom"]


DASHES = {1: None, 4: "DOT", 7: "DASH"}


def add_shape(doc, target, shape):
    left, top, width, height = shape["place"]
    kinds = {1: "com.sun.star.drawing.LineShape", 2: "com.sun.star.drawing.RectangleShape",
             3: "com.sun.star.drawing.TextShape", 4: "com.sun.star.drawing.GraphicObjectShape"}
    item = doc.createInstance(kinds[shape["kind"]])
    point = uno.createUnoStruct("com.sun.star.awt.Point")
    size = uno.createUnoStruct("com.sun.star.awt.Size")
    point.X, point.Y = round(min(left, left + width) * POINTS), round(min(top, top + height) * POINTS)
    size.Width, size.Height = max(1, round(abs(width) * POINTS)), max(1, round(abs(height) * POINTS))
    target.getDrawPage().add(item)
    if shape["name"]:
        item.Name = shape["name"]
    if shape["kind"] == 1:
        a, b = uno.createUnoStruct("com.sun.star.awt.Point"), uno.createUnoStruct("com.sun.star.awt.Point")
        a.X, a.Y = round(left * POINTS), round(top * POINTS)
        b.X, b.Y = round((left + width) * POINTS), round((top + height) * POINTS)
        item.PolyPolygon = ((a, b),)
    else:
        item.setPosition(point)
        item.setSize(size)
    if shape["kind"] == 4:
        item.GraphicURL = windows_path_url(shape["picture"]) if shape["picture"] else ""
        return
    if not shape["line"]:
        item.LineStyle = uno.Enum("com.sun.star.drawing.LineStyle", "NONE")
    else:
        dash = DASHES.get(shape["dash"])
        if dash:
            item.LineStyle = uno.Enum("com.sun.star.drawing.LineStyle", "DASH")
            line_dash = uno.createUnoStruct("com.sun.star.drawing.LineDash")
            line_dash.Style = uno.Enum("com.sun.star.drawing.DashStyle", "RECT")
            line_dash.Dots, line_dash.DotLen, line_dash.Distance = (1, 20, 20) if dash == "DOT" else (1, 200, 100)
            item.LineDash = line_dash
        item.LineColor = swap_rb(shape["line_color"])
        item.LineWidth = round(shape["weight"] * POINTS)
    if shape["kind"] == 1:
        for flag, name in (("begin_arrow", "LineStart"), ("end_arrow", "LineEnd")):
            if shape[flag]:
                arrow = uno.createUnoStruct("com.sun.star.drawing.PolyPolygonBezierCoords")
                p1, p2, p3 = (uno.createUnoStruct("com.sun.star.awt.Point") for _ in range(3))
                p1.X, p1.Y, p2.X, p2.Y, p3.X, p3.Y = 100, 0, 200, 300, 0, 300
                arrow.Coordinates = ((p1, p2, p3),)
                arrow.Flags = ((uno.Enum("com.sun.star.drawing.PolygonFlags", "NORMAL"),) * 3,)
                setattr(item, name, arrow)
                setattr(item, name + "Width", 200)
        return
    if shape["filled"]:
        item.FillStyle = uno.Enum("com.sun.star.drawing.FillStyle", "SOLID")
        item.FillColor = swap_rb(shape["fill_color"])
    else:
        item.FillStyle = uno.Enum("com.sun.star.drawing.FillStyle", "NONE")
    if shape["kind"] == 3:
        item.setString(shape["text"])
        item.CharColor = swap_rb(shape["text_color"])
        item.CharHeight = float(shape["font_size"])
        item.RotateAngle = {2: 9000, 3: 27000}.get(shape["orientation"], 0)


def grid_index(value, limit):
    if not 1 <= value <= limit:
        raise ProtocolError("outside the grid")
    return value


def number_format_key(doc, text):
    if text in ("", "General"):
        return 0
    formats = doc.getNumberFormats()
    locale = uno.createUnoStruct("com.sun.star.lang.Locale")
    locale.Language, locale.Country = "en", "US"
    key = formats.queryKey(text, locale, False)
    if key == -1:
        key = formats.addNew(text, locale)
    return key


def border_line(style, weight, color):
    line = uno.createUnoStruct("com.sun.star.table.BorderLine2")
    if style is None or int(style) == -4142:
        return line
    width = LINE_WIDTHS.get(int(weight) if weight is not None else 2, 26)
    line.LineStyle = LINE_STYLES.get(int(style), 0)
    line.LineWidth = line.OuterLineWidth = width
    line.Color = swap_rb(color or 0)
    return line


def apply_cell_props(doc, cell, props):
    for key, value in props.items():
        if key == P_FORMAT:
            cell.NumberFormat = number_format_key(doc, value)
        elif key == P_HORIZONTAL and int(value) in HORIZONTAL:
            cell.HoriJustify = uno.Enum("com.sun.star.table.CellHoriJustify", HORIZONTAL[int(value)])
        elif key == P_VERTICAL and int(value) in VERTICAL:
            cell.VertJustify = VERTICAL[int(value)]
        elif key == P_ORIENTATION:
            cell.RotateAngle = (int(value) * 100) % 36000
        elif key == P_WRAP:
            cell.IsTextWrapped = bool(value)
        elif key == P_FONT_NAME:
            cell.CharFontName = value
        elif key == P_FONT_SIZE:
            cell.CharHeight = float(value)
        elif key == P_BOLD:
            cell.CharWeight = 150.0 if value else 100.0
        elif key == P_ITALIC:
            cell.CharPosture = uno.Enum("com.sun.star.awt.FontSlant", "ITALIC" if value else "NONE")
        elif key == P_UNDERLINE:
            cell.CharUnderline = 1 if value else 0
        elif key == P_STRIKE:
            cell.CharStrikeout = 1 if value else 0
        elif key == P_FONT_COLOR:
            cell.CharColor = swap_rb(value)
        elif key == P_INTERIOR:
            cell.CellBackColor = swap_rb(value) if value >= 0 else -1
    for side, name in enumerate(BORDER_SIDES):
        base = P_BORDER + side * 3
        if base in props:
            setattr(cell, name, border_line(props.get(base), props.get(base + 1), props.get(base + 2)))


def fill_calc_document(doc, sheets):
    book = doc.getSheets()
    # Names are made unique on the way: temporary names first.
    while book.getCount() < len(sheets):
        book.insertNewByName("lv-%d" % book.getCount(), book.getCount())
    while book.getCount() > len(sheets):
        book.removeByName(book.getByIndex(book.getCount() - 1).getName())
    for i in range(book.getCount()):
        book.getByIndex(i).setName("lv-tmp-%d" % i)
    controller = doc.getCurrentController()
    for i, sheet in enumerate(sheets):
        target = book.getByIndex(i)
        target.setName(sheet["name"])
        columns, rows = target.getColumns(), target.getRows()
        # A width or height of 0 hides the column or row.
        for lines, sizes, size_name in ((columns, sheet["columns"], "Width"), (rows, sheet["rows"], "Height")):
            for index, points in sizes:
                line = lines.getByIndex(index - 1)
                if points <= 0:
                    line.IsVisible = False
                else:
                    setattr(line, size_name, int(points * POINTS))
        for row, col, kind, value, props in sheet["cells"]:
            cell = target.getCellByPosition(col - 1, row - 1)
            if kind == 2:
                cell.setString(value)
            elif kind == 4:
                cell.setFormula(value)
            elif kind in (1, 3):
                cell.setValue(value)
            if props:
                apply_cell_props(doc, cell, props)
        for top, left, bottom, right in sheet["merges"]:
            target.getCellRangeByPosition(left - 1, top - 1, right - 1, bottom - 1).merge(True)
        names = [s["name"] for s in sheets]
        for chart in sheet["charts"]:
            add_chart(doc, target, chart, names)
        for row in sheet["row_breaks"]:
            rows.getByIndex(row - 1).IsStartOfNewPage = True
        for col in sheet["column_breaks"]:
            columns.getByIndex(col - 1).IsStartOfNewPage = True
        if sheet["page"]["set"]:
            apply_page_setup(doc, target, sheet["page"])
        for shape in sheet["shapes"]:
            add_shape(doc, target, shape)
        if sheet["frozen"] != (0, 0) and controller is not None:
            controller.setActiveSheet(target)
            controller.freezeAtPosition(sheet["frozen"][1], sheet["frozen"][0])
    if controller is not None and sheets:
        controller.setActiveSheet(book.getByIndex(0))


def write_workbook_sheets(out, doc, provider):
    book = doc.getSheets()
    count = min(book.getCount(), 255)
    out += struct.pack("<I", count)
    budget = 1 << 20
    for i in range(count):
        sheet = book.getByIndex(i)
        put_text(out, sheet.getName()[:31])
        out += struct.pack("<ii", 0, 0)
        cursor = sheet.createCursor()
        cursor.gotoEndOfUsedArea(False)
        end = cursor.getRangeAddress()
        last_row, last_col = min(end.EndRow, GRID_ROWS - 1), min(end.EndColumn, GRID_COLUMNS - 1)
        columns, rows = sheet.getColumns(), sheet.getRows()
        out += struct.pack("<I", last_col + 1)
        for c in range(last_col + 1):
            out += struct.pack("<id", c + 1, columns.getByIndex(c).Width * 72 / 2540)
        out += struct.pack("<I", last_row + 1)
        for r in range(last_row + 1):
            out += struct.pack("<id", r + 1, rows.getByIndex(r).Height * 72 / 2540)
        formats = doc.getNumberFormats()
        cells, merges = [], []
        if (last_row + 1) * (last_col + 1) <= budget:
            budget -= (last_row + 1) * (last_col + 1)
            data = sheet.getCellRangeByPosition(0, 0, last_col, last_row).getDataArray()
            for r, line in enumerate(data):
                for c, value in enumerate(line):
                    if value == "" or value is None:
                        continue
                    cell = sheet.getCellByPosition(c, r)
                    cells.append((r + 1, c + 1, value, cell_props(formats, cell)))
                    if cell.getIsMerged():
                        area = sheet.createCursorByRange(cell)
                        area.collapseToMergedArea()
                        a = area.getRangeAddress()
                        if a.EndRow < GRID_ROWS and a.EndColumn < GRID_COLUMNS and \
                                (a.EndRow, a.EndColumn) != (a.StartRow, a.StartColumn):
                            merges.append((a.StartRow + 1, a.StartColumn + 1, a.EndRow + 1, a.EndColumn + 1))
        out += struct.pack("<I", len(merges))
        for m in merges:
            out += struct.pack("<4i", *m)
        out += struct.pack("<I", len(cells))
        for r, c, value, props in cells:
            out += struct.pack("<ii", r, c)
            if isinstance(value, str):
                out += b"\2"
                put_text(out, value[:32767])
            else:
                out += b"\1" + struct.pack("<d", float(value))
            out += struct.pack("<H", len(props))
            for key, value in props:
                if isinstance(value, str):
                    out += struct.pack("<HB", key, 1)
                    put_text(out, value[:255])
                else:
                    out += struct.pack("<HBd", key, 0, value)
        write_sheet_charts(out, book, sheet)
        write_sheet_page(out, doc, sheet, last_row, last_col)
        write_sheet_shapes(out, sheet, provider)


def cell_props(formats, cell):
    """What a file brings back of a cell's format: the number format,
    wrapping, the fill (-1 none) and a font size other than 10 points."""
    props = []
    key = cell.NumberFormat
    text = formats.getByKey(key).FormatString if key else ""
    if text and text != "General":
        props.append((P_FORMAT, text))
    if cell.IsTextWrapped:
        props.append((P_WRAP, 1.0))
    if not cell.IsCellBackgroundTransparent and cell.CellBackColor >= 0:
        props.append((P_INTERIOR, float(swap_rb(cell.CellBackColor))))
    height = float(cell.CharHeight)
    if height != 10.0 and 1 <= height <= 409:
        props.append((P_FONT_SIZE, height))
    return props


MAX_SHAPES, MAX_PICTURE_BYTES = 256, 16 << 20
SHAPE_KINDS = {"com.sun.star.drawing.LineShape": 1, "com.sun.star.drawing.RectangleShape": 2,
               "com.sun.star.drawing.CustomShape": 2, "com.sun.star.drawing.TextShape": 3,
               "com.sun.star.drawing.GraphicObjectShape": 4}


def clamp(value, low, high):
    return min(max(value, low), high)


def shape_line(shape):
    """Visible, Excel's dash style (1 solid, 4 dots, 7 dashes), weight in points,
    colour."""
    style = shape.LineStyle.value
    dash = 1
    if style == "DASH":
        d = shape.LineDash
        dash = 7 if d.DotLen >= 1.5 * max(d.Distance, 1) else 4
    return (style != "NONE", dash, clamp(shape.LineWidth / POINTS, 0.0, 1584.0),
            swap_rb(shape.LineColor & 0xFFFFFF))


def write_sheet_shapes(out, sheet, provider):
    """Lines, rectangles, text boxes and pictures as the stand-in draws
    them: a turned text box by its unturned box around the same centre."""
    page = sheet.getDrawPage()
    found = []
    for i in range(page.getCount()):
        shape = page.getByIndex(i)
        kind = SHAPE_KINDS.get(shape.getShapeType())
        if len(found) == MAX_SHAPES or kind is None:
            continue
        image, text, arrows = b"", "", (0, 0)
        if kind == 4:
            image = graphic_bytes(shape, provider)
            if not image or len(image) > MAX_PICTURE_BYTES:
                continue
        else:
            text = shape.getString()[:32767]
            if kind == 2 and text:
                kind = 3
        z = shape.getSize()
        if kind == 1:
            ends = shape.PolyPolygon[0] if shape.PolyPolygon else ()
            if len(ends) < 2:
                continue
            a, b = ends[0], ends[-1]
            place = (a.X / POINTS, a.Y / POINTS, (b.X - a.X) / POINTS, (b.Y - a.Y) / POINTS)
            arrows = (int(bool(shape.LineStart and shape.LineStart.Coordinates)),
                      int(bool(shape.LineEnd and shape.LineEnd.Coordinates)))
        else:
            bound = shape.BoundRect
            cx, cy = bound.X + bound.Width / 2, bound.Y + bound.Height / 2
            place = ((cx - z.Width / 2) / POINTS, (cy - z.Height / 2) / POINTS, z.Width / POINTS, z.Height / POINTS)
        lo = -169056.0 if kind == 1 else 0.0
        place = tuple(clamp(v, 0.0 if i < 2 else lo, 169056.0) for i, v in enumerate(place))
        line = shape_line(shape) if kind != 4 else (False, 1, 0.75, 0)
        filled = kind in (2, 3) and shape.FillStyle.value != "NONE"
        fill = swap_rb(shape.FillColor & 0xFFFFFF) if kind in (2, 3) else 0xFFFFFF
        orientation, color, size = 1, 0, 10.0
        if kind == 3:
            orientation = {9000: 2, 27000: 3}.get(shape.RotateAngle, 1)
            run = shape.getText().getStart()
            color = swap_rb(run.CharColor & 0xFFFFFF) if run.CharColor != -1 else 0
            size = clamp(float(run.CharHeight), 1.0, 409.0)
        found.append((kind, place, line, arrows, filled, fill, text, orientation, color, size,
                      shape.Name[:255], image))
    out += struct.pack("<I", len(found))
    for kind, place, line, arrows, filled, fill, text, orientation, color, size, name, image in found:
        out += struct.pack("<B4dBidiBBBi", kind, *place, *line, *arrows, filled, fill)
        put_text(out, text)
        out += struct.pack("<iiiid", orientation, -4131, -4160, color, size)
        put_text(out, "")
        out += b"\0"
        put_text(out, name)
        out += struct.pack("<I", len(image)) + image


def graphic_bytes(shape, provider):
    graphic = getattr(shape, "Graphic", None)
    if graphic is None:
        return None
    handle, path = tempfile.mkstemp(suffix=".png")
    os.close(handle)
    try:
        provider.storeGraphic(graphic, (prop("URL", uno.systemPathToFileUrl(path)), prop("MimeType", "image/png")))
        with open(path, "rb") as f:
            return f.read(MAX_PICTURE_BYTES + 1)
    finally:
        os.unlink(path)


def write_sheet_page(out, doc, sheet, last_row, last_col):
    style = doc.getStyleFamilies().getByName("PageStyles").getByName(sheet.PageStyle)
    fit = style.ScaleToPagesX > 0 or style.ScaleToPagesY > 0
    zoom = 0 if fit else min(max(int(style.PageScale), 10), 400)
    margins = [min(max(getattr(style, n) / POINTS, 0.0), 1583.0)
               for n in ("LeftMargin", "TopMargin", "RightMargin", "BottomMargin")]
    out += struct.pack("<Bii4dii", 1, 2 if style.IsLandscape else 1, zoom, *margins,
                       min(style.ScaleToPagesX, 32767), min(style.ScaleToPagesY, 32767))
    rows = [r + 1 for r in range(1, last_row + 1) if sheet.getRows().getByIndex(r).IsManualPageBreak]
    cols = [c + 1 for c in range(1, last_col + 1) if sheet.getColumns().getByIndex(c).IsManualPageBreak]
    for found in (rows, cols):
        out += struct.pack("<I", len(found))
        for at in found:
            out += struct.pack("<i", at)


def write_sheet_charts(out, book, sheet):
    charts = sheet.getCharts()
    found = []
    for i in range(min(charts.getCount(), 64)):
        table_chart = charts.getByIndex(i)
        model = table_chart.getEmbeddedObject()
        service = model.getDiagram().getDiagramType() if model is not None else ""
        types = CHART_FAMILIES.get(service)
        if not types:
            continue
        ranges = table_chart.getRanges()
        source_sheet, source = "", (1, 1, 1, 1)
        if ranges:
            a = ranges[0]
            if 0 <= a.Sheet < book.getCount() and a.EndRow < GRID_ROWS and a.EndColumn < GRID_COLUMNS:
                source_sheet = book.getByIndex(a.Sheet).getName()[:31]
                source = (a.StartRow + 1, a.StartColumn + 1, a.EndRow + 1, a.EndColumn + 1)
        shape = None
        page = sheet.getDrawPage()
        for s in range(page.getCount()):
            candidate = page.getByIndex(s)
            if getattr(candidate, "PersistName", None) == table_chart.getName():
                shape = candidate
        place = (0.0, 0.0, 0.0, 0.0)
        if shape is not None:
            p, z = shape.getPosition(), shape.getSize()
            place = tuple(min(max(v / POINTS, 0.0), 169056.0) for v in (p.X, p.Y, z.Width, z.Height))
        title = model.getTitle().String[:255] if model.HasMainTitle else ""
        found.append((table_chart.getName()[:255] or "Chart", place, types[0], source_sheet, source,
                      bool(model.HasMainTitle), title, bool(model.HasLegend)))
    out += struct.pack("<I", len(found))
    for name, place, kind, source_sheet, source, has_title, title, has_legend in found:
        put_text(out, name)
        out += struct.pack("<4di", *place, kind)
        put_text(out, source_sheet)
        out += struct.pack("<4iB", *source, has_title)
        put_text(out, title)
        out += struct.pack("<Bi", has_legend, 0)


# -------------------------------------------------------------- server --

def recv_exact(sock, n):
    chunks, got = [], 0
    while got < n:
        part = sock.recv(min(n - got, 1 << 20))
        if not part:
            return None
        chunks.append(part)
        got += len(part)
    return b"".join(chunks)


class Server:
    def __init__(self, state):
        self.state = state
        self.token = secrets.token_hex(16)
        self.office = Office(state)
        self.clients = 0
        self.last_client = self.last_request = time.monotonic()
        self.lock = threading.Lock()

    def serve_client(self, sock):
        client = Client(self, sock)
        try:
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            sock.settimeout(GREETING_SECONDS)
            while True:
                head = recv_exact(sock, 4)
                if head is None:
                    break
                (size,) = struct.unpack("<I", head)
                if not 0 < size <= (MAX_FRAME if client.greeted else MAX_GREETING_FRAME):
                    raise ProtocolError("bad frame length %d" % size)
                body = recv_exact(sock, size)
                if body is None:
                    break
                self.last_request = time.monotonic()
                try:
                    with UNO_LOCK:
                        answer = client.handle(body)
                except Refused as e:
                    answer = reply_error(CallError(E_ACCESSDENIED, "refused: %s" % e))
                    sock.sendall(struct.pack("<I", len(answer)) + bytes(answer))
                    raise
                if client.greeted:
                    sock.settimeout(None)
                if answer is not None:
                    sock.sendall(struct.pack("<I", len(answer)) + bytes(answer))
                if client.fresh:
                    with UNO_LOCK:
                        client.introspect_idle(lambda: bool(select.select([sock], [], [], 0)[0]))
        except (ProtocolError, Refused, OSError, struct.error, UnicodeDecodeError) as e:
            log("client dropped:", e)
        finally:
            with UNO_LOCK:
                client.table.clear()
                lvoffice_word.forget(client)
            sock.close()
            with self.lock:
                self.clients -= 1
                self.last_client = time.monotonic()

    def run(self):
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.bind(("127.0.0.1", 0))
        listener.listen(16)
        listener.settimeout(1.0)
        port_file = os.path.join(self.state, "port")
        with open(port_file + ".tmp", "w") as f:
            os.chmod(port_file + ".tmp", 0o600)
            f.write("%d %s\n" % (listener.getsockname()[1], self.token))
        os.replace(port_file + ".tmp", port_file)
        log("listening on", listener.getsockname())
        threading.Thread(target=self.start_office, daemon=True).start()
        try:
            while True:
                try:
                    sock, _ = listener.accept()
                except socket.timeout:
                    now = time.monotonic()
                    with self.lock:
                        gone = self.clients == 0 and now - self.last_client > LINGER
                    if gone or now - self.last_request > IDLE:
                        log("no clients: ending")
                        break
                    continue
                self.admit(sock)
        finally:
            try:
                os.remove(port_file)
            except OSError:
                pass
            listener.close()
            self.office.stop()

    def admit(self, sock):
        """Serves the connection on a thread of its own, or closes it at once
        when as many clients are served already."""
        with self.lock:
            full = self.clients >= MAX_CLIENTS
            if not full:
                self.clients += 1
        if full:
            log("too many clients: connection refused")
            sock.close()
            return
        threading.Thread(target=self.serve_client, args=(sock,), daemon=True).start()

    def start_office(self):
        try:
            self.office.ensure()
        except Exception as e:
            log("office start failed:", e)


def main():
    if len(sys.argv) != 3 or sys.argv[1] != "--state":
        print("usage: lvoffice_helper.py --state DIR", file=sys.stderr)
        return 2
    state = sys.argv[2]
    os.makedirs(state, exist_ok=True)
    # Detach from the client that started us: it may end before we do.
    if os.fork():
        return 0
    os.setsid()
    if os.fork():
        os._exit(0)
    logfd = os.open(os.path.join(state, "helper.log"), os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o600)
    null = os.open(os.devnull, os.O_RDONLY)
    os.dup2(null, 0)
    os.dup2(logfd, 1)
    os.dup2(logfd, 2)
    # One helper per prefix. A helper that is ending keeps the lock until its
    # LibreOffice has gone (a second office on the same profile would hand
    # its work to the first one), so a new one waits for it a while; while
    # another serves, the client finds that one and this one gives up.
    lock = open(os.path.join(state, "helper.lock"), "w")
    deadline = time.monotonic() + 60
    while True:
        try:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
            break
        except OSError:
            if time.monotonic() > deadline:
                os._exit(0)
            time.sleep(0.2)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    try:
        Server(state).run()
    finally:
        log("ended")
    os._exit(0)


lvoffice_word.bind(globals())

if __name__ == "__main__":
    sys.exit(main())
