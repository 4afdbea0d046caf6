#!/usr/bin/env python3
"""A loopback stand-in for the online service, for the usage end-to-end test.

Signs every account in (201 with an authorization header) and accepts every usage upload (201); every
request is appended to the log file as one JSON line. Prints its port on the first line of stdout.
Usage: usage_service.py <log file>
"""
import base64
import json
import sys
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def b64url(data: bytes) -> str:
    return base64.urlsafe_b64encode(data).decode().rstrip("=")


def token(subject: str, seconds: int) -> str:
    payload = json.dumps({"sub": subject, "exp": int(time.time()) + seconds}).encode()
    return b64url(b'{"alg":"HS256","typ":"JWT"}') + "." + b64url(payload) + ".c2ln"


class Handler(BaseHTTPRequestHandler):
    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length).decode("utf-8", "replace")
        with open(sys.argv[1], "a") as log:
            log.write(json.dumps({"path": self.path, "headers": {k.lower(): v for k, v in self.headers.items()},
                                  "body": body}) + "\n")
        if self.path == "/v1/login_v2":
            self.send_response(201)
            self.send_header("Authorization", "Bearer " + token("e2e-user", 3600))
            answer = b'{"username":"e2e"}'
        else:
            self.send_response(201)
            answer = b"{}"
        self.send_header("Content-Length", str(len(answer)))
        self.end_headers()
        self.wfile.write(answer)

    def log_message(self, *args):
        pass


if __name__ == "__main__":
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    server.serve_forever()
