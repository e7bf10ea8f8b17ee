"""Request handler of the test web server (tests/servers/http.sh).

The first segment of the path picks the answer, so one server plays every kind of server:
  /tags-lower/VERSION/...  200, an HTML page holding <latest>VERSION</latest>
  /tags-upper/VERSION/...  200, the same with <LATEST>VERSION</LATEST>
  /notags/...              200, a page without the tags
  /status500/...           500
  /silent/...              reads the request and never answers (until the client gives up)
  /record/...              200; keeps the raw body and the decoded fields (see below)
  anything else            200, the version history page naming 1.0.2
Every request is appended to <state>/requests.log as "METHOD PATH". /record keeps
<state>/records/<n>.body (the bytes as received) and <n>.json (the fields decoded as
application/x-www-form-urlencoded, strictly, plus the Content-Type and User-Agent headers).
"""
import http.server
import json
import os
import select
import threading
import time
import urllib.parse

STATE = os.environ["ORVANE_HTTP_STATE"]
_lock = threading.Lock()
_count = [0]

PAGE = """<html><head><title>Version History</title>
<script>document.write('scripts never run');</script></head>
<body><h1>Version History</h1>
<p>Latest: {tag}</p>
<ul><li>1.0.2: faster start-up</li><li>1.0.1: first release</li></ul>
<p><a href="https://example.invalid/download">Download</a></p>
</body></html>
"""


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def answer(self, status, body):
        data = body.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        self.handle_request(b"")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        self.handle_request(self.rfile.read(length))

    def handle_request(self, body):
        with _lock:
            with open(os.path.join(STATE, "requests.log"), "a") as log:
                log.write(f"{self.command} {self.path}\n")
        parts = self.path.split("?")[0].strip("/").split("/")
        mode = parts[0]
        if mode in ("tags-lower", "tags-upper"):
            version = parts[1]
            tag = f"<latest>{version}</latest>" if mode == "tags-lower" else f"<LATEST>{version}</LATEST>"
            self.answer(200, PAGE.replace("{tag}", tag))
        elif mode == "notags":
            self.answer(200, PAGE.replace("{tag}", "none named"))
        elif mode == "status500":
            self.answer(500, "<html><body>Internal error</body></html>")
        elif mode == "silent":
            # Wait until the client closes its end; then end without a word.
            deadline = time.time() + 120
            while time.time() < deadline:
                readable, _, _ = select.select([self.connection], [], [], 0.2)
                if readable and not self.connection.recv(1, 0x2):  # MSG_PEEK
                    break
            self.close_connection = True
        elif mode == "record":
            with _lock:
                _count[0] += 1
                number = _count[0]
            folder = os.path.join(STATE, "records")
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, f"{number}.body"), "wb") as out:
                out.write(body)
            fields = dict(urllib.parse.parse_qsl(body.decode("ascii"), keep_blank_values=True,
                                                 strict_parsing=True, errors="strict"))
            fields["Content-Type"] = self.headers.get("Content-Type", "")
            fields["User-Agent"] = self.headers.get("User-Agent", "")
            with open(os.path.join(folder, f"{number}.json"), "w", encoding="utf-8") as out:
                json.dump(fields, out, ensure_ascii=False)
            self.answer(200, "<html><body>Thank you</body></html>")
        else:
            self.answer(200, PAGE.replace("{tag}", "<latest>1.0.2</latest>"))


def serve(port, cert=None, key=None):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
    server.daemon_threads = True
    if cert:
        import ssl
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    server.serve_forever()


if __name__ == "__main__":
    import sys
    serve(int(sys.argv[1]), *(sys.argv[2:4]))
