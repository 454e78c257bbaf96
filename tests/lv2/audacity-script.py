#!/usr/bin/env python3
"""Sends each argument as a command to a running Audacity through its
mod-script-pipe pipes and prints the replies. Every wait is bounded, so a
hung Audacity fails the caller instead of stalling it. Exits 1 on a missing
pipe, a timeout or a reply that does not end in OK."""
import errno
import os
import select
import sys
import time

uid = os.getuid()
to_path = f"/tmp/audacity_script_pipe.to.{uid}"
from_path = f"/tmp/audacity_script_pipe.from.{uid}"
connect_seconds = 60
reply_seconds = 60


def fail(message):
    print(f"audacity-script: {message}", file=sys.stderr)
    sys.exit(1)


def connect():
    # Audacity opens its end for reading only once it is ready; until then
    # a non-blocking open for writing fails with ENXIO.
    deadline = time.monotonic() + connect_seconds
    while True:
        try:
            to_fd = os.open(to_path, os.O_WRONLY | os.O_NONBLOCK)
            break
        except OSError as e:
            if e.errno not in (errno.ENOENT, errno.ENXIO):
                raise
        if time.monotonic() > deadline:
            fail(f"Audacity did not open {to_path} in {connect_seconds} s")
        time.sleep(0.1)
    os.set_blocking(to_fd, True)
    from_fd = os.open(from_path, os.O_RDONLY | os.O_NONBLOCK)
    return to_fd, from_fd


def send(to_fd, from_fd, command):
    os.write(to_fd, (command + "\n").encode())
    reply = b""
    deadline = time.monotonic() + reply_seconds
    # A reply ends with its status line and an empty line.
    while b"BatchCommand finished:" not in reply or not reply.endswith(b"\n\n"):
        left = deadline - time.monotonic()
        if left <= 0:
            fail(f"no reply to '{command}' in {reply_seconds} s; so far: {reply.decode(errors='replace')}")
        readable, _, _ = select.select([from_fd], [], [], min(left, 0.5))
        if not readable:
            continue
        chunk = os.read(from_fd, 65536)
        if not chunk:
            # Audacity has not opened its end for writing yet.
            time.sleep(0.05)
        reply += chunk
    return reply.decode(errors="replace")


def main():
    to_fd, from_fd = connect()
    for command in sys.argv[1:]:
        reply = send(to_fd, from_fd, command)
        sys.stdout.write(reply)
        sys.stdout.flush()
        if "BatchCommand finished: OK" not in reply:
            fail(f"'{command}' failed: {reply}")


main()
