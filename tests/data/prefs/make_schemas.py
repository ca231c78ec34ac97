#!/usr/bin/env python3
"""Writes the preference schema fixtures of tests/prefs with CPython's pickle.

Run from anywhere: python3 tests/data/prefs/make_schemas.py
The output is committed; rerunning it gives the same bytes.

Good schemas (protocols 0, 1 and 2):
  main.p<N>.pkl        three pages in the dictionary order 02Display,
                       01General, 03Devices (not the order of their keys)
                       and a "VERSION" entry:
                         01General  7 fields: deprecated names and extras
                                    ("Mode" gains "turbo"; "Amp" and
                                    "Nowhere" have no enumeration here)
                         02Display  6 fields, deprecated names None
                         03Devices  5 fields, file "devs.nin", the four
                                    transferred names and "DisplayMode"
                       "Shared" is defined on 02Display and 01General.
  main_bytes.p<N>.pkl  the same with every text a byte text, as older
                       writers produce (CPython 3 writes bytes at these
                       protocols through _codecs.encode).
  main_crlf.p0.pkl     main.p0.pkl with its lines ended in CR LF.
  only_version.p<N>.pkl  {"VERSION": "1.0"}
  no_device.p2.pkl     main without its "devs.nin" page

Streams that do not decode:
  not_a_pickle.pkl     an INI file
  truncated.p2.pkl     main.p2.pkl cut in the middle
  global_types.p2.pkl  main with the builtin type objects int, float and str
                       in place of type names (GLOBAL opcodes)

Decoded schemas of the wrong shape (each a good page "01Fine" first, then
the broken page "05Broken", unless the schema itself is broken):
  bad_not_dict.p2.pkl      a list of pages
  bad_page_list.p2.pkl     a page description that is a list
  bad_page_len4.p2.pkl     a page description of 4 fields
  bad_page_len8.p2.pkl     a page description of 8 fields
  bad_order.p2.pkl         an order that is an integer
  bad_entry_arity.p2.pkl   an allowed-values entry of 2 fields
  bad_type_name.p2.pkl     a type that is an integer
  bad_page_key.p2.pkl      a page key that is an integer
"""
import copy
import os
import pickle

HERE = os.path.dirname(os.path.abspath(__file__))

GENERAL = (
    "general.nin",
    "General",
    ["Client info", "Mode", "Level", "Shared", "Archive path"],
    {"Mode": ["fast", "slow"]},
    {
        "Client info": ("string", "C:\\Velmora\\CLIENTS", "Client data directory"),
        "Mode": ("enum", "fast", "Training mode"),
        "Level": ("integer", 3, "Starting level"),
        "Shared": ("string", "from general", "Shared setting"),
        "Archive path": ("string", "C:\\Velmora\\ARCHIVES", "Archive directory"),
        "Hidden rate": ("float", 2.5, "Rate not in the order"),
    },
    ["Old thing"],
    {"Mode": ["turbo"], "Amp": ["X3"], "Nowhere": ["zz"]},
)

DISPLAY = (
    "display.nin",
    "Display",
    ["Shared", "Font", "Colour"],
    {},
    {
        "Shared": ("string", "from display", "Shared setting"),
        "Font": ("font", ("Helvetica", 10), "List font"),
        "Colour": ("color", "#FF0000", "Trace colour"),
    },
    None,
)

DEVICES = (
    "devs.nin",
    "Devices",
    ["Game comm", "ProComp", "ProCompProtocol", "Input Source", "DisplayMode", "Amp"],
    {"Amp": ["A1", "A2"], "Input Source": ["EEG", "HEG"]},
    {
        "Game comm": ("integer", 1, "Game port"),
        "ProComp": ("boolean", 0, "ProComp present"),
        "ProCompProtocol": ("string", "v2", "ProComp protocol"),
        "Input Source": ("enum", "EEG", "Input\nsource"),
        "DisplayMode": ("integer", 0, "Display mode"),
        "Amp": ("enum", "A1", "Amplifier"),
    },
)


def main_schema():
    return {"VERSION": (2, 1), "02Display": DISPLAY, "01General": GENERAL, "03Devices": DEVICES}


def as_bytes(v):
    if isinstance(v, str):
        return v.encode("latin-1")
    if isinstance(v, tuple):
        return tuple(as_bytes(x) for x in v)
    if isinstance(v, list):
        return [as_bytes(x) for x in v]
    if isinstance(v, dict):
        return {as_bytes(k): as_bytes(x) for k, x in v.items()}
    return v


def with_type_objects(schema):
    out = copy.deepcopy(schema)
    types = {"integer": int, "float": float, "string": str}
    for key, page in out.items():
        if key == "VERSION":
            continue
        allowed = page[4]
        for name, entry in allowed.items():
            if entry[0] in types:
                allowed[name] = (types[entry[0]],) + entry[1:]
    return out


FINE = ("fine.nin", "Fine", ["A"], {}, {"A": ("integer", 1, "A number")})


def broken(page):
    return {"01Fine": FINE, "05Broken": page}


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def main():
    for proto in (0, 1, 2):
        write("main.p%d.pkl" % proto, pickle.dumps(main_schema(), protocol=proto))
        write("main_bytes.p%d.pkl" % proto, pickle.dumps(as_bytes(main_schema()), protocol=proto))
        write("only_version.p%d.pkl" % proto, pickle.dumps({"VERSION": "1.0"}, protocol=proto))
    no_device = main_schema()
    del no_device["03Devices"]
    write("no_device.p2.pkl", pickle.dumps(no_device, protocol=2))
    write("main_crlf.p0.pkl", pickle.dumps(main_schema(), protocol=0).replace(b"\n", b"\r\n"))

    write("not_a_pickle.pkl", b"[General]\r\nClient_info = C:\\Velmora\\CLIENTS\r\n")
    p2 = pickle.dumps(main_schema(), protocol=2)
    write("truncated.p2.pkl", p2[: len(p2) // 2])
    write("global_types.p2.pkl", pickle.dumps(with_type_objects(main_schema()), protocol=2))

    write("bad_not_dict.p2.pkl", pickle.dumps([FINE], protocol=2))
    write("bad_page_list.p2.pkl", pickle.dumps(broken(list(FINE)), protocol=2))
    write("bad_page_len4.p2.pkl", pickle.dumps(broken(FINE[:4]), protocol=2))
    write("bad_page_len8.p2.pkl", pickle.dumps(broken(FINE + ([], {}, 0)), protocol=2))
    write("bad_order.p2.pkl", pickle.dumps(broken(FINE[:2] + (5,) + FINE[3:]), protocol=2))
    write("bad_entry_arity.p2.pkl",
          pickle.dumps(broken(FINE[:4] + ({"A": ("integer", 1)},)), protocol=2))
    write("bad_type_name.p2.pkl",
          pickle.dumps(broken(FINE[:4] + ({"A": (5, 1, "A number")},)), protocol=2))
    write("bad_page_key.p2.pkl", pickle.dumps({"01Fine": FINE, 7: FINE}, protocol=2))

    # The good streams read back as written.
    for proto in (0, 1, 2):
        with open(os.path.join(HERE, "main.p%d.pkl" % proto), "rb") as f:
            assert pickle.load(f) == main_schema()
        with open(os.path.join(HERE, "main_bytes.p%d.pkl" % proto), "rb") as f:
            assert pickle.load(f) == as_bytes(main_schema())


if __name__ == "__main__":
    main()
