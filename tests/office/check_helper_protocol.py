#!/usr/bin/python3
"""The helper's side of the socket protocol fed with hostile input: mutated
valid requests and bad frames must give an error answer or a dropped
connection, never an exception out of the helper or a hang. Runs against
the local UNO context only (no office needed)."""
import importlib.util
import random
import socket
import struct
import sys
import threading

spec = importlib.util.spec_from_file_location("helper", sys.argv[1])
helper = importlib.util.module_from_spec(spec)
spec.loader.exec_module(helper)


class FakeOffice:
    proc = None

    def alive(self):
        return True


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
    release = bytes([helper.OP_RELEASE]) + struct.pack("<III", 2, 5, 6)
    return [lookup, struct_lookup, make_struct, invoke, release, mismatch]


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
    client.table[helper.SMGR_ID] = helper.Entry(helper.LOCAL.ServiceManager)
    for body in requests()[:5]:  # the valid forms work
        answer = client.handle(body)
        if answer is not None and answer[0] != 0:
            print("valid request failed:", body[:1], bytes(answer[:60]))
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
    server = FakeServer()
    for head in (struct.pack("<I", 0), struct.pack("<I", helper.MAX_FRAME + 1), b"\x01\x00"):
        listener = socket.create_server(("127.0.0.1", 0))
        ours = socket.create_connection(listener.getsockname())
        theirs, _ = listener.accept()
        listener.close()
        server.serve_client = helper.Server.serve_client.__get__(server)
        worker = threading.Thread(target=server.serve_client, args=(theirs,))
        worker.start()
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
    if failures:
        sys.exit(1)
    print("helper protocol holds")


main()
