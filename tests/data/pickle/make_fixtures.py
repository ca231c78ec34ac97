#!/usr/bin/env python3
"""Writes the pickle fixtures of tests/pickle with CPython's own pickle module.

Run from anywhere: python3 make_fixtures.py (writes next to this script).

value_p0.pkl, value_p1.pkl, value_p2.pkl   VALUE below, pickle.dumps(protocol=N)
value_p0_crlf.pkl                          value_p0.pkl with every LF made CR LF
py2_p0.pkl, py2_p0_crlf.pkl                a protocol 0 stream in the form Python 2
                                           writes byte texts (STRING 'quoted'), INT
                                           01 for True, LONG with its trailing L; LF
                                           and CR LF line ends
index_p1.pkl                               a client index in the form of a memoising
                                           protocol 1 pickler (every object memoised,
                                           repeated class codes fetched with BINGET)

Every stream is checked with pickle.loads(..., encoding='bytes') against the
value it stands for (the CR LF ones through their LF form: CPython itself
does not accept CR LF line ends).
"""
import os
import pickle
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

SHARED = [1, 2]
REPEATED = b"SMR"
VALUE = {
    b"bytes": b"caf\xe9\x00\xff",
    b"empty": b"",
    "text": "h\u00e9 \u20ac \U0001F600 \\ \r\n end",
    b"ints": (0, 1, -1, 255, 256, 65535, 65536, -300, 2**31 - 1, -2**31, 2**31,
              2**63 - 1, -2**63, 2**64, 2**70, -2**70),
    b"floats": (1.5, -0.0, 0.1, 1e300, -2.5e-300, float("inf")),
    b"flags": (True, False, None),
    b"nested": {b"k": ((1, (2, (3,))), [b"a", (b"b", b"c")])},
    b"shared": (SHARED, SHARED),
    b"repeat": [REPEATED, REPEATED, "SMR", "SMR"],
}

PY2_LF = (b"(dp0\nS'name'\np1\nS'it\\'s \\x41\\n\\\\ \"q\"'\np2\nsS'flag'\np3\nI01\n"
          b"sS'off'\np4\nI00\nsS'n'\np5\nI-12\nsS'big'\np6\nL-12345678901234567890L\n"
          b"sS'f'\np7\nF-2.5\nsS'u'\np8\nVcaf\xe9 \\u20ac\np9\nsS'again'\np10\ng1\ns.")
PY2_VALUE = {b"name": b"it's A\n\\ \"q\"", b"flag": True, b"off": False, b"n": -12,
             b"big": -12345678901234567890, b"f": -2.5, b"u": "caf\u00e9 \u20ac",
             b"again": b"name"}

INDEX = {
    b"jdoe": (b"jdoe", b"John Doe", b"0123456789ABCDEFGHJKMNPQRS", [b"SMR", b"AT"]),
    b"asmith": (b"ASmith", b"Ann Smith", b"Unknown", [b"SMR"]),
    b"empty": (b"empty", b"", b"Unknown", []),
    b"long": (b"long", b"L" * 300, b"Unknown", [b"AT", b"EXP", b"SMR"]),
}


def string(w, memo, s):
    """SHORT_BINSTRING/BINSTRING, then BINPUT (what cPickle does for a str)."""
    w.append(b"U" + bytes([len(s)]) + s if len(s) < 256 else b"T" + struct.pack("<i", len(s)) + s)
    put(w, memo)


def put(w, memo):
    w.append(b"q" + bytes([memo[0]]) if memo[0] < 256 else b"r" + struct.pack("<I", memo[0]))
    memo[0] += 1


def index_stream(index):
    w, memo, codes = [b"}"], [0], {}
    put(w, memo)
    w.append(b"(")
    for key, (cid, full, guid, plist) in index.items():
        string(w, memo, key)
        w.append(b"(")
        for s in (cid, full, guid):
            string(w, memo, s)
        w.append(b"]")
        put(w, memo)
        if plist:
            w.append(b"(" if len(plist) > 1 else b"")
            for c in plist:
                if c in codes:
                    w.append(b"h" + bytes([codes[c]]))
                else:
                    codes[c] = memo[0]
                    string(w, memo, c)
            w.append(b"e" if len(plist) > 1 else b"a")
        w.append(b"t")
        put(w, memo)
    w.append(b"u.")
    return b"".join(w)


def write(name, data, expected, lf_form=None):
    got = pickle.loads(lf_form or data, encoding="bytes")
    if got != expected:
        raise SystemExit("%s: CPython reads %r" % (name, got))
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def main():
    for proto in (0, 1, 2):
        write("value_p%d.pkl" % proto, pickle.dumps(VALUE, protocol=proto), VALUE)
    p0 = pickle.dumps(VALUE, protocol=0)
    write("value_p0_crlf.pkl", p0.replace(b"\n", b"\r\n"), VALUE, p0)
    write("py2_p0.pkl", PY2_LF, PY2_VALUE)
    write("py2_p0_crlf.pkl", PY2_LF.replace(b"\n", b"\r\n"), PY2_VALUE, PY2_LF)
    want = {k: (v[0], v[1], v[2], list(v[3])) for k, v in INDEX.items()}
    write("index_p1.pkl", index_stream(INDEX), want)


if __name__ == "__main__":
    main()
