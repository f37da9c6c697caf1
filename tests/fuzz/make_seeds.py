#!/usr/bin/python3
"""Writes the seed corpus of the fuzz targets into tests/fuzz/corpus/.

Each seed is a small, readable case the fuzzers start from: the main paths,
the errors and the edges that matter.  Run it again after changing a case;
the files it writes are committed, so the corpus is reviewed like code.
An input a fuzzer found (a crash-* file) is kept as a regression by copying
it into the target's folder under a name that says what it shows; this
script leaves such files alone.
Instrument streams use FuzzPort's form: F5 00 is the byte F5, F5 01 a failed
receive attempt, F5 02 a key pressed on a silent line, F5 n b the byte b
(n - 2) x 16 times.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")

ORDER = b"\xf5"  # FuzzPort's escape byte
SILENCE = ORDER + b"\x01"
KEY = ORDER + b"\x02"


def run(byte, count):
    """The byte `byte` `count` times (a multiple of 16) in as few runs as it takes."""
    assert count % 16 == 0
    out = b""
    while count:
        n = min(count // 16, 253)
        out += ORDER + bytes([n + 2, byte])
        count -= n * 16
    return out


def escaped(data):
    return data.replace(ORDER, ORDER + b"\x00")


def le16(v):
    return bytes([v & 0xFF, (v >> 8) & 0xFF])


def be16(v):
    return bytes([(v >> 8) & 0xFF, v & 0xFF])


TRAILER = b"\x00\x00"


def download(count, records, flags=0, b42=0, b93=0, b94=0, total=None, sum_=None):
    """A download header and stream: `count` announced, `records` bytes sent."""
    s = sum(records) & 0xFFFF if sum_ is None else sum_
    return (bytes([flags, b42, b93, b94]) + be16(count) + escaped(records) + le16(s) + TRAILER)


def record(i):
    return bytes([0, i, (i * 7) % 60, (i * 13) % 60, 0, i >> 8 & 0xFF, i & 0xFF, 0])


def block(flags=0, fill=0x5A, remote_before=0, data=None, sum_=None, tail=True):
    data = bytes((i * 37 + 11) & 0xFF for i in range(128)) if data is None else data
    s = sum(data) & 0xFFFF if sum_ is None else sum_
    out = bytes([flags, fill]) + le16(remote_before) + escaped(data)
    if tail:
        out += le16(s) + TRAILER
    return out


def seeds():
    key_decoder = {
        "letters_and_controls": b"aQ \x0b\t\r\x08",
        "lone_esc": b"\x1b" + SILENCE + b"x",
        "esc_then_letter": b"\x1bq\x1b\x1b" + SILENCE,
        "arrows_home_end": b"\x1b[A\x1b[B\x1b[C\x1b[D\x1b[H\x1b[F\x1bOH\x1bOF",
        "tilde_keys": b"\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~\x1b[7~\x1b[8~",
        "function_keys": b"\x1bOP\x1bOS\x1b[15~\x1b[21~\x1b[23~\x1b[24~\x1b[[A\x1b[[E",
        "modified_function_keys": b"\x1b[1;2P\x1b[15;5~\x1b[21;3~\x1b[24;2~\x1b[23;5~",
        "cut_short": b"\x1b[1" + SILENCE + b"y\x1bO" + SILENCE + b"z",
        "unknown_and_long": b"\x1b[99~x\x1b[" + b"1;" * 12 + b"~y",
        "utf8_and_delete": "Mačić".encode() + b"\x7f\xf5\x00",
        "nul_byte": b"\x00a\x00\x1b" + SILENCE,
    }
    line_input = {
        "name": b"\x00\x10Horvat Ivan\r",
        "name_edited_utf8": b"\x00\x10" + "Maček".encode() + b"\x7f\x08\x08 Ana\r",
        "longer_than_room": b"\x00\x05abcdefghij\r",
        "room_full_then_utf8": b"\x00\x02ab" + "č".encode() + b"\x7f" + "ž".encode() + b"\r",
        "extended_key_and_controls": b"\x00\x10a\x00\x48b\x1b\x0bc\n",
        "empty": b"\x00\x10\r",
        "number_after_blank_lines": b"\x01\x00  \r\r  -1234 xyz\r",
        "no_number": b"\x01\x00abc\r",
        "number_overflow": b"\x01\x002147483648\r",
        "number_smallest": b"\x01\x00-2147483648\r",
        "number_plus": b"\x01\x00+7\r+-7\r",
        "number_keys_run_out": b"\x01\x00   ",
    }
    recs2 = record(1) + record(2)
    over = 4065
    over_records = run(1, over * 8 - 8) + b"\x01" * 8
    event_download = {
        "empty_log": download(0, b""),
        "two_records": download(2, recs2),
        "two_records_wrong_sum": download(2, recs2, sum_=0xBEEF),
        "input_ends_in_record_2": bytes([0, 0, 0, 0]) + be16(3) + record(1) + record(2)[:4],
        "key_on_silent_line": bytes([0, 0, 0, 0]) + be16(3) + record(1) + SILENCE + KEY,
        "safe_mode": download(1, record(1), flags=1),
        "key_waiting_before": download(1, record(1), flags=2),
        "count_from_pointer": (bytes([0, 0x80, 0x02, 0x00]) + be16(7) + run(0x11, 256) +
                               le16(0x1100) + TRAILER),
        "pointer_flag_not_exact": download(1, record(1), b42=0x81, b93=0x02),
        "negative_count": download(0x8000, b"", sum_=0),
        "more_than_room": (bytes([0, 0, 0, 0]) + be16(over) + over_records +
                           le16(over * 8 & 0xFFFF) + TRAILER),
        "input_ends_beyond_room": bytes([0, 0, 0, 0]) + be16(4070) + run(1, 4066 * 8),
        "sum_wraps": download(1, b"\xff" * 8, sum_=(255 * 8) & 0xFFFF),
        "escape_byte_in_records": download(1, b"\xf5" * 8),
    }
    block_read = {
        "complete": block(),
        "wrong_sum": block(sum_=0x1234),
        "negative_sum": block(sum_=0x8001),
        "input_ends_at_byte_10": block()[: 4 + 10],
        "key_at_byte_10": block(data=bytes(range(10)), tail=False) + SILENCE + KEY,
        "no_sum_bytes": block(tail=False),
        "one_sum_byte": block(tail=False) + b"\x01",
        "safe_mode_spare": block(flags=1 | 2),
        "key_waiting_before": block(flags=4),
        "abort_flag_left_set": block(flags=8, remote_before=0x0777),
        "escape_bytes_in_data": block(data=b"\xf5" * 128),
    }
    return {"key_decoder": key_decoder, "line_input": line_input,
            "event_download": event_download, "block_read": block_read}


def main():
    for target, cases in seeds().items():
        folder = os.path.join(CORPUS, target)
        os.makedirs(folder, exist_ok=True)
        for name, data in cases.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
