#!/usr/bin/env python3
"""Plays the far end of a COM port for tests/windows/win32/serial_port_test.cpp.

Makes a pseudo-terminal, maps a COM port of the private Wine prefix to it
(never a device of this machine), runs the Windows test under Wine and
answers its bytes until it hangs up.

Usage: serial_over_pty.py WINE_RUN PREFIX TEST_EXE
"""
import os
import select
import subprocess
import sys
import termios
import threading

COM = "COM19"
CHECK_LINE, SAY_NOTHING, HANG_UP = 0xA5, 0xEE, 0xDD


def line_faults(fd):
    """0 when the Unix side sees 9600 8N2 raw without flow control."""
    iflag, _oflag, cflag, lflag, ispeed, ospeed, _cc = termios.tcgetattr(fd)
    faults = 0
    if ispeed != termios.B9600 or ospeed != termios.B9600:
        faults |= 0x01
    if cflag & termios.CSIZE != termios.CS8:
        faults |= 0x02
    if not cflag & termios.CSTOPB:
        faults |= 0x04
    if cflag & termios.PARENB:
        faults |= 0x08
    if cflag & termios.CRTSCTS or iflag & (termios.IXON | termios.IXOFF):
        faults |= 0x10
    if lflag & (termios.ICANON | termios.ECHO):
        faults |= 0x20
    return faults


def serve(master, slave, done):
    while not done.is_set():
        ready, _, _ = select.select([master], [], [], 0.1)
        if not ready:
            continue
        try:
            data = os.read(master, 256)
        except OSError:
            return
        for b in data:
            if b == CHECK_LINE:
                os.write(master, bytes([line_faults(slave)]))
            elif b == SAY_NOTHING:
                pass
            elif b == HANG_UP:
                os.close(master)
                return
            else:
                os.write(master, bytes([b ^ 0x5A]))


def main():
    wine_run, prefix, exe = sys.argv[1:4]
    master, slave = os.openpty()
    # Raw from the start, so nothing the Windows side sends is echoed back
    # before it has set the line up itself.
    attrs = termios.tcgetattr(slave)
    attrs[3] &= ~(termios.ICANON | termios.ECHO | termios.ISIG)
    termios.tcsetattr(slave, termios.TCSANOW, attrs)
    subprocess.run([os.path.join(os.path.dirname(wine_run), "wine-prefix"), prefix], check=True)
    link = os.path.join(prefix, "dosdevices", COM.lower())
    if os.path.lexists(link):
        os.unlink(link)
    os.symlink(os.ttyname(slave), link)
    done = threading.Event()
    peer = threading.Thread(target=serve, args=(master, slave, done), daemon=True)
    peer.start()
    try:
        env = dict(os.environ, DOZIMETAR_TEST_COM=COM)
        result = subprocess.run([wine_run, "--prefix", prefix, exe,
                                 "--gtest_filter=Win32SerialPort.*"], env=env, timeout=120)
    finally:
        done.set()
        os.unlink(link)
    return result.returncode


if __name__ == "__main__":
    sys.exit(main())
