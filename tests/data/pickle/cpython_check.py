#!/usr/bin/env python3
"""Checks a pickle stream written by our writers with CPython.

Usage: cpython_check.py STREAM EXPECTED [--index]
  STREAM    the stream's file
  EXPECTED  a file holding a Python literal of the value it must load as
  --index   also require the opcodes of the client index form only

pickle.loads(data, encoding='bytes') must equal the literal, and
pickletools.dis must walk the whole stream. Exit 0 when all holds, else 1
with the reason on stderr.
"""
import ast
import io
import pickle
import pickletools
import sys

INDEX_OPCODES = {"EMPTY_DICT", "MARK", "SETITEM", "SETITEMS", "TUPLE", "EMPTY_LIST", "APPEND",
                 "APPENDS", "SHORT_BINSTRING", "BINSTRING", "BINPUT", "LONG_BINPUT", "BINGET",
                 "LONG_BINGET", "STOP"}


def main():
    data = open(sys.argv[1], "rb").read()
    expected = ast.literal_eval(open(sys.argv[2], encoding="utf-8").read())
    got = pickle.loads(data, encoding="bytes")
    if got != expected:
        sys.exit("pickle.loads gives a different value:\n%r\nexpected:\n%r" % (got, expected))
    pickletools.dis(data, out=io.StringIO())
    if "--index" in sys.argv[3:]:
        used = {op.name for op, _arg, _pos in pickletools.genops(data)}
        if used - INDEX_OPCODES:
            sys.exit("opcodes outside the index form: %s" % sorted(used - INDEX_OPCODES))


if __name__ == "__main__":
    main()
