#!/usr/bin/env python3
"""Runs a command with a PostgreSQL server of its own: the server of
tests/e2e/pg_server.py (started in a temporary folder, stopped however the
run ends), its superuser URI in DOZIMETAR_TEST_PG_URI.  The exit status is
the command's; a server that does not start fails the run.

    with_pg_server.py COMMAND [ARGS...]
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import pg_server  # noqa: E402


def main():
    if len(sys.argv) < 2:
        print("usage: with_pg_server.py COMMAND [ARGS...]", file=sys.stderr)
        return 2
    with pg_server.PgServer() as server:
        env = dict(os.environ, DOZIMETAR_TEST_PG_URI=server.uri())
        return subprocess.run(sys.argv[1:], env=env).returncode


if __name__ == "__main__":
    sys.exit(main())
