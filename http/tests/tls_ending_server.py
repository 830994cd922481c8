#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A TLS peer on 127.0.0.1 that ends each reply the way its path asks.

usage: tls_ending_server.py --port N --cert CERT --key KEY

Each connection carries one request; the reply's body is BODY_SIZE bytes.
  /notify      framed by the connection's end, closed with close_notify
  /plain       framed by the connection's end, closed without close_notify
  /cut         Content-Length twice the body, closed without close_notify
  /cut-notify  Content-Length twice the body, closed with close_notify
"""

import argparse
import socket
import ssl
import threading

BODY_SIZE = 50000


def body():
    line = b"KSEA 251753Z 17012G20KT 10SM -RA BKN020 08/04 A2992\n"
    return (line * (BODY_SIZE // len(line) + 1))[:BODY_SIZE]


def read_head(conn):
    head = b""
    while b"\r\n\r\n" not in head:
        piece = conn.recv(4096)
        if not piece:
            break
        head += piece
    return head


def serve(conn):
    head = read_head(conn)
    path = head.split(b" ")[1].decode() if head.count(b" ") >= 2 else "/"
    data = body()
    if path.startswith("/cut"):
        reply = b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % (2 * len(data))
    else:
        reply = b"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"
    conn.sendall(reply + data)
    if path in ("/notify", "/cut-notify"):
        conn.unwrap().close()
        return
    # The TCP connection ends under TLS: no close_notify can follow.
    raw = socket.socket(fileno=conn.fileno())
    raw.shutdown(socket.SHUT_RDWR)
    raw.detach()
    conn.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    args = parser.parse_args()

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", args.port))
    listener.listen(16)
    while True:
        plain, _ = listener.accept()
        # A thread a connection: unwrap waits for the client's own
        # close_notify, which comes only when the client lets go.
        threading.Thread(target=handle, args=(context, plain), daemon=True).start()


def handle(context, plain):
    plain.settimeout(10)
    try:
        with context.wrap_socket(plain, server_side=True) as conn:
            serve(conn)
    except (ssl.SSLError, OSError):
        plain.close()


if __name__ == "__main__":
    main()
