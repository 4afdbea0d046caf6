#!/usr/bin/env python3
"""A loopback stand-in for the online service, for the usage end-to-end test.

Signs every account in (201 with an authorization header) and accepts every usage upload (201); every
request is appended to the log file as one JSON line. Prints its port on the first line of stdout.
With --trickle every answer (renewals on "/renew" too) goes out one byte every half second.
Usage: usage_service.py <log file> [--trickle]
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
        if TRICKLE:
            answer = ("HTTP/1.1 201 Created\r\nAuthorization: Bearer " + token("e2e-user", 3600) +
                      '\r\nContent-Length: 37\r\n\r\n{"username":"e2e","access_token":"x"}').encode()
            try:
                for i in range(len(answer)):
                    self.wfile.write(answer[i:i + 1])
                    self.wfile.flush()
                    time.sleep(0.5)
            except OSError:
                pass  # the client went away
            self.close_connection = True
            return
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


TRICKLE = "--trickle" in sys.argv[2:]

if __name__ == "__main__":
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    server.serve_forever()
