#!/usr/bin/env python3
"""A search engine that never answers: accepts on 127.0.0.1, reads what comes and sends nothing.

Usage: stall-server.py PORT LIFETIME_SECONDS LOG_FILE

Writes "listening", then "request N" each time the N-th connection has sent a whole header block,
to LOG_FILE. Serves at most MAX_CONNECTIONS connections and reads at most MAX_BYTES from each;
stops by itself after LIFETIME_SECONDS (at most 600), closing everything.
"""
import selectors
import socket
import sys
import time

MAX_CONNECTIONS = 16
MAX_BYTES = 64 * 1024


def main() -> int:
    port = int(sys.argv[1])
    lifetime = min(float(sys.argv[2]), 600.0)
    log_path = sys.argv[3]
    deadline = time.monotonic() + lifetime

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(8)
    listener.setblocking(False)
    selector = selectors.DefaultSelector()
    selector.register(listener, selectors.EVENT_READ)
    accepted = 0
    received = {}

    with open(log_path, "a", buffering=1) as log:
        log.write("listening\n")
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                break
            for key, _ in selector.select(timeout=min(left, 0.5)):
                if key.fileobj is listener:
                    connection, _ = listener.accept()
                    accepted += 1
                    if accepted > MAX_CONNECTIONS:
                        connection.close()
                        continue
                    connection.setblocking(False)
                    received[connection] = [accepted, b"", False]
                    selector.register(connection, selectors.EVENT_READ)
                    continue
                connection = key.fileobj
                state = received[connection]
                try:
                    data = connection.recv(4096)
                except OSError:
                    data = b""
                if not data or len(state[1]) + len(data) > MAX_BYTES:
                    selector.unregister(connection)
                    connection.close()
                    del received[connection]
                    continue
                state[1] += data
                if not state[2] and b"\r\n\r\n" in state[1]:
                    state[2] = True
                    log.write("request %d\n" % state[0])
        for connection in list(received):
            connection.close()
        listener.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
