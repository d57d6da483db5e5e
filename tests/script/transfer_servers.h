// Servers of our own on loopback for the transfer tests: an HTTP server with
// well-behaved, failing, stalling and endless pages, and an SMTP server
// (aiosmtpd) that keeps the last mail it received as mail.txt. One set a
// test program: started by the first suite that needs them, stopped at the
// end of the program.
#pragma once

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/unix_shell.h"

namespace transfer_servers {

constexpr char ServerScript[] = R"(import os, socket, sys, time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from aiosmtpd.controller import Controller
folder = sys.argv[1]
def pattern(n): return bytes((i * 7) % 251 for i in range(n))
class Pages(BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    def log_message(self, *args): pass
    def answer(self, code, data, headers=()):
        self.send_response(code)
        for name, value in headers: self.send_header(name, value)
        self.send_header('Content-Length', str(len(data)))
        self.send_header('Connection', 'close')
        self.end_headers()
        self.wfile.write(data)
        self.close_connection = True
    def do_GET(self):
        p = self.path
        if p.startswith('/file/'): self.answer(200, pattern(int(p[6:])))
        elif p.startswith('/nolength/'):
            self.send_response(200); self.send_header('Connection', 'close'); self.end_headers()
            self.wfile.write(pattern(int(p[10:]))); self.close_connection = True
        elif p == '/redirect': self.answer(302, b'', [('Location', '/file/5000')])
        elif p == '/headers': self.answer(200, self.headers.get('X-Test', '').encode(), [('X-Answer', '42')])
        elif p == '/stall':
            self.send_response(200); self.send_header('Content-Length', '100'); self.end_headers()
            self.wfile.write(b'x' * 10); self.wfile.flush(); time.sleep(120)
        elif p == '/endless':
            self.send_response(200); self.end_headers()
            try:
                while True: self.wfile.write(b'y' * 65536)
            except Exception: pass
        else: self.answer(404, b'no such page')
    def do_POST(self):
        data = self.rfile.read(int(self.headers.get('Content-Length', '0')))
        self.answer(200, b'got:' + data)
class Mail:
    async def handle_DATA(self, server, session, envelope):
        with open(os.path.join(folder, 'mail.part'), 'wb') as f:
            f.write(('FROM ' + envelope.mail_from + '\nTO ' + ','.join(envelope.rcpt_tos) + '\n').encode() + envelope.content)
        os.replace(os.path.join(folder, 'mail.part'), os.path.join(folder, 'mail.txt'))
        return '250 OK'
probe = socket.socket(); probe.bind(('127.0.0.1', 0)); smtp_port = probe.getsockname()[1]; probe.close()
mail = Controller(Mail(), hostname='127.0.0.1', port=smtp_port); mail.start()
http = ThreadingHTTPServer(('127.0.0.1', 0), Pages); http.daemon_threads = True
with open(os.path.join(folder, 'ports.part'), 'w') as f: f.write('%d %d %d' % (http.server_address[1], smtp_port, os.getpid()))
os.replace(os.path.join(folder, 'ports.part'), os.path.join(folder, 'ports.txt'))
http.serve_forever()
)";

inline std::string Folder;
inline int HttpPort = 0, SmtpPort = 0, ServerPid = 0;

inline void Stop() {
  if (ServerPid > 0) unix_shell::RunUnixShell("kill " + std::to_string(ServerPid));
  ServerPid = HttpPort = SmtpPort = 0;
}

// True when the servers run (started now or before).
inline bool Start() {
  if (HttpPort != 0) return true;
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  Folder = std::string(temp) + "lv_transfers_" + std::to_string(GetCurrentProcessId()) + "\\";
  CreateDirectoryA(Folder.c_str(), nullptr);
  // Wine reuses process numbers: a folder left by an earlier run may still
  // hold that run's ports, naming servers long gone.
  DeleteFileA((Folder + "ports.txt").c_str());
  DeleteFileA((Folder + "mail.txt").c_str());
  const std::string script = Folder + "servers.py";
  if (!unix_shell::WriteText(script, ServerScript) ||
      !unix_shell::RunUnixShell("(setsid /usr/bin/python3 '" + unix_shell::UnixPath(script) + "' '" +
                                unix_shell::UnixPath(Folder) + "' >/dev/null 2>&1 &)"))
    return false;
  for (int poll = 0; poll < 300 && HttpPort == 0; ++poll) {
    const std::string ports = unix_shell::ReadText(Folder + "ports.txt");
    if (sscanf(ports.c_str(), "%d %d %d", &HttpPort, &SmtpPort, &ServerPid) != 3) HttpPort = 0;
    if (HttpPort == 0) MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
  }
  if (HttpPort != 0) {
    static const bool stopAtExit = (std::atexit(Stop), true);
    (void)stopAtExit;
  }
  return HttpPort != 0;
}

// The bytes the server's /file/<n> and /nolength/<n> pages send.
inline std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = char((i * 7) % 251);
  return bytes;
}

inline std::string Address(const std::string& path) {
  return "http://127.0.0.1:" + std::to_string(HttpPort) + path;
}

}  // namespace transfer_servers
