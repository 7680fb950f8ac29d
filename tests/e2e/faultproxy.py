#!/usr/bin/env python3
"""An HTTP proxy on 127.0.0.1 in front of one server, failing requests as a rules file says.

  faultproxy.py UPSTREAM-URL RULES-FILE PORT-FILE LOG-FILE

It listens on a port the system picks and writes it to PORT-FILE once it accepts connections.
RULES-FILE holds one rule a line, the first that matches a request takes it:
  ACTION COUNT METHOD [PATH-REGEX]
COUNT is how many requests the rule takes before it is spent ("*": any number), METHOD a request
method or "*", PATH-REGEX searched in the request's path. The file is read again whenever it
changes, and the counts start over. A request no rule takes passes. Actions:
  pass            forward the request and relay the answer
  drop            forward the request, wait for the server's answer, then close the connection
                  without it: the server has done what the client never hears of
  fake201         answer 201 Created with an ETag of its own, forwarding nothing
  fake201-noetag  the same, without an ETag
  stall:S         forward the request and hold the answer S seconds (at most 60) before relaying it
LOG-FILE gets a line per request, "METHOD PATH ACTION STATUS", written before a held answer waits.
"""
import http.client
import http.server
import os
import re
import socketserver
import sys
import threading
import time
import urllib.parse

HOP_BY_HOP = {"connection", "keep-alive", "proxy-authenticate", "proxy-authorization", "te", "trailer",
              "transfer-encoding", "upgrade", "host", "content-length"}
METHODS = ["GET", "HEAD", "PUT", "POST", "DELETE", "OPTIONS", "PROPFIND", "PROPPATCH", "REPORT", "MKCOL",
           "MKCALENDAR", "MOVE", "COPY", "LOCK", "UNLOCK"]
UPSTREAM_TIMEOUT = 30
MAX_STALL = 60


class Rules:
    def __init__(self, path):
        self.path = path
        self.key = None
        self.rules = []
        self.lock = threading.Lock()

    def _reload(self):
        try:
            st = os.stat(self.path)
            key = (st.st_ino, st.st_mtime_ns, st.st_size)
        except FileNotFoundError:
            key = None
        if key == self.key:
            return
        self.key = key
        self.rules = []
        if key is None:
            return
        with open(self.path) as f:
            for line in f:
                fields = line.split(None, 3)
                if not fields or fields[0].startswith("#"):
                    continue
                action = fields[0]
                if len(fields) < 3 or not re.fullmatch(r"pass|drop|fake201|fake201-noetag|stall:[0-9.]+", action):
                    print(f"faultproxy: rule left out: {line.strip()}", file=sys.stderr, flush=True)
                    continue
                count, method = fields[1:3]
                pattern = re.compile(fields[3].strip()) if len(fields) > 3 else None
                left = None if count == "*" else int(count)
                self.rules.append([action, left, method.upper(), pattern])

    def take(self, method, path):
        """The action for this request, counted against its rule."""
        with self.lock:
            self._reload()
            for rule in self.rules:
                action, left, want, pattern = rule
                if left == 0 or want not in ("*", method) or (pattern and not pattern.search(path)):
                    continue
                if left is not None:
                    rule[1] = left - 1
                return action
        return "pass"


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    timeout = 60  # an idle client's connection ends

    def log_message(self, *args):
        pass

    def note(self, action, status):
        with self.server.log_lock:
            self.server.log.write(f"{self.command} {self.path} {action} {status}\n")
            self.server.log.flush()

    def read_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            body = b""
            while True:
                size = int(self.rfile.readline().split(b";")[0], 16)
                chunk = self.rfile.read(size + 2)[:size]
                if size == 0:
                    while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                        pass
                    return body
                body += chunk
        return self.rfile.read(int(self.headers.get("Content-Length") or 0))

    def forward(self, body):
        up = self.server.upstream
        conn = http.client.HTTPConnection(up.hostname, up.port, timeout=UPSTREAM_TIMEOUT)
        headers = {k: v for k, v in self.headers.items() if k.lower() not in HOP_BY_HOP}
        conn.request(self.command, self.path, body=body if body or self.command in ("PUT", "POST") else None,
                     headers=headers)
        answer = conn.getresponse()
        data = answer.read()
        conn.close()
        return answer, data

    def relay(self, answer, data):
        self.send_response_only(answer.status, answer.reason)
        for k, v in answer.getheaders():
            if k.lower() not in HOP_BY_HOP:
                self.send_header(k, v)
        if self.command == "HEAD":
            length = answer.getheader("Content-Length")
            if length is not None:
                self.send_header("Content-Length", length)
        else:
            self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(data)

    def proxy(self):
        body = self.read_body()
        action = self.server.rules.take(self.command, urllib.parse.urlsplit(self.path).path)
        try:
            if action.startswith("fake201"):
                self.note(action, 201)
                self.send_response_only(201, "Created")
                if action == "fake201":
                    self.server.fakes += 1
                    self.send_header("ETag", f'"fault-proxy-{self.server.fakes}"')
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            try:
                answer, data = self.forward(body)
            except OSError as e:
                self.note(action, f"upstream-error:{e.__class__.__name__}")
                self.send_error(502)
                self.close_connection = True
                return
            self.note(action, answer.status)
            if action == "drop":
                self.close_connection = True
                return
            if action.startswith("stall:"):
                time.sleep(min(float(action.split(":", 1)[1]), MAX_STALL))
            self.relay(answer, data)
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True  # the client went meanwhile (killed, or gave up)


for method in METHODS:
    setattr(Handler, "do_" + method, Handler.proxy)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def main():
    if len(sys.argv) != 5:
        raise SystemExit(__doc__)
    upstream, rules, port_file, log_file = sys.argv[1:]
    server = Server(("127.0.0.1", 0), Handler)
    server.upstream = urllib.parse.urlsplit(upstream)
    server.rules = Rules(rules)
    server.log = open(log_file, "a")
    server.log_lock = threading.Lock()
    server.fakes = 0
    with open(port_file + ".new", "w") as f:
        f.write(f"{server.server_address[1]}\n")
    os.replace(port_file + ".new", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
