#!/usr/bin/env python3
"""What one sprite decode costs the decoder process, without the game's
limits: decoder_cost.py DECODER FILE WIDTH HEIGHT. Runs the decoder as the
game does (the request on its standard input with the file and a memfd of
the raster's bytes beside it, the answer on its standard output) and
prints its outcome, CPU time, wall time and peak resident size; for
measuring the decoder's limits against the files they are meant for."""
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
    file_fd = os.open(path, os.O_RDONLY)
    size = os.fstat(file_fd).st_size
    pixels = os.memfd_create("decoder-cost")
    os.ftruncate(pixels, width * height * 4)
    ask, ask_child = socket.socketpair()
    answer, answer_child = socket.socketpair()

    began = time.monotonic()
    pid = os.fork()
    if pid == 0:
        os.dup2(ask_child.fileno(), 0)
        os.dup2(answer_child.fileno(), 1)
        os.closerange(3, 1024)
        os.execv(decoder, [decoder])
    ask_child.close()
    answer_child.close()
    socket.send_fds(ask, [REQUEST.pack(0x44525157, 1, width, height, svg_name, 0, size, 16384, 16777216)],
                    [file_fd, pixels])
    os.close(file_fd)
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
