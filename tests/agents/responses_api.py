#!/usr/bin/python3
# A scripted stand-in for the Responses API on 127.0.0.1, for Codex in the end-to-end tests.
#   responses_api.py <folder>
# It writes its port to <folder>/port and logs every request it takes, as one JSON line, to
# <folder>/requests.log. Each POST /v1/responses that starts a turn takes the next line of
# <folder>/replies (appended by the test while it runs):
#   text <words>    answer the words as one assistant message and complete the response
#   hold            start the response and send nothing more, as a model still thinking does
#   hold-then <reply>
#                   start the response, and give the reply once the test appends a line to
#                   <folder>/released (one line for each such hold)
# Codex's helper requests (a title, a catch-up) are answered at once and take no line. Anything
# else is refused with 404, a turn with no reply line waiting with 503 after a few seconds. The
# server ends by itself once the process that started it is gone, or after ten minutes.
import json, os, sys, threading, time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

folder = sys.argv[1]
parent = os.getppid()
lock = threading.Lock()
replies_taken = 0
releases_used = 0
# The openings of the requests of Codex's hidden helper threads (a task's title, a catch-up).
helper_openings = ('Generate a concise, single-line task title',
                   'Write a brief catch-up for a user returning to this Codex task')


def log(entry):
    with lock, open(os.path.join(folder, 'requests.log'), 'a') as f:
        f.write(json.dumps(entry) + '\n')


def texts(item):
    content = item.get('content', [])
    if isinstance(content, str):
        return [content]
    return [part.get('text', '') for part in content if isinstance(part, dict)]


def is_helper(request):
    for item in request.get('input', []):
        if item.get('role') == 'user' and any(t.startswith(helper_openings) for t in texts(item)):
            return True
    return False


def next_reply(bound_s=5.0):
    global replies_taken
    deadline = time.monotonic() + bound_s
    while time.monotonic() < deadline:
        with lock:
            try:
                with open(os.path.join(folder, 'replies')) as f:
                    lines = f.read().splitlines()
            except FileNotFoundError:
                lines = []
            if len(lines) > replies_taken:
                replies_taken += 1
                return lines[replies_taken - 1]
        time.sleep(0.05)
    return None


def wait_for_release():
    global releases_used
    while True:
        with lock:
            try:
                with open(os.path.join(folder, 'released')) as f:
                    released = len(f.read().splitlines())
            except FileNotFoundError:
                released = 0
            if released > releases_used:
                releases_used += 1
                return
        time.sleep(0.05)


def event(kind, **fields):
    fields['type'] = kind
    return ('event: %s\ndata: %s\n\n' % (kind, json.dumps(fields))).encode()


def message(response_id, text):
    return {'type': 'message', 'role': 'assistant', 'id': 'msg_' + response_id, 'status': 'completed',
            'content': [{'type': 'output_text', 'text': text, 'annotations': []}]}


class Handler(BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def log_message(self, *args):
        pass

    def refuse(self, code):
        self.send_response(code)
        self.send_header('Content-Length', '0')
        self.end_headers()

    def do_GET(self):
        log({'method': 'GET', 'path': self.path})
        self.refuse(404)

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get('Content-Length', '0')))
        if self.path.split('?')[0] != '/v1/responses':
            log({'method': 'POST', 'path': self.path})
            return self.refuse(404)
        try:
            request = json.loads(body)
        except ValueError:
            return self.refuse(400)
        helper = is_helper(request)
        log({'method': 'POST', 'path': self.path, 'helper': helper, 'body': request})
        reply = 'text {"title":"Say hello"}' if helper else next_reply()
        if reply is None:
            return self.refuse(503)
        response_id = 'resp_%d' % int(time.monotonic() * 1000)
        self.send_response(200)
        self.send_header('Content-Type', 'text/event-stream')
        self.send_header('Cache-Control', 'no-cache')
        self.send_header('Connection', 'close')
        self.end_headers()
        self.close_connection = True
        self.wfile.write(event('response.created', response={'id': response_id}))
        self.wfile.flush()
        if reply == 'hold':
            # Until Codex hangs up, or the server ends.
            while True:
                time.sleep(0.2)
        if reply.startswith('hold-then '):
            wait_for_release()
            reply = reply[len('hold-then '):]
        text = reply.split(' ', 1)[1] if ' ' in reply else ''
        self.wfile.write(event('response.output_item.done', output_index=0, item=message(response_id, text)))
        self.wfile.write(event('response.completed', response={
            'id': response_id, 'usage': {'input_tokens': 10, 'input_tokens_details': None, 'output_tokens': 5,
                                         'output_tokens_details': None, 'total_tokens': 15}}))
        self.wfile.flush()


def watch_parent():
    start = time.monotonic()
    while os.getppid() == parent and time.monotonic() - start < 600:
        time.sleep(0.2)
    os._exit(0)


server = ThreadingHTTPServer(('127.0.0.1', 0), Handler)
server.daemon_threads = True
threading.Thread(target=watch_parent, daemon=True).start()
with open(os.path.join(folder, 'port.tmp'), 'w') as f:
    f.write(str(server.server_address[1]))
os.rename(os.path.join(folder, 'port.tmp'), os.path.join(folder, 'port'))
server.serve_forever()
