# What the scripted API stand-ins share: the head of a server-sent event stream, which the agents read
# until the server closes it.


def open_event_stream(handler):
    handler.send_response(200)
    handler.send_header('Content-Type', 'text/event-stream')
    handler.send_header('Cache-Control', 'no-cache')
    handler.send_header('Connection', 'close')
    handler.end_headers()
    handler.close_connection = True
