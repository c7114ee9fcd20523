#!/usr/bin/env python3
"""A document-library web service for the tests: the protocol of platform/export/README.md over HTTPS.

Prints "PORT <n>" on its first line once it listens, then "REQUEST <path> <1 with credentials, else 0>" for every
request that reached it. Libraries, folders, content types and columns are fixed; uploads are stored in --store
(<n>.bin with the file, <n>.json with what came with it). A line "set <name> <value>" on stdin makes it misbehave
(answered "OK"); the end of stdin ends it.

With --proxy it is instead a loopback HTTP CONNECT proxy that prints "TUNNEL host:port" for each tunnel.
"""
import argparse
import base64
import email.parser
import email.policy
import hashlib
import json
import os
import select
import socket
import socketserver
import ssl
import sys
import threading
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

PROTOCOL = "/qv-library/v1/"


class State:
    def __init__(self, args, base):
        self.args = args
        self.base = base
        self.lock = threading.Lock()
        self.uploads = 0
        self.fail_upload_at = 0  # the n-th upload answers 500
        self.drop_upload_at = 0  # from the n-th upload on, each loses its connection without an answer
        self.redirect = ""  # every protocol request is sent on to this address
        self.content_types = not args.no_content_types
        self.foreign_item = False  # the items of a folder name an address on another host
        self.unconfirmed_at = 0  # the n-th upload is answered 201 with a digest that is not the file's

    def libraries(self):
        b = self.base
        return [
            {"id": "lib-docs", "title": "Documents", "url": b + "/sites/Documents"},
            {"id": "lib-inv", "title": "Invoices", "url": b + "/sites/Invoices"},
            {"id": "lib-same", "title": "Documents (same place)", "url": b + "/sites/Documents"},
        ]

    def folders(self):
        d = self.base + "/sites/Documents"
        return {
            d: [(d + "/Reports", True), (d + "/Repo", True), (d + "/readme.txt", False)],
            d + "/Reports": [(d + "/Reports/2024", True)],
            d + "/Reports/2024": [],
            d + "/Repo": [(d + "/Repo/Inner", True), (d + "/Repo/a.pdf", False)],
            d + "/Repo/Inner": [(d + "/Repo/Inner/only-a-file.pdf", False)],
            self.base + "/sites/Invoices": [],
        }


def columns(library):
    if library == "lib-inv":
        return [{"name": "Title", "type": 0, "key": 0}, {"name": "Total", "type": 8, "key": 0}]
    return [
        {"name": "Title", "type": 0, "key": 0},
        {"name": "Name", "type": 0, "key": 0},
        {"name": "Amount", "type": 8, "key": 0},
        {"name": "Received", "type": 2, "key": 0},
        {"name": "Approved", "type": 7, "key": 0},
        {"name": "ID", "type": 6, "key": 2},
    ]


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body=None, headers=()):
        data = b"" if body is None else json.dumps(body).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        for k, v in headers:
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(data)

    def authorised(self):
        a = self.server.state.args
        if not a.user:
            return True
        header = self.headers.get("Authorization", "")
        expected = "Basic " + base64.b64encode(f"{a.user}:{a.password}".encode()).decode()
        return header == expected

    def body(self):
        length = int(self.headers.get("Content-Length", "0"))
        return self.rfile.read(length) if length else b""

    def do_GET(self):
        self.handle_request("GET")

    def do_POST(self):
        self.handle_request("POST")

    def handle_request(self, method):
        state = self.server.state
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True))
        if not state.args.quiet:
            with state.lock:
                print("REQUEST %s %d" % (url.path, "Authorization" in self.headers), flush=True)
        body = self.body() if method == "POST" else b""
        if state.redirect:
            return self.answer(302, None, [("Location", state.redirect + self.path)])
        if not self.authorised():
            return self.answer(401, {"error": "login"}, [("WWW-Authenticate", 'Basic realm="library"')])
        if not url.path.startswith(PROTOCOL):
            return self.answer(404, {"error": "no such path"})
        name = url.path[len(PROTOCOL):]
        if name == "libraries":
            return self.answer(200, {"libraries": state.libraries(), "contentTypes": state.content_types})
        if name == "contenttypes":
            if not state.content_types:
                return self.answer(200, {"contentTypes": []})
            lib = query.get("library", "")
            types = [{"id": "0x0101", "name": "Document"}, {"id": "0x0102", "name": "Invoice scan"}]
            if lib == "lib-inv":
                types = [{"id": "0x0103", "name": "Invoice"}]
            return self.answer(200, {"contentTypes": types})
        if name == "columns":
            lib = query.get("library", "")
            return self.answer(200, {"name": {"lib-inv": "Invoices"}.get(lib, "Documents"), "columns": columns(lib)})
        if name == "items":
            folder = query.get("folder", "")
            items = state.folders().get(folder)
            if items is None:
                return self.answer(404, {"error": "no such folder"})
            result = [{"url": u, "folder": f} for u, f in items]
            if state.foreign_item:
                result.append({"url": "https://elsewhere.invalid/sites/x", "folder": True})
            return self.answer(200, {"items": result})
        if name == "upload" and method == "POST":
            return self.upload(query, body)
        return self.answer(404, {"error": "no such call"})

    def upload(self, query, body):
        state = self.server.state
        with state.lock:
            state.uploads += 1
            number = state.uploads
        if state.drop_upload_at and number >= state.drop_upload_at:
            # The connection goes without an answer, as a server that died would leave it.
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
            return
        if number == state.fail_upload_at:
            return self.answer(500, {"error": "the store is full"})
        message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
            b"Content-Type: " + self.headers.get("Content-Type", "").encode() + b"\r\n\r\n" + body)
        values, content, filename = None, None, None
        for part in message.iter_parts():
            field = part.get_param("name", header="content-disposition")
            if field == "values":
                values = json.loads(part.get_payload(decode=True))
            elif field == "file":
                content = part.get_payload(decode=True)
                filename = part.get_filename()
        if values is None or content is None:
            return self.answer(400, {"error": "no file"})
        stored = os.path.join(state.args.store, str(number))
        with open(stored + ".bin", "wb") as f:
            f.write(content)
        record = {"library": query.get("library"), "folder": query.get("folder"), "name": query.get("name"),
                  "filename": filename, "contentType": query.get("contentType"), "values": values}
        with open(stored + ".json", "w") as f:
            json.dump(record, f)
        digest = hashlib.sha256(content).hexdigest()
        if number == state.unconfirmed_at:
            digest = "0" * 64
        return self.answer(201, {"url": query.get("folder", "") + "/" + query.get("name", ""), "sha256": digest,
                                 "size": len(content), "values": values})


class Server(ThreadingHTTPServer):
    daemon_threads = True


class Tunnel(socketserver.BaseRequestHandler):
    def handle(self):
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.request.recv(4096)
            if not chunk:
                return
            head += chunk
        line = head.split(b"\r\n", 1)[0].decode()
        parts = line.split()
        if len(parts) < 2 or parts[0] != "CONNECT":
            self.request.sendall(b"HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n")
            return
        host, port = parts[1].rsplit(":", 1)
        print("TUNNEL " + parts[1], flush=True)
        upstream = socket.create_connection((host, int(port)))
        self.request.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
        sockets = [self.request, upstream]
        try:
            while True:
                ready, _, _ = select.select(sockets, [], [])
                for s in ready:
                    data = s.recv(65536)
                    if not data:
                        return
                    (upstream if s is self.request else self.request).sendall(data)
        finally:
            upstream.close()


class ProxyServer(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--store")
    parser.add_argument("--user", default="")
    parser.add_argument("--password", default="")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--no-content-types", action="store_true")
    parser.add_argument("--proxy", action="store_true")
    parser.add_argument("--quiet", action="store_true")  # no REQUEST lines (a benchmark reads none)
    args = parser.parse_args()
    if args.proxy:
        proxy = ProxyServer(("127.0.0.1", 0), Tunnel)
        print("PORT %d" % proxy.server_address[1], flush=True)
        threading.Thread(target=proxy.serve_forever, daemon=True).start()
        sys.stdin.read()  # ends with the test
        return
    server = Server((args.host, 0), Handler)
    port = server.server_address[1]
    server.state = State(args, "https://%s:%d" % (args.host, port))
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print("PORT %d" % port, flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    for line in sys.stdin:  # ends with the test
        words = line.split()
        if len(words) == 3 and words[0] == "set":
            with server.state.lock:
                name, value = words[1], words[2]
                if name == "reset":
                    # A test of its own: no misbehaviour left, no uploads stored.
                    fresh = State(args, server.state.base)
                    for f in os.listdir(args.store):
                        os.remove(os.path.join(args.store, f))
                    server.state.__dict__.update({k: v for k, v in fresh.__dict__.items() if k != "lock"})
                    print("OK", flush=True)
                    continue
                if value == "-":
                    value = ""
                if name in ("content_types", "foreign_item"):
                    value = value == "1"
                elif name != "redirect":
                    value = int(value)
                setattr(server.state, name, value)
                print("OK", flush=True)


if __name__ == "__main__":
    main()
