"""Start, inspect and stop dozimetar-sim from end-to-end tests.

    from sim_control import start_sim, make_state

    sim = start_sim("--records", "300", tmpdir=tmp)   # state and byte log go into tmp
    env = dict(os.environ, DOZIMETAR_COM1=sim.device)  # the program's COM1 is the simulator
    ... drive dozimetar with pexpect ...
    st = sim.read_state()   # st.config, st.spare (128 bytes), st.ram (256), st.records
    sim.stop()              # SIGTERM; the state file holds the last state

    make_state(path, firmware=116, config={42: 0xA0}, events=[bytes(8)] * 3)
    sim = start_sim("--state", path, tmpdir=tmp)       # serves exactly that instrument

The binary is $DOZIMETAR_SIM_BIN.  Records are appended as the instrument's
running time passes (one an hour by default): pass "--record-interval", "0"
for a record count that cannot change during a test.
"""

import collections
import datetime
import json
import os
import select
import signal
import subprocess
import termios
import time
import tty

SimState = collections.namedtuple(
    "SimState",
    "firmware connect_reply config spare ram events records saved_at clock_afternoon")
SimState.__doc__ = """The instrument as saved: config, spare (128 bytes), ram (256 bytes),
events (the whole event memory, 32512 bytes from address 0x0100), records (the
8-byte records below the live pointer RAM 0x75/0x76), firmware, connect_reply,
saved_at (seconds since 1970 or None), clock_afternoon."""

LogEntry = collections.namedtuple("LogEntry", "time direction byte note")
LogEntry.__doc__ = """One byte of the byte log: time (seconds since the log's first line),
direction "in" (from the program) or "out" (from the instrument), byte (int),
note ("", "dropped" or "corrupted XX")."""


def parse_log_line(line):
    """One line of a byte log or of the program's DOZIMETAR_TRACE, in their
    shared format "2026-12-22 09:05:03.123456 SIM RX 6F [note]" (TX and RX as
    the program sees the line, "--" for an event): (seconds since 1970, port,
    "TX", "RX" or "--", byte or None, note), or None for any other line."""
    parts = line.rstrip("\r\n").split(" ", 4)
    if len(parts) < 4 or len(parts[0]) != 10 or len(parts[1]) != 15:
        return None
    try:
        when = datetime.datetime.strptime(parts[0] + " " + parts[1], "%Y-%m-%d %H:%M:%S.%f")
    except ValueError:
        return None
    kind = parts[3]
    if kind == "--":
        return (when.timestamp(), parts[2], kind, None, " ".join(parts[4:]))
    if kind not in ("TX", "RX") or len(parts) < 5:
        return None
    byte, _, note = parts[4].partition(" ")
    try:
        value = int(byte, 16)
    except ValueError:
        return None
    if len(byte) != 2:
        return None
    return (when.timestamp(), parts[2], kind, value, note)


def sim_binary():
    return os.environ.get("DOZIMETAR_SIM_BIN", "dozimetar-sim")


def _rows(data):
    return [" ".join("%02X" % b for b in data[i:i + 16]) for i in range(0, len(data), 16)]


def _bytes_of(rows):
    return bytes.fromhex("".join(rows))


def read_state_file(path):
    """The instrument in a state file, as a SimState."""
    with open(path) as f:
        doc = json.load(f)
    ram = _bytes_of(doc["ram"])
    events = _bytes_of(doc["events"])
    pointer = ram[0x75] << 8 | ram[0x76]
    count = 0 if pointer < 0x100 else min((pointer - 0x100) // 8, 4064)
    records = [events[8 * i:8 * i + 8] for i in range(count)]
    return SimState(doc["firmware"], doc["connect_reply"], _bytes_of(doc["config"]),
                    _bytes_of(doc["spare"]), ram, events, records, doc.get("saved_at"),
                    doc.get("clock_afternoon", False))


def _patch(buf, changes, size, name):
    if changes is None:
        return buf
    if isinstance(changes, dict):
        for at, value in changes.items():
            if not 0 <= at < size:
                raise ValueError("%s offset %d outside 0..%d" % (name, at, size - 1))
            buf[at] = value
    else:
        changes = bytes(changes)
        if len(changes) > size:
            raise ValueError("%s: %d bytes, at most %d" % (name, len(changes), size))
        buf[:len(changes)] = changes
    return buf


def make_state(path, *sim_args, firmware=None, connect_reply=None, config=None, spare=None,
               ram=None, events=None, binary=None):
    """Writes a new state file at `path` and returns it as a SimState.

    The instrument is what `dozimetar-sim *sim_args` builds (for example
    "--records", "40", "--firmware", "110"); then the given fields replace
    parts of it.  config, spare and ram take {offset: value} or bytes laid from
    offset 0.  events takes a list of 8-byte records: they fill the event
    memory from its start (the rest erased to 0xFF) and both event pointers
    (RAM 0x75/0x76, configuration bytes 93-94) are set to match, before the
    config and ram changes, which therefore win.
    """
    if os.path.exists(path):
        os.remove(path)
    subprocess.run([binary or sim_binary(), "--state", path, "--init", *sim_args], check=True,
                   stdout=subprocess.DEVNULL, timeout=30)
    with open(path) as f:
        doc = json.load(f)
    if firmware is not None:
        doc["firmware"] = firmware
    if connect_reply is not None:
        doc["connect_reply"] = connect_reply
    cfg = bytearray(_bytes_of(doc["config"]))
    ram_bytes = bytearray(_bytes_of(doc["ram"]))
    if events is not None:
        if len(events) > 4064:
            raise ValueError("at most 4064 records")
        memory = bytearray(b"\xff" * 32512)
        for i, r in enumerate(events):
            if len(r) != 8:
                raise ValueError("record %d is not 8 bytes" % (i + 1))
            memory[8 * i:8 * i + 8] = r
        pointer = 0x100 + 8 * len(events)
        ram_bytes[0x75], ram_bytes[0x76] = pointer >> 8, pointer & 0xFF
        cfg[93], cfg[94] = pointer >> 8, pointer & 0xFF
        doc["events"] = [" ".join("%02X" % b for b in memory[i:i + 8])
                         for i in range(0, 32512, 8)]
    doc["config"] = _rows(_patch(cfg, config, 128, "config"))
    doc["ram"] = _rows(_patch(ram_bytes, ram, 256, "ram"))
    doc["spare"] = _rows(_patch(bytearray(_bytes_of(doc["spare"])), spare, 128, "spare"))
    with open(path + ".tmp", "w") as f:
        json.dump(doc, f, indent=2)
    os.replace(path + ".tmp", path)
    return read_state_file(path)


class Sim:
    """A running dozimetar-sim.  Use start_sim() to make one."""

    def __init__(self, proc, device, state_path, log_path, link_path):
        self.proc = proc
        self.device = device          # the pseudo-terminal the program opens
        self.state_path = state_path  # None without a state file
        self.log_path = log_path      # None without a byte log
        self.link_path = link_path    # the --link symbolic link, or None

    def read_state(self):
        """The instrument as last saved (after every change), a SimState."""
        return read_state_file(self.state_path)

    def read_log(self):
        """The byte log so far, a list of LogEntry (event lines left out)."""
        entries = []
        first = None
        with open(self.log_path) as f:
            for line in f:
                record = parse_log_line(line)
                if record is None:
                    continue
                when, _, kind, byte, note = record
                first = when if first is None else first
                if kind != "--":
                    entries.append(LogEntry(when - first, "in" if kind == "TX" else "out", byte,
                                            note))
        return entries

    def bytes_received(self):
        """Every byte the instrument has received from the program, in order."""
        return bytes(e.byte for e in self.read_log() if e.direction == "in")

    def next_device(self, timeout=5):
        """After a --hangup-after fault: waits for the new device path and returns it."""
        ready, _, _ = select.select([self.proc.stdout], [], [], timeout)
        if not ready:
            raise TimeoutError("dozimetar-sim brought no new device up")
        self.device = self.proc.stdout.readline().strip()
        return self.device

    def stop(self, timeout=10):
        """Stops the simulator with SIGTERM; returns its exit code."""
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        if self.proc.stdout:
            self.proc.stdout.close()
        return self.proc.returncode

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def start_sim(*args, tmpdir, state=True, log=True, link=False, binary=None, env=None):
    """Starts dozimetar-sim with `args` and returns a Sim once its device is up.

    Unless `args` name them, the state file is tmpdir/sim_state.json (so a
    second start_sim in the same tmpdir is a restart of the same instrument)
    and the byte log tmpdir/sim_bytes.log; state=False or log=False leaves them
    out.  link=True adds --link tmpdir/COM1 (or a path given as link).
    """
    args = list(args)
    state_path = log_path = link_path = None
    if "--state" in args:
        state_path = args[args.index("--state") + 1]
    elif state:
        state_path = os.path.join(tmpdir, "sim_state.json")
        args += ["--state", state_path]
    if "--log" in args:
        log_path = args[args.index("--log") + 1]
    elif log:
        log_path = os.path.join(tmpdir, "sim_bytes.log")
        args += ["--log", log_path]
    if "--link" in args:
        link_path = args[args.index("--link") + 1]
    elif link:
        link_path = link if isinstance(link, str) else os.path.join(tmpdir, "COM1")
        args += ["--link", link_path]
    proc = subprocess.Popen([binary or sim_binary(), *args], stdout=subprocess.PIPE, text=True,
                            env=env)
    ready, _, _ = select.select([proc.stdout], [], [], 30)
    device = proc.stdout.readline().strip() if ready else ""
    if not device:
        proc.kill()
        proc.wait()
        raise RuntimeError("dozimetar-sim did not start (exit code %s)" % proc.returncode)
    return Sim(proc, device, state_path, log_path, link_path)


class Line:
    """The program's end of the simulator's device in raw mode, for talking to
    the instrument byte by byte: send(b"r"), read(132)."""

    def __init__(self, device):
        self.fd = os.open(device, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        tty.setraw(self.fd, termios.TCSANOW)

    def send(self, data):
        os.write(self.fd, bytes(data))

    def read(self, count, timeout=3.0):
        """Up to `count` bytes, whatever has come when `timeout` runs out."""
        out = b""
        end = time.monotonic() + timeout
        while len(out) < count:
            left = end - time.monotonic()
            if left <= 0:
                break
            ready, _, _ = select.select([self.fd], [], [], left)
            if ready:
                try:
                    out += os.read(self.fd, count - len(out))
                except OSError:
                    break
        return out

    def exchange(self, data, count, timeout=3.0):
        self.send(data)
        return self.read(count, timeout)

    def close(self):
        os.close(self.fd)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
