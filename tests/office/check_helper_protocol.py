#!/usr/bin/python3
"""The helper's side of the socket protocol fed with hostile input: mutated
valid requests and bad frames must give an error answer or a dropped
connection, never an exception out of the helper or a hang; a client that
has not greeted with the token is refused, and so is the benchmark's direct
operation without its switch. Runs against the local UNO context only (no
office needed)."""
import importlib.util
import random
import socket
import struct
import sys
import threading
import time

spec = importlib.util.spec_from_file_location("helper", sys.argv[1])
helper = importlib.util.module_from_spec(spec)
spec.loader.exec_module(helper)


class FakeOffice:
    proc = None
    smgr = None

    def alive(self):
        return True

    def ensure(self):
        self.smgr = helper.LOCAL.ServiceManager


class FakeServer:
    token = "t" * 32
    office = FakeOffice()
    lock = threading.Lock()
    clients = 1
    last_client = last_request = 0


def text(s):
    b = s.encode("utf-16-le")
    return struct.pack("<I", len(b) // 2) + b


def value_bstr(s):
    return struct.pack("<H", helper.VT_BSTR) + text(s)


def packed(values):
    return struct.pack("<HI", helper.VT_ARRAY_R8, len(values)) + struct.pack("<%dd" % len(values), *values)


def packed_block(rows):
    return struct.pack("<HI", helper.VT_ARRAY_VARIANT, len(rows)) + b"".join(packed(r) for r in rows)


def check_packed_doubles(client):
    """Rows of doubles come packed: they read and convert as the same rows
    of VT_R8 variants would, and a packed array cut short is refused."""
    failures = 0
    greeter = helper.Client(FakeServer(), None)
    answer = greeter.handle(bytes([helper.OP_HELLO]) + text(FakeServer.token))
    if answer[0] != 0 or bytes(answer[-4:]) != struct.pack("<I", helper.READS_PACKED_DOUBLES):
        print("the greeting's answer does not say that packed doubles are read:", bytes(answer))
        failures += 1
    block = helper.Reader(packed_block([[1.5, -2.0], [3.0]])).value()
    same = helper.Reader(struct.pack("<HI", helper.VT_ARRAY_VARIANT, 2)
                         + struct.pack("<HI", helper.VT_ARRAY_VARIANT, 2)
                         + struct.pack("<HdHd", helper.VT_R8, 1.5, helper.VT_R8, -2.0)
                         + struct.pack("<HI", helper.VT_ARRAY_VARIANT, 1) + struct.pack("<Hd", helper.VT_R8, 3.0)).value()
    for type_name in ("[][]any", "[][]double", "[][]float", "[][]long", "any", "[]any"):
        t = helper.UnoType.of(type_name)
        got, expected = [], []
        for value, out in ((block, got), (same, expected)):
            try:
                out.append(client.to_uno(value, t, 0))
            except helper.CallError as e:
                out.append(("error", e.hresult))
        if got != expected:
            print("packed rows as %s: %r, as variants %r" % (type_name, got, expected))
            failures += 1
    # A block whose rows come some packed, some as variants, reads the same.
    mixed = helper.Reader(struct.pack("<HI", helper.VT_ARRAY_VARIANT, 2) + packed([1.5, -2.0])
                          + struct.pack("<HI", helper.VT_ARRAY_VARIANT, 1) + struct.pack("<Hd", helper.VT_R8, 3.0)).value()
    if client.to_uno(mixed, helper.UnoType.of("[][]double"), 0) != ((1.5, -2.0), (3.0,)):
        print("a block of packed and variant rows read as", mixed)
        failures += 1
    whole = helper.Reader(packed([4.0, 5.0])).value()
    if client.to_uno(whole, helper.UnoType.of("[]long"), 0) != (4, 5):
        print("packed whole numbers did not convert to longs")
        failures += 1
    for bad in (packed([1.0, 2.0])[:-1], struct.pack("<HI", helper.VT_ARRAY_R8, 0xFFFFFFFF),
                packed_block([[1.0], [2.0, 3.0]])[:-1],
                struct.pack("<HI", helper.VT_ARRAY_VARIANT, 1) + struct.pack("<HI", helper.VT_ARRAY_R8, 0xFFFFFFFF)):
        try:
            helper.Reader(bad).value()
            print("a packed array cut short was read")
            failures += 1
        except helper.ProtocolError:
            pass
    return failures


def listed_object(answer):
    """(object, class, {name: id}) of an answer holding an object with its
    class's members, or None for a plain object."""
    r = helper.Reader(bytes(answer))
    if r.unpack("B") != 0:
        return None
    vt = r.unpack("H")
    oid, cls = r.unpack("I"), r.unpack("I")
    if vt == helper.VT_DISPATCH:
        return (oid, cls, None)
    members = {}
    for _ in range(r.unpack("I")):
        dispid = r.unpack("i")
        members[r.text()] = dispid
    return (oid, cls, members)


def check_member_lists():
    """A bridge that says it reads member lists gets its class's members with
    the first object of each class, once; each listed name has the id a
    lookup of it gives. A bridge that says nothing (an earlier build) gets
    plain objects as before."""
    failures = 0
    make = (bytes([helper.OP_INVOKE]) + struct.pack("<IiHI", 1, 0, 1, 1)
            + value_bstr("com.sun.star.script.Converter"))
    for word, listing in ((struct.pack("<I", helper.BRIDGE_READS_MEMBER_LISTS), True), (b"", False),
                          (struct.pack("<I", 0), False), (b"\1\0", False)):
        client = helper.Client(FakeServer(), None)
        client.handle(bytes([helper.OP_HELLO]) + text(FakeServer.token) + word)
        lookup = bytes([helper.OP_LOOKUP]) + struct.pack("<I", 1) + text("createInstance")
        dispid = struct.unpack("<i", bytes(client.handle(lookup)[3:7]))[0]
        body = make[:5] + struct.pack("<i", dispid) + make[9:]
        first, second = (listed_object(client.handle(body)) for _ in range(2))
        if not first or not second or first[1] != second[1] or second[2] is not None:
            print("greeting %r: objects %r, %r" % (word, first and first[:2], second))
            failures += 1
            continue
        if (first[2] is not None) != listing:
            print("greeting %r: member list %s" % (word, "sent" if first[2] is not None else "not sent"))
            failures += 1
        for name, listed_id in (first[2] or {}).items():
            answer = client.handle(bytes([helper.OP_LOOKUP]) + struct.pack("<I", first[0]) + text(name))
            if answer[0] != 0 or struct.unpack("<i", bytes(answer[3:7]))[0] != listed_id:
                print("listed %s as %d, looked up as %r" % (name, listed_id, bytes(answer)))
                failures += 1
        if listing and "convertTo" not in (first[2] or {}):
            print("the converter's list lacks convertTo:", sorted(first[2] or {})[:10])
            failures += 1
    return failures


def check_idle_introspection():
    """The class of an object just sent is introspected while no request
    waits, before the next request is read; with a request already waiting
    it is left for later. An object that cannot be inspected is left for its
    call, which reports it."""
    failures = 0
    events, clients = [], []
    introspected = threading.Condition()

    class Recording(helper.Client):
        def __init__(self, *args):
            super().__init__(*args)
            clients.append(self)

        def handle(self, body):
            events.append(("request", body[0]))
            return super().handle(body)

        def introspect(self, e):
            if e.cls not in self.accesses:
                with introspected:
                    events.append(("introspected", e.cls))
                    introspected.notify_all()
            return super().introspect(e)

    make = (bytes([helper.OP_INVOKE]) + struct.pack("<IiHI", 1, 1, 1, 1)
            + value_bstr("com.sun.star.script.Converter"))
    members = frame(bytes([helper.OP_MEMBERS]) + struct.pack("<I", 1))
    original, helper.Client = helper.Client, Recording
    try:
        for waiting in (False, True):
            events.clear()
            ours, worker = served_connection()
            ours.settimeout(10)
            reader = ours.makefile("rb")

            def answer():
                size = struct.unpack("<I", reader.read(4))[0]
                return reader.read(size)

            ours.sendall(hello(FakeServer.token)
                         + frame(bytes([helper.OP_LOOKUP]) + struct.pack("<I", 1) + text("createInstance")))
            answer(), answer()
            ours.sendall(frame(make) + (members if waiting else b""))
            made = answer()
            cls = struct.unpack("<I", bytes(made[7:11]))[0] if made[0] == 0 else None
            if not waiting:
                # The helper looks for a waiting request after its answer is
                # sent; the next one goes once the idle work is seen (or never
                # comes), so a slow helper thread cannot lose the race.
                with introspected:
                    introspected.wait_for(lambda: ("introspected", cls) in events, 10)
                ours.sendall(members)
            answer()
            ours.close()
            worker.join(10)
            position = events.index(("introspected", cls)) if ("introspected", cls) in events else None
            last = len(events) - 1 - events[::-1].index(("request", helper.OP_MEMBERS))
            # With a request waiting the class may be introspected after it,
            # or not at all once the connection is closed.
            if (position is None or position > last) != waiting:
                print("request waiting %s: events %r, the converter's class %r" % (waiting, events, cls))
                failures += 1
        client = clients[-1]
        oid, cls = client.add(object())
        if hasattr(client, "introspect_idle"):
            client.introspect_idle(lambda: False)
        if cls in client.accesses or getattr(client, "fresh", None):
            print("an object that cannot be inspected was kept as introspected")
            failures += 1
    finally:
        helper.Client = original
    return failures


def requests():
    lookup = bytes([helper.OP_LOOKUP]) + struct.pack("<I", 1) + text("createInstance")
    struct_lookup = bytes([helper.OP_LOOKUP]) + struct.pack("<I", 1) + text("Bridge_GetStruct")
    make_struct = (bytes([helper.OP_INVOKE]) + struct.pack("<IiHI", 1, 2, 1, 1)
                   + value_bstr("com.sun.star.awt.Point"))
    nested = struct.pack("<HI", helper.VT_ARRAY_VARIANT, 2) + struct.pack("<Hh", helper.VT_I2, 5) \
        + struct.pack("<HI", helper.VT_ARRAY_VARIANT, 1) + struct.pack("<Hd", helper.VT_R8, 1.5)
    invoke = (bytes([helper.OP_INVOKE]) + struct.pack("<IiHI", 1, 1, 1, 1)
              + value_bstr("com.sun.star.script.Converter"))
    mismatch = bytes([helper.OP_INVOKE]) + struct.pack("<IiHI", 1, 1, 1, 1) + nested
    packed_rows = bytes([helper.OP_INVOKE]) + struct.pack("<IiHI", 1, 1, 1, 1) + packed_block([[1.5, -2.0], [3.0]])
    release = bytes([helper.OP_RELEASE]) + struct.pack("<III", 2, 5, 6)
    members = bytes([helper.OP_MEMBERS]) + struct.pack("<I", 1)
    # The Excel stand-in's workbook: one sheet with a width, a height, a
    # merge, a formatted text cell and a formula (no office here: only the
    # reading counts).
    sheet = (text("Данные") + struct.pack("<iiIidIidIiiii", 1, 0, 1, 2, 56.25, 1, 3, 409.0, 1, 3, 1, 5, 3)
             + struct.pack("<IiiB", 2, 1, 1, 2) + text("007") + struct.pack("<HHB", 1, 1, 1) + text("@")
             + struct.pack("<iiB", 1, 2, 4) + text("=A1*2") + struct.pack("<H", 0)
             + struct.pack("<I", 1) + text("Chart 1") + struct.pack("<4di", 10, 10, 600, 400, 51) + text("Данные")
             + struct.pack("<4iB", 1, 1, 4, 3, 1) + text("Итоги") + struct.pack("<Bi", 1, 0)
             + struct.pack("<Bii4dii", 1, 2, 0, 10, 10, -1, -1, 1, 2) + struct.pack("<Ii", 1, 6) + struct.pack("<I", 0)
             + struct.pack("<IB4dBidiBBBi", 1, 3, 5, 5, 100, 40, 1, 1, 0.75, 0, 0, 0, 1, 0xFFFFFF) + text("Подпись")
             + struct.pack("<iiiid", 3, -4131, -4160, 0, 10) + text("") + b"\0" + text("Надпись 1")
             + struct.pack("<I", 0))
    store = bytes([helper.OP_WORKBOOK_STORE]) + text("Z:\\tmp\\x.xls") + bytes([0]) + struct.pack("<I", 1) + sheet
    load = bytes([helper.OP_WORKBOOK_LOAD]) + text("Z:\\tmp\\x.xls")
    return [lookup, struct_lookup, make_struct, invoke, members, release, mismatch, store, load, packed_rows]


def connected_pair():
    """Both ends of a fresh loopback connection: ours and the helper's."""
    listener = socket.create_server(("127.0.0.1", 0))
    ours = socket.create_connection(listener.getsockname())
    theirs, _ = listener.accept()
    listener.close()
    return ours, theirs


def served_connection():
    """A connection the helper's client code serves on a thread of its own."""
    server = FakeServer()
    server.serve_client = helper.Server.serve_client.__get__(server)
    ours, theirs = connected_pair()
    worker = threading.Thread(target=server.serve_client, args=(theirs,))
    worker.start()
    return ours, worker


def mutate(rng, data):
    data = bytearray(data)
    for _ in range(rng.randint(1, 4)):
        kind = rng.randrange(4)
        if kind == 0 and data:
            data[rng.randrange(len(data))] = rng.randrange(256)
        elif kind == 1 and data:
            del data[rng.randrange(len(data)):]
        elif kind == 2:
            data += bytes(rng.randrange(256) for _ in range(rng.randint(1, 16)))
        elif len(data) >= 4:
            pos = rng.randrange(len(data) - 3)
            data[pos:pos + 4] = struct.pack("<I", rng.choice([0xFFFFFFFF, 0x7FFFFFFF, 1 << 20]))
    return bytes(data)


def main():
    failures = 0
    rng = random.Random(27)
    client = helper.Client(FakeServer(), None)
    client.greeted = True
    client.table[helper.SMGR_ID] = helper.Entry(helper.LOCAL.ServiceManager)
    for body in requests()[:6]:  # the valid forms work
        answer = client.handle(body)
        if answer is not None and answer[0] != 0:
            print("valid request failed:", body[:1], bytes(answer[:60]))
            failures += 1
    # The workbook store is read whole before any office is asked.
    store = next(body for body in requests() if body[0] == helper.OP_WORKBOOK_STORE)
    sheets = helper.read_workbook_sheets(helper.Reader(store[1 + 4 + 2 * len("Z:\\tmp\\x.xls") + 1:]))
    if sheets[0]["cells"] != [(1, 1, 2, "007", {1: "@"}), (1, 2, 4, "=A1*2", {})] or sheets[0]["merges"] != [(3, 1, 5, 3)]:
        print("the workbook store was misread:", sheets)
        failures += 1
    for i in range(3000):
        body = mutate(rng, rng.choice(requests()))
        if not body:
            continue
        try:
            answer = client.handle(body)
            if answer is not None and answer[0] not in (0, 1):
                failures += 1
        except helper.ProtocolError:
            pass
        except Exception as e:  # anything else would end the connection thread badly
            print("request %d escaped with %r: %r" % (i, e, body[:40]))
            failures += 1

    # Frame lengths out of bounds end the connection, the helper lives on.
    for head in (struct.pack("<I", 0), struct.pack("<I", helper.MAX_FRAME + 1), b"\x01\x00"):
        ours, worker = served_connection()
        ours.sendall(head)
        ours.shutdown(socket.SHUT_WR)
        worker.join(10)
        try:
            refused = ours.recv(1) == b""
        except ConnectionResetError:
            refused = True
        if worker.is_alive() or not refused:
            print("bad frame head %r was not refused" % head)
            failures += 1
        ours.close()
    failures += check_refusals()
    failures += check_packed_doubles(client)
    failures += check_member_lists()
    failures += check_idle_introspection()
    failures += check_word_requests(client, rng)
    if failures:
        sys.exit(1)
    print("helper protocol holds")


def word_value(v):
    if isinstance(v, int):
        return struct.pack("<Hi", helper.VT_I4, v)
    if isinstance(v, float):
        return struct.pack("<Hd", helper.VT_R8, v)
    if isinstance(v, str):
        return value_bstr(v)
    return struct.pack("<HI", helper.VT_ARRAY_VARIANT, len(v)) + b"".join(word_value(x) for x in v)


def word_request(command, *args):
    return bytes([helper.OP_WORD, command]) + struct.pack("<I", len(args)) + b"".join(word_value(a) for a in args)


def check_word_requests(client, rng):
    """The Word stand-in's requests, mutated: an error answer or a dropped
    connection, never an escaping exception (no office here)."""
    w = helper.lvoffice_word
    valid = [word_request(w.NEW, "Z:\\tmp\\template.docx"), word_request(w.NEW, ""),
             word_request(w.FIND, 1, "[ORG]", 1, "ООО", 2), word_request(w.SAVE, 1, "Z:\\tmp\\x.docx", "odt"),
             word_request(w.SHAPE_PUT, 3, "WrapType", 5.0), word_request(w.ADD_FLOAT, 2, "Z:\\p.png", 1.0, 2.0, 3.0, 4.0),
             word_request(w.CHART_SET, 4, "line", ["Plan", "Fact"], [["Q1", 1.0, 2.0], ["Q2", 3.0]])]
    failures = 0
    for body in valid:  # well formed: answered (an error here, there is no office)
        answer = client.handle(body)
        if answer is None or answer[0] != 1:
            print("Word request not answered:", body[:8])
            failures += 1
    for i in range(2000):
        body = mutate(rng, rng.choice(valid))
        try:
            answer = client.handle(body)
            if answer is None or answer[0] not in (0, 1):
                failures += 1
        except helper.ProtocolError:
            pass
        except Exception as e:
            print("Word request %d escaped with %r: %r" % (i, e, body[:40]))
            failures += 1
    return failures


def frame(body):
    return struct.pack("<I", len(body)) + body


def hello(token):
    return frame(bytes([helper.OP_HELLO]) + text(token))


def conversation(frames, until_closed):
    """Sends the frames to a fresh connection served by the helper's code;
    the answers' status bytes, and whether the helper closed the connection
    (waited for, within a limit, only when until_closed)."""
    ours, worker = served_connection()
    for f in frames:
        try:
            ours.sendall(f)
        except OSError:
            break
    ours.settimeout(10)
    statuses, closed, data = [], False, b""
    while not closed and (until_closed or len(statuses) < len(frames)):
        try:
            part = ours.recv(65536)
        except socket.timeout:
            break
        except ConnectionResetError:
            part = b""
        closed = not part
        data += part
        while len(data) >= 4 and len(data) >= 4 + struct.unpack("<I", data[:4])[0]:
            statuses.append(data[4])
            data = data[4 + struct.unpack("<I", data[:4])[0]:]
    ours.close()
    worker.join(10)
    return statuses, closed


def check_refusals():
    failures = 0
    token = FakeServer.token
    lookup = frame(bytes([helper.OP_LOOKUP]) + struct.pack("<I", 1) + text("createInstance"))
    release = frame(bytes([helper.OP_RELEASE]) + struct.pack("<II", 1, 5))
    direct = frame(bytes([helper.OP_DIRECT]) + struct.pack("<IIIB", 1, 1, 1, 0))
    big_first = struct.pack("<I", helper.MAX_GREETING_FRAME + 1) + bytes([helper.OP_HELLO])
    # (what is sent, the answers' status bytes, whether the helper hangs up)
    cases = [
        ("greeting then a lookup", [hello(token), lookup], [0, 0], False),
        ("greeting with the bridge's word", [frame(bytes([helper.OP_HELLO]) + text(token) + struct.pack("<I", 1)), lookup],
         [0, 0], False),
        ("lookup without a greeting", [lookup], [1], True),
        ("release without a greeting", [release, hello(token)], [1], True),
        ("wrong token", [hello("x" * 32), lookup], [1], True),
        ("token of another length", [hello(token[:-1]), lookup], [1], True),
        ("large first frame", [big_first], [], True),
        ("direct operation without the switch", [hello(token), direct], [0, 1], True),
    ]
    for name, frames, statuses, closed in cases:
        got = conversation(frames, closed)
        if got != (statuses, closed):
            print("%s: answers %r, closed %r; expected %r, %r" % (name, got[0], got[1], statuses, closed))
            failures += 1

    # Past the cap on connections a new one is closed at once.
    server = FakeServer()
    server.clients = helper.MAX_CLIENTS
    server.admit = helper.Server.admit.__get__(server)
    ours, theirs = connected_pair()
    server.admit(theirs)
    ours.settimeout(10)
    try:
        closed = ours.recv(1) == b""
    except (ConnectionResetError, socket.timeout):
        closed = False
    if not closed or server.clients != helper.MAX_CLIENTS:
        print("a connection past the cap was not refused")
        failures += 1
    ours.close()
    return failures


main()
