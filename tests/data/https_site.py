#!/usr/bin/env python3
"""A stand-in for the maker's web site, over real TLS on 127.0.0.1.

    https_site.py CERT KEY ROUTES LOG

ROUTES is a JSON object from a path (without the query) to how it answers:
    {"status": 200, "body": "text", "delay": 0, "junk": 0, "type": "application/json"}
"junk": N answers N bytes of filler instead of the body. Unknown paths get
404. Each request is appended to LOG as one JSON line (path with query and
User-Agent). The chosen port is printed on stdout once the server listens.
"""
import json
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

cert, key, routes_file, log_file = sys.argv[1:5]
log_lock = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        with log_lock, open(log_file, "a", encoding="utf-8") as log:
            log.write(json.dumps({"path": self.path, "ua": self.headers.get("User-Agent", "")}) + "\n")
        with open(routes_file, encoding="utf-8") as f:
            routes = json.load(f)
        route = routes.get(self.path.split("?", 1)[0])
        if route is None:
            route = {"status": 404, "body": "not found", "type": "text/plain"}
        time.sleep(route.get("delay", 0))
        body = b"x" * route["junk"] if route.get("junk") else route.get("body", "").encode("utf-8")
        try:
            self.send_response(route.get("status", 200))
            self.send_header("Content-Type", route.get("type", "application/json; charset=UTF-8"))
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def finish_request(self, request, client_address):
        # The TLS handshake runs on the request's own thread, so a slow
        # client never holds up the others.
        try:
            request = context.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError):
            return
        super().finish_request(request, client_address)


context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server = Server(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
