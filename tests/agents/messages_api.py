#!/usr/bin/python3
# A scripted stand-in for the Messages API on 127.0.0.1, for tests that drive the real Claude Code.
#
#   messages_api.py --script FILE --log FILE --port-file FILE [--lifetime SECONDS]
#
# The script is a JSON list of turns, answered in order: {"when": TEXT, "reply": [BLOCK...],
# "hold_ms": N}. A request is answered by the next turn whose "when" occurs in the text of its last
# user message (its text blocks and tool results); a BLOCK is {"text": ...} or {"tool": NAME,
# "input": {...}}. "hold_ms" keeps the stream open (with pings) that long before the reply, so that a
# turn can be interrupted. Every request is logged as a JSON line (path, model, the last user text,
# the turn it got); anything not in the script, and every request that offers no tools, is refused
# with 404. The server ends by itself after
# its lifetime or when the log's folder goes away.
import argparse, json, os, threading, time
from event_stream import open_event_stream
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

parser = argparse.ArgumentParser()
parser.add_argument('--script', required=True)
parser.add_argument('--log', required=True)
parser.add_argument('--port-file', required=True)
parser.add_argument('--lifetime', type=float, default=600)
options = parser.parse_args()

turns = json.load(open(options.script))
used = [False] * len(turns)
guard = threading.Lock()
counter = [0]


def log(entry):
    with guard, open(options.log, 'a') as f:
        f.write(json.dumps(entry) + '\n')


def user_text(body):
    for message in reversed(body.get('messages', [])):
        if message.get('role') != 'user':
            continue
        content = message.get('content')
        if isinstance(content, str):
            return content
        parts = []
        for block in content or []:
            if block.get('type') == 'text':
                parts.append(block.get('text', ''))
            elif block.get('type') == 'tool_result':
                result = block.get('content')
                if isinstance(result, list):
                    parts += [part.get('text', '') for part in result if isinstance(part, dict)]
                elif isinstance(result, str):
                    parts.append(result)
        return '\n'.join(parts)
    return ''


def take_turn(text):
    with guard:
        for index, turn in enumerate(turns):
            if not used[index] and turn['when'] in text:
                used[index] = True
                return index
    return None


def blocks_of(turn):
    blocks = []
    for block in turn['reply']:
        with guard:
            counter[0] += 1
            number = counter[0]
        if 'tool' in block:
            blocks.append({'type': 'tool_use', 'id': 'toolu_%04d' % number, 'name': block['tool'],
                           'input': block['input']})
        else:
            blocks.append({'type': 'text', 'text': block['text']})
    return blocks


class Handler(BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def log_message(self, *args):
        pass

    def refuse(self, entry):
        log(dict(entry, refused=True))
        body = json.dumps({'type': 'error', 'error': {'type': 'not_found_error',
                                                      'message': 'not in the script'}}).encode()
        self.send_response(404)
        self.send_header('Content-Type', 'application/json')
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        self.refuse({'method': 'GET', 'path': self.path})

    def do_HEAD(self):
        self.refuse({'method': 'HEAD', 'path': self.path})

    def do_POST(self):
        length = int(self.headers.get('Content-Length', 0))
        body = json.loads(self.rfile.read(length) or b'{}')
        text = user_text(body)
        entry = {'method': 'POST', 'path': self.path, 'model': body.get('model'), 'user': text,
                 'stream': body.get('stream', False)}
        if not self.path.startswith('/v1/messages') or '/count_tokens' in self.path:
            self.refuse(entry)
            return
        # Only the agent's own loop offers tools: a side request (a title for the session) that happens
        # to quote the prompt must not take its turn.
        index = take_turn(text) if body.get('tools') else None
        if index is None:
            self.refuse(entry)
            return
        log(dict(entry, turn=index))
        turn = turns[index]
        blocks = blocks_of(turn)
        stop = 'tool_use' if any(block['type'] == 'tool_use' for block in blocks) else 'end_turn'
        message = {'id': 'msg_%04d' % index, 'type': 'message', 'role': 'assistant',
                   'model': body.get('model') or 'claude', 'content': [], 'stop_reason': None,
                   'stop_sequence': None, 'usage': {'input_tokens': 10, 'output_tokens': 1}}
        if not body.get('stream'):
            reply = json.dumps(dict(message, content=blocks, stop_reason=stop)).encode()
            self.send_response(200)
            self.send_header('Content-Type', 'application/json')
            self.send_header('Content-Length', str(len(reply)))
            self.end_headers()
            self.wfile.write(reply)
            return
        open_event_stream(self)
        try:
            self.event('message_start', {'type': 'message_start', 'message': message})
            until = time.monotonic() + turn.get('hold_ms', 0) / 1000
            while time.monotonic() < until:
                self.event('ping', {'type': 'ping'})
                time.sleep(0.2)
            for position, block in enumerate(blocks):
                if block['type'] == 'text':
                    self.event('content_block_start', {'type': 'content_block_start', 'index': position,
                                                       'content_block': {'type': 'text', 'text': ''}})
                    delta = {'type': 'text_delta', 'text': block['text']}
                else:
                    start = dict(block, input={})
                    self.event('content_block_start', {'type': 'content_block_start', 'index': position,
                                                       'content_block': start})
                    delta = {'type': 'input_json_delta', 'partial_json': json.dumps(block['input'])}
                self.event('content_block_delta', {'type': 'content_block_delta', 'index': position,
                                                   'delta': delta})
                self.event('content_block_stop', {'type': 'content_block_stop', 'index': position})
            self.event('message_delta', {'type': 'message_delta',
                                         'delta': {'stop_reason': stop, 'stop_sequence': None},
                                         'usage': {'output_tokens': 5}})
            self.event('message_stop', {'type': 'message_stop'})
        except (BrokenPipeError, ConnectionResetError):
            log({'turn': index, 'disconnected': True})

    def event(self, name, data):
        self.wfile.write(('event: %s\ndata: %s\n\n' % (name, json.dumps(data))).encode())
        self.wfile.flush()


server = ThreadingHTTPServer(('127.0.0.1', 0), Handler)
server.daemon_threads = True
with open(options.port_file + '.part', 'w') as f:
    f.write(str(server.server_address[1]))
os.rename(options.port_file + '.part', options.port_file)


def watch():
    deadline = time.monotonic() + options.lifetime
    while time.monotonic() < deadline and os.path.isdir(os.path.dirname(os.path.abspath(options.log))):
        time.sleep(0.5)
    server.shutdown()


threading.Thread(target=watch, daemon=True).start()
server.serve_forever()
