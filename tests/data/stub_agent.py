#!/usr/bin/python3
# A stand-in for the agents' command-line tools. It records how it was started and every paste it
# receives in <cwd>/<CORVASK_SESSION>.log (JSON lines), and obeys the lines that tests append to
# <cwd>/<CORVASK_SESSION>.commands:
#   paste-on / paste-off    turn bracketed paste (mode 2004) on or off
#   focus-on                turn focus reports (mode 1004) and mouse reports (modes 1000 and 1006) on, and
#                           redraw on each report and each new size, as agents do
#   hook <Event> [id]       claude: run the settings' hooks of the event with a {"session_id": id} payload
#   notify [id [prompt]]    codex: run the notify command with a {"thread-id": id} payload whose
#                           "input-messages" hold the prompt
#   output <n>              print n lines
#   stubborn                ignore SIGHUP and SIGTERM and start two children that ignore them too
#   title [text]            set the terminal's title
#   exit <code>             end with the code
# Commands written before the start are obeyed before the first output.
import json, os, select, signal, subprocess, sys, tty

program = os.path.basename(sys.argv[0])
args = sys.argv[1:]
base = os.path.join(os.getcwd(), os.environ.get('CORVASK_SESSION', 'no-session'))


def log(entry):
    with open(base + '.log', 'a') as f:
        f.write(json.dumps(entry) + '\n')


def out(text):
    os.write(1, text.encode())


def run_hooks(event, payload):
    settings = json.load(open(args[args.index('--settings') + 1]))
    for group in settings['hooks'].get(event, []):
        for hook in group['hooks']:
            subprocess.run(['/bin/sh', '-c', hook['command']], input=json.dumps(payload).encode())


def notify(payload):
    command = json.loads(args[args.index('-c') + 1][len('notify='):])
    subprocess.run(command + [json.dumps(payload, separators=(',', ':'))])


children = []
focus_reports = False


def obey(line):
    words = line.split()
    if not words:
        return
    if words[0] == 'paste-on':
        out('\x1b[?2004h')
    elif words[0] == 'paste-off':
        out('\x1b[?2004l')
    elif words[0] == 'focus-on':
        global focus_reports
        focus_reports = True
        signal.signal(signal.SIGWINCH, lambda *_: out('\x1b[Hredrawn W\r\n'))
        out('\x1b[?1004h\x1b[?1000h\x1b[?1006h')
    elif words[0] == 'hook':
        run_hooks(words[1], {'session_id': words[2] if len(words) > 2 else 'conversation-1',
                             'hook_event_name': words[1]})
    elif words[0] == 'notify':
        notify({'type': 'agent-turn-complete', 'thread-id': words[1] if len(words) > 1 else 'thread-1',
                'input-messages': [line.split(None, 2)[2]] if len(words) > 2 else []})
    elif words[0] == 'output':
        for i in range(int(words[1])):
            out('line %d\r\n' % i)
    elif words[0] == 'stubborn':
        signal.signal(signal.SIGHUP, signal.SIG_IGN)
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
        for _ in range(2):
            children.append(subprocess.Popen(['sleep', '1000']))
    elif words[0] == 'title':
        out('\x1b]0;%s\x07' % ' '.join(words[1:]))
    elif words[0] == 'exit':
        sys.exit(int(words[1]))
    log({'done': line})


log({'program': program, 'pid': os.getpid(), 'argv': args, 'cwd': os.getcwd(),
     'env': {k: os.environ.get(k) for k in
             ['TERM', 'COLORTERM', 'TERM_PROGRAM', 'CORVASK_SESSION', 'GIT_DIR', 'CORVASK_CLAUDE_SETTINGS']}})
commands_offset = 0
paste_on = True


def read_commands():
    global commands_offset
    try:
        with open(base + '.commands', 'rb') as f:
            f.seek(commands_offset)
            data = f.read()
    except FileNotFoundError:
        return []
    end = data.rfind(b'\n') + 1
    commands_offset += end
    return data[:end].decode().splitlines()


first = read_commands()
if 'paste-off' not in first:
    out('\x1b[?2004h')
for line in first:
    if line != 'paste-off':
        obey(line)
out('%s READY\r\n' % program)

tty.setraw(0)
buffer = b''
start, end = b'\x1b[200~', b'\x1b[201~'
while True:
    ready, _, _ = select.select([0], [], [], 0.02)
    if ready:
        try:
            data = os.read(0, 65536)
        except OSError:
            data = b''
        if not data:
            break
        buffer += data
        while buffer:
            if buffer.startswith(start):
                close = buffer.find(end)
                if close < 0:
                    break
                log({'paste': buffer[len(start):close].decode('utf-8', 'replace')})
                buffer = buffer[close + len(end):]
            else:
                cut = buffer.find(start)
                keys = buffer if cut < 0 else buffer[:cut]
                log({'keys': keys.decode('utf-8', 'replace')})
                if focus_reports and keys in (b'\x1b[I', b'\x1b[O'):
                    out('\x1b[Hredrawn %s\r\n' % keys[-1:].decode())
                elif focus_reports and keys.startswith(b'\x1b[<'):
                    out('\x1b[Hredrawn M\r\n')
                buffer = buffer[len(keys):]
    for line in read_commands():
        obey(line)
