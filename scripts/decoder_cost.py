#!/usr/bin/env python3
"""What one sprite decode costs the decoder process, without the game's
limits: decoder_cost.py DECODER FILE WIDTH HEIGHT. Runs the decoder as the
game does (the request on its standard input, the file on descriptor 3, a
memfd of the raster's bytes on 4, the answer on its standard output) and
prints its outcome, CPU time, wall time and peak resident size; for
measuring the decoder's limits against the files they are meant for."""
import fcntl
import os
import socket
import struct
import sys
import time

REQUEST = struct.Struct("<IIiiiiQqq")
ANSWER_HEAD = struct.Struct("<IIiiiiQiiiiQ")
OUTCOMES = {0: "pixels", 1: "refused", 2: "failed"}


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    decoder, path, width, height = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    svg_name = 1 if path.lower().endswith(".svg") else 0
    # Above the decoder's descriptors, so that no dup2 below lands on one
    # still to be moved.
    file_fd = fcntl.fcntl(os.open(path, os.O_RDONLY), fcntl.F_DUPFD, 10)
    size = os.fstat(file_fd).st_size
    pixels = fcntl.fcntl(os.memfd_create("decoder-cost"), fcntl.F_DUPFD, 10)
    os.ftruncate(pixels, width * height * 4)
    ask, ask_child = socket.socketpair()
    answer, answer_child = socket.socketpair()

    began = time.monotonic()
    pid = os.fork()
    if pid == 0:
        os.dup2(ask_child.fileno(), 0)
        os.dup2(answer_child.fileno(), 1)
        os.dup2(file_fd, 3)
        os.dup2(pixels, 4)
        os.closerange(5, 1024)
        os.execv(decoder, [decoder])
    ask_child.close()
    answer_child.close()
    os.close(file_fd)
    ask.sendall(REQUEST.pack(0x44525157, 1, width, height, svg_name, 0, size, 16384, 16777216))
    reply = b""
    while True:
        chunk = answer.recv(65536)
        if not chunk:
            break
        reply += chunk
    _, status, usage = os.wait4(pid, 0)
    wall = time.monotonic() - began
    cpu = usage.ru_utime + usage.ru_stime
    outcome = "no answer"
    message = ""
    if len(reply) >= ANSWER_HEAD.size:
        head = ANSWER_HEAD.unpack_from(reply)
        outcome = OUTCOMES.get(head[2], "wrong")
        texts = reply[ANSWER_HEAD.size:]
        before = texts[:192].split(b"\0")[0].decode("ascii", "replace")
        after = texts[192:384].split(b"\0")[0].decode("ascii", "replace")
        message = before + ("<path>" if head[9] else "") + after
    print("%s %dx%d: %s (status %d) cpu %.2f s wall %.2f s peak %d MB %s" %
          (os.path.basename(path), width, height, outcome, status, cpu, wall, usage.ru_maxrss // 1024, message))


if __name__ == "__main__":
    main()
