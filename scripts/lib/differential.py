"""The cases of scripts/differential: generated from a seed, each run by two
builds of velkast in turn, and every byte they write compared.

Started by scripts/differential, which starts the simulated PLCs first (on
the addresses of REAL_ADDRESSES below, all in the tool's loopback block
127.0.9.*); not meant to be run by hand. Python's standard library only.

A case is one installation (the program, a library, dialect markers, profile
files), one argument vector and, for the scripted stand-in library, one
script. Case INDEX of SEED is made from a generator seeded with "SEED/INDEX"
alone, so it is the same whatever the number of cases, and `--case INDEX`
makes it again by itself.

Each build runs the case in an installation folder of the same path, made
afresh with the same bytes for each build (so a path in an error text is the
same for both), with the same environment, and the same PLC: the shared
simulated PLCs, the stand-in's script, or an address where nothing listens.
Compared are standard output, standard error, the exit code, Profiler.Trc
(its bytes, or that there is none) and, with the stand-in, the log of the
library calls it was asked.

What is normalised, in both builds' bytes alike, and nothing else:
  - the measured connect time, the value of the channel "Connect Time", in its
    record of each dialect: PRTG's <Result> with its <Unit>TimeResponse</Unit>,
    Orion's "Statistic.Connect_Time: " after its Message line, ConText's
    "ConText.Connect_Time N, <Connect Time (mSec)>", and in the plugins'
    dialect "connected in N ms", "'Connect Time'=Nms", the long output's
    "Connect Time: N mSec" and a range's cause "Connect Time N inside|outside
    its ... range" (a value line is named "Connect Time" only in runs that
    read the status group, which refuse it, and no range given to that
    channel has a verdict that could hang on the measured time);
  - the time stamp "hh:mm:ss " that begins each line of the trace;
  - in runs against a simulated PLC (the real library), the PLC's clock in the
    trace's line "PDU Date/Time: DD.MM.YY hh:mm" (the stand-in's clock is
    fixed, and is compared as it is).
"""

import argparse
import concurrent.futures
import difflib
import errno
import os
import random
import re
import shlex
import shutil
import subprocess
import sys
import threading
import time
from pathlib import Path

# --- what the product knows ---------------------------------------------------

MARKERS = ["Velkast.Prtg", "Velkast.Orion", "Velkast.ConText", "Velkast.Nagios"]
SWITCHES = ["PduParams", "Connection", "PlcStatus", "PlcValues"]
TRACE_SWITCH = "Profiler.Prf"
CP_CHANNELS = ["Max PDU Length", "Max Connections", "Max MPI Rate", "Max Bus Rate"]
PARAM_CHANNELS = ["Socket Remote Port", "Client Ping TimeOut", "Socket Send TimeOut", "Socket Recv TimeOut",
                  "Socket Worker Interval", "IsoTcp Source Reference", "IsoTcp Dest. Reference",
                  "IsoTcp Source Tsap", "Initial Pdu length request"]
STATUS_CHANNELS = ["PLC Status", "Connect Time", "Negotiated PDU Length"]
CONNECT_TIME = "Connect Time"
RUN_SECONDS = 45  # the product's deadline is 30 s, its last words 2 s more

# --- the normalisation, exactly as the module's opening says ------------------

_CONNECT_TIME_PATTERNS = [
    (re.compile(rb"(<Result><Channel>Connect Time</Channel>\r\n<Unit>TimeResponse</Unit>\r\n<Value>)-?\d+(</Value></Result>)"),
     rb"\1<ms>\2"),
    (re.compile(rb"(Message\.Connect_Time: Connect Time \(mSec\)\r\nStatistic\.Connect_Time: )-?\d+"), rb"\1<ms>"),
    (re.compile(rb"(ConText\.Connect_Time )-?\d+(, <Connect Time \(mSec\)>)"), rb"\1<ms>\2"),
    (re.compile(rb"(connected in )-?\d+( ms)"), rb"\1<ms>\2"),
    (re.compile(rb"('Connect Time'=)-?\d+(ms)"), rb"\1<ms>\2"),
    (re.compile(rb"(^|\n)(Connect Time: )-?\d+( mSec)"), rb"\1\2<ms>\3"),
    (re.compile(rb"(Connect Time )-?\d+( (?:inside|outside) its (?:warning|critical) range )"), rb"\1<ms>\2"),
]
_TRACE_STAMP = re.compile(rb"(^|\n)\d\d:\d\d:\d\d ")
_PLC_CLOCK = re.compile(rb"(PDU Date/Time: )\d\d\.\d\d\.\d\d \d\d:\d\d")


def normalised_document(data):
    for pattern, replacement in _CONNECT_TIME_PATTERNS:
        data = pattern.sub(replacement, data)
    return data


def normalised_trace(data, real_plc):
    data = _TRACE_STAMP.sub(rb"\1hh:mm:ss ", data)
    if real_plc:
        data = _PLC_CLOCK.sub(rb"\1DD.MM.YY hh:mm", data)
    return normalised_document(data)


# --- generating a case --------------------------------------------------------


class Case:
    def __init__(self, seed, index):
        self.seed = seed
        self.index = index
        self.markers = []          # marker files in the installation folder
        self.marker_folders = []   # markers made as folders (which declare nothing)
        self.files = {}            # name below the installation folder -> bytes
        self.folders = []          # folders below the installation folder
        self.elsewhere = None      # None, or the files of a start folder beside the installation
        self.args = []             # bytes
        self.library = "real"      # real, standin, empty, none
        self.target = ""           # what the profile's address reaches
        self.script = None         # the stand-in's script, bytes
        self.notes = []            # what the generator chose, for the report
        self.value_names = []      # the names of the profiles' value lines
        self.collision = False     # a value line is named like the connect-time channel
        self.clean = False         # every input well-formed: the profile, its value lines, the arguments

    @property
    def name(self):
        return f"{self.seed}/{self.index}"

    def kind(self):
        dialect = "+".join(m.split(".")[1] for m in MARKERS if m in self.markers) or "no marker"
        traced = "traced" if any(TRACE_SWITCH.encode() in a for a in self.args[:6]) else "untraced"
        return dialect, traced, self.target


def pick(rng, weighted):
    """One of a list of (weight, value) pairs."""
    total = sum(w for w, _ in weighted)
    x = rng.uniform(0, total)
    for w, v in weighted:
        x -= w
        if x <= 0:
            return v
    return weighted[-1][1]


def maybe(rng, p):
    return rng.random() < p


ODD_TEXTS = [
    "Press line 3, CPU 315", "Kiln", "Pump & Valve", "<b>bold</b>", "a < b > c", "quote \" and '", "]]>",
    "&#13;&#10;", "&amp;", "tab\there", "ctl\x01\x02\x1f", "del\x7f", "cr\rlf", "pipe | bar", "x=y", "50% full",
    "Druckkessel \u00e4\u00f6\u00fc\u00df", "\u00c4RGER \u00d6L", "\u20ac 5", "\u65e5\u672c\u8a9e", "emoji \U0001F600",
    "c1 \u0085 next", "nbsp\u00a0here", "  padded  ", "", " ", "(SPS)", "# hash", "* star", "Error 1006",
]
LATIN1_TEXTS = [b"Druckkessel \xe4\xf6\xfc", b"\xc4RGER \xd6L", b"\x80 euro", b"cp1252 \x93quoted\x94", b"c1 \x85 x",
                b"\xff\xfe not a mark", b"mixed \xc3\xa4 and \xe4"]


def odd_text(rng, longest=140):
    """A text for a description, a name or a unit: plain, odd characters,
    another encoding's bytes, or long."""
    kind = pick(rng, [(6, "plain"), (3, "latin1"), (2, "long"), (2, "mix")])
    if kind == "plain":
        return rng.choice(ODD_TEXTS).encode("utf-8")
    if kind == "latin1":
        return rng.choice(LATIN1_TEXTS)
    if kind == "long":
        unit = rng.choice(["A", "\u00e4", "\u20ac", "\U0001F600", "&", "<", "x "]).encode("utf-8")
        return unit * rng.randint(20, longest)
    return b"".join(rng.choice(ODD_TEXTS).encode("utf-8") for _ in range(rng.randint(2, 5)))


# Addresses of plcsim's memory (tools/plcsim) with the types that fit them,
# and addresses of the same forms beyond it.
PLCSIM_VALUES = [
    ("DB10.DBX0.1", "BOOL"), ("DB10.DBX0.0", "BOOL"), ("DB10.DBX0.3", "BOOL"), ("DB10.DBB1", "BYTE"),
    ("DB10.DBB1", "SINT"), ("DB10.DBB1", "USINT"), ("DB10.DBW2", "INT"), ("DB10.DBW2", "WORD"),
    ("DB10.DBW2", "UINT"), ("DB10.DBD4", "REAL"), ("DB10.DBD8", "UDINT"), ("DB10.DBD8", "DWORD"),
    ("DB10.DBD12", "DINT"), ("DB10.DBD16", "REAL"), ("DB10.DBW20", "WORD"), ("DB10.DBD24", "TIME"),
    ("DB10.DBD28", "REAL"), ("DB10.DBD32", "REAL"), ("DB10.DBD60", "DINT"), ("M0.0", "BOOL"), ("M0.7", "BOOL"),
    ("MW20", "INT"), ("MD24", "DINT"), ("MB3", "BYTE"), ("I0.3", "BOOL"), ("E0.3", "BOOL"), ("IB2", "BYTE"),
    ("IW4", "UINT"), ("EW4", "INT"), ("Q0.0", "BOOL"), ("A0.0", "BOOL"), ("QW2", "INT"), ("AW2", "INT"),
    ("V0.2", "BOOL"), ("VB10", "USINT"), ("VW20", "WORD"), ("VD30", "REAL"), ("VD1020", "DWORD"),
    ("DB10.DBD62", "DINT"), ("DB10.DBW64", "INT"), ("DB10.DBB100", "BYTE"), ("MW64", "INT"), ("IB16", "BYTE"),
    ("QD14", "DWORD"), ("VW1023", "WORD"), ("DB2.DBW0", "INT"), ("DB99.DBX0.0", "BOOL"), ("DB65535.DBD0", "REAL"),
    ("db10.dbd4", "real"), ("Db10.DbX0.1", "Bool"), ("mw20", "int"), ("vd30", "Real"),
]
BROKEN_ADDRESSES = ["DB0.DBX0.0", "DB10.DBX0.8", "DB10.DBX0", "DB10.DBW", "DB10", "DB10.DBQ2", "DB65536.DBW0",
                    "DB10.DBW65536", "MW", "M0", "M0.", "X1", "DB10.DBD4 x", "DB10 .DBD4", "MW-1", "MW020000",
                    "IW4.1", "Z0.0", "V", "VD", "P#DB10.DBX0.0", "%MW20", "DB10.DBW2,5", "\u00e4W2"]
TYPES = ["BOOL", "BYTE", "USINT", "SINT", "WORD", "UINT", "INT", "DWORD", "UDINT", "DINT", "REAL", "TIME"]
SIZE_TYPES = {0: ["BOOL"], 1: ["BYTE", "USINT", "SINT"], 2: ["WORD", "UINT", "INT"],
              4: ["DWORD", "UDINT", "DINT", "REAL", "TIME"]}
UNITS = ["", "", "", "Percent", "percent", "Temperature", "TimeResponse", "TimeSeconds", "TimeHours", "Count", "CPU",
         "BytesMemory", "BytesDisk", "BytesFile", "BytesBandwidth", "SpeedDisk", "SpeedNet", "lookup:velkast.onoff",
         "lookup:", "lookup:a b", "rpm", "l/min", "\u00b0C", "mSec", "ms", "%", "s", "B", "KB", "c", "us", "Bytes",
         "&<>", "a|b", "K-Bps"]
LIMITS = ["", "", "0", "10", "-1.5", "+3", "1e3", "90", "95", "0.1", "-0", "4000000000", "abc", "1,5", "inf", "nan",
          "+-1", "--1", "1.", ".5", "1e999", "  7  ", "0x10"]
NAMES = ["Tank level", "Pump running", "Motor speed", "Cycles", "Door", "Valve", "Flow", "Heater on", "Temperature",
         "Kessel 1", "\u00d6lstand", "A&B <1>", "quote'n", "pipe|x", "eq=sign", "eq_sign", "name (x)", "x:y", "[1]",
         "a*b", "back\\slash", "slash/x", "tab\there", "ctl\x01x", "c1\u0085x", "&#13;&#10;", "emoji \U0001F600",
         "PLC Status", "plc status", "PLC_Status", "Max PDU Length", "max_pdu_length", "Negotiated PDU Length",
         "Socket Remote Port", "IsoTcp Dest. Reference", "  spaced  ", "Tank=level", "TANK LEVEL", "tank_level"]


def value_address(rng):
    """An address and a type for a value line, most of them fitting each other."""
    kind = pick(rng, [(10, "plcsim"), (4, "random"), (1, "broken")])
    if kind == "plcsim":
        address, type_name = rng.choice(PLCSIM_VALUES)
    elif kind == "random":
        size = rng.choice([0, 1, 2, 4])
        byte = rng.choice([0, 1, 2, 4, 10, 20, 31, 63, 64, 100, 1023, 65535])
        area = rng.choice(["DB", "M", "I", "E", "Q", "A", "V"])
        bit = f".{rng.randint(0, 7)}"
        if area == "DB":
            block = rng.choice([1, 10, 10, 2, 65535])
            letter = {0: "X", 1: "B", 2: "W", 4: "D"}[size]
            address = f"DB{block}.DB{letter}{byte}" + (bit if size == 0 else "")
        else:
            letter = {0: "", 1: "B", 2: "W", 4: "D"}[size]
            address = f"{area}{letter}{byte}" + (bit if size == 0 else "")
        type_name = rng.choice(SIZE_TYPES[size])
    else:
        address, type_name = rng.choice(BROKEN_ADDRESSES), rng.choice(TYPES)
    if maybe(rng, 0.08):
        type_name = rng.choice(TYPES + ["FLOAT", "", "bool ", "LREAL", "int"])  # perhaps no longer fitting
    if maybe(rng, 0.05):
        address = address.lower()
    return address, type_name


def value_line(rng, names):
    """One "SPS-Value..: " line's text after its key; `names` are the names so far."""
    if names and maybe(rng, 0.12):
        # The name of an earlier line, as another dialect may see it.
        name = rng.choice(names)
        name = rng.choice([name, name.upper(), name.lower(), name.replace(" ", "_"), name.replace("=", "_"),
                           name.replace("_", "=")])
    elif maybe(rng, 0.15):
        name = odd_text(rng, 40).decode("utf-8", "surrogateescape")
    else:
        name = rng.choice(NAMES)
    if maybe(rng, 0.04):
        name = ""
    names.append(name)
    address, type_name = value_address(rng)
    fields = [name, address, type_name]
    if maybe(rng, 0.6):
        fields.append(rng.choice(UNITS) if maybe(rng, 0.85) else odd_text(rng, 30).decode("utf-8", "surrogateescape"))
        if maybe(rng, 0.4):
            fields += [rng.choice(LIMITS) for _ in range(rng.randint(1, 4))]
    if maybe(rng, 0.03):
        fields += ["x"] * rng.randint(1, 4)  # more fields than a line takes
    if maybe(rng, 0.03):
        fields = fields[:rng.randint(0, 2)]  # a field missing
    separator = rng.choice(["; ", "; ", ";", " ; ", "\t;\t", ";  "])
    text = separator.join(fields)
    if maybe(rng, 0.04):
        # Near the 99 characters a line takes after its key, in characters of 1 to 4 bytes.
        filler = rng.choice(["x", "\u00e4", "\u20ac", "\U0001F600"])
        target = rng.choice([98, 99, 100, 120])
        name = filler * max(1, target - len(text) + len(name))
        names[-1] = name
        text = separator.join([name] + fields[1:])
    if maybe(rng, 0.05):
        text = rng.choice([" ", "\t", "  "]) + text + rng.choice([" ", "\t", ""])
    return text.encode("utf-8", "surrogateescape")


# Values that plcsim holds as numbers, for the value lines of clean profiles.
GOOD_VALUES = [(a, t) for a, t in PLCSIM_VALUES
               if a.upper() not in ("DB10.DBD28", "DB10.DBD32", "DB10.DBD62", "DB10.DBW64", "DB10.DBB100", "MW64",
                                    "IB16", "QD14", "VW1023", "DB2.DBW0", "DB99.DBX0.0", "DB65535.DBD0")]
CLEAN_NAMES = ["Tank level", "Pump running", "Motor speed", "Cycles", "Door", "Valve", "Flow", "Heater on",
               "Temperature", "\u00d6lstand", "A&B <1>", "quote'n", "pipe|x", "eq=sign", "name (x)", "x:y", "[1]",
               "a*b", "slash/x", "\u20ac price", "\u65e5\u672c", "emoji \U0001F600", "Druck > 5 bar", "&amp;",
               "\u00e4\u00f6\u00fc"]
GOOD_UNITS = [u for u in UNITS if u != "lookup:"]
GOOD_LIMITS = ["0", "10", "-1.5", "+3", "1e3", "90", "95", "0.1", "-0", "4000000000", "1.", ".5", "  7  ", "-100"]


def identity(name):
    """A name as every dialect tells names apart, at its coarsest."""
    return "".join("_" if c in " /\\[]*():=" else c for c in name.lower())


def clean_value_line(rng, names, long_names=False):
    """A value line that reads well: a name of its own, an address of plcsim's
    memory with a type that fits it, a unit, limits that are numbers."""
    base = rng.choice(CLEAN_NAMES)
    if long_names:
        # Long in characters (a line takes 99), and in bytes: a plugin's output counts those.
        filler = rng.choice(["long name ", "\u20acuro ", "\u00e4\u00f6\u00fc ", "\u65e5\u672c\u8a9e ", "\U0001F600 "])
        base = (base + " " + filler * 30)[:rng.randint(40, 62)].strip()
    name, n = base, 1
    while identity(name) in {identity(other) for other in names}:
        n += 1
        name = f"{base} {n}"
    names.append(name)
    address, type_name = rng.choice(GOOD_VALUES)
    fields = [name, address, type_name]
    if maybe(rng, 0.7):
        fields.append(rng.choice(GOOD_UNITS))
        if maybe(rng, 0.5):
            fields += [rng.choice(GOOD_LIMITS + [""]) for _ in range(rng.randint(1, 4))]
    return rng.choice(["; ", ";", " ; "]).join(fields).encode("utf-8", "surrogateescape")


REAL_ADDRESSES = {"run": "127.0.9.2", "stop": "127.0.9.101", "pdu240": "127.0.9.102", "nothing": "127.0.9.250"}
INVALID_ADDRESSES = ["999.1.1.1", "127.0.9", "127.0.9.2.1", "127.0.9.x", "plc.example", "", " 127.0.9.2",
                     "127.0.9.256", "127.0.9.2;", "127,0,9,2", "-1.0.0.0", "127.0.9.2 x", "127..9.2", "0x7f.0.9.2",
                     "\u00e4.0.9.2"]


def profile_address(rng, case):
    if case.target == "invalid":
        return rng.choice(INVALID_ADDRESSES)
    if case.library == "standin":
        # The stand-in connects nowhere: any address, as the profile writes it.
        return pick(rng, [(8, rng.choice(["10.1.2.3", "192.168.0.10", "0.0.0.0", "255.255.255.255", "010.001.002.003",
                                          "10.1.2.3  ", "10.1.2.3\t"])),
                          (1, rng.choice(INVALID_ADDRESSES))])
    address = REAL_ADDRESSES.get(case.target, REAL_ADDRESSES["run"])
    if maybe(rng, 0.1):
        # Other ways to write the same address (still in this block).
        last = address.rsplit(".", 1)[1]
        address = rng.choice([address + "   ", address + "\t", f"127.000.009.{int(last):03d}", f"0127.0.09.{last}"])
    return address


def whole_number(rng, clean=False):
    if clean:
        return rng.choice(["0", "0", "1", "2", "3", "0x1", "$2", "+0"])
    return pick(rng, [(40, rng.choice(["0", "0", "1", "2", "3"])),
                      (6, rng.choice(["-1", "0x10", "$F", "x1", "X2", "+0", "7", "31", "65535", "2147483647",
                                      "-2147483648", "0xFFFFFFFF"])),
                      (1, rng.choice(["", "abc", " 0", "0 ", "2147483648", "99999999999", "0x", "$", "1.5", "\u00e4"]))])


def profile_bytes(rng, case):
    """The profile file of a case: its keys in a usual or unusual order,
    broken keys and values, value lines, and the file's encoding and line ends."""
    clean = case.clean
    logo = maybe(rng, 0.12)
    entries = []
    if clean or maybe(rng, 0.985):
        entries.append(("IP-Addr....: ", profile_address(rng, case)))
    if clean or maybe(rng, 0.985):
        entries.append(("SPS-Rack...: ", whole_number(rng, clean)))
    if clean or maybe(rng, 0.985):
        entries.append(("SPS-Slot...: ", whole_number(rng, clean)))
    if maybe(rng, 0.9):
        entries.append(("SPS-Type...: ", "LOGO!" if logo else pick(rng, [
            (6, rng.choice(["S7 - 300", "S7 - 400", "S7-300", "S7-1200", "S7 - 1500"])),
            (1, rng.choice(["logo!", "LOGO", "S7 -300", "", "S7 - ", odd_text(rng, 30).decode("utf-8", "surrogateescape")]))])))
    if logo or maybe(rng, 0.05):
        entries.append(("SPS-Local..: ", rng.choice(["02.00", "02.00", "01.00", "10.01", "$0200", "0200", "zz.zz", "2",
                                                     "", "02.00.00", "FF.FF"])))
        entries.append(("SPS-Remote.: ", rng.choice(["20.00", "20.00", "03.01", "00.00", "2000", "", "ab.cd", "1F.0F"])))
    if maybe(rng, 0.85):
        entries.append(("SPS-ConTyp.: ", rng.choice(["PG", "OP", "S7 Basic", "S7", "s7", "Pg", "X", "", "OPx", " PG"])))
    if maybe(rng, 0.6):
        entries.append(("SPS-Profile: ", odd_text(rng, 60).decode("utf-8", "surrogateescape") if maybe(rng, 0.3)
                        else rng.choice(["Press line 3", "Plant", "Kiln profile"])))
    if maybe(rng, 0.9):
        entries.append(("Description: ", odd_text(rng).decode("utf-8", "surrogateescape") if maybe(rng, 0.5)
                        else rng.choice(["Press line 3, CPU 315", "Kiln", "Pump"])))
    if maybe(rng, 0.2):
        rng.shuffle(entries)
    lines = [(key + value).encode("utf-8", "surrogateescape") for key, value in entries]
    # Lines that are no keys, or keys nearly right, and repeated keys.
    for _ in range(0 if clean else pick(rng, [(10, 0), (3, 1), (1, 3)])):
        junk = rng.choice([b"", b"; a comment", b"IP-Addr...: 127.0.9.2", b"ip-addr....: 127.0.9.101", b"IP-Addr....:",
                           b"Description:no blank", b"SPS-Value..:", b"SPS-Value.: Tank; DB10.DBD4; REAL",
                           b"Description: second description", b"IP-Addr....: 127.0.9.250", b"x" * 300,
                           b"Description: " + "\u00e4".encode() * 150, b"SPS-Rack...: 5", b"\x00\x01\x02"])
        lines.insert(rng.randint(0, len(lines)), junk)
    # Value lines, most profiles a few, some more than a sensor shows.
    names = []
    count = pick(rng, [(3, 0), (10, rng.randint(1, 6)), (2, rng.randint(7, 25)), (1, rng.randint(40, 70))])
    # Many values with long names: more channels than a sensor shows, and a
    # plugin output past its 8000 bytes.
    long_names = clean and maybe(rng, 0.12)
    if long_names:
        count = rng.randint(35, 70)
    if case.collision:
        count = max(count, 1)
    for _ in range(count):
        lines.append(b"SPS-Value..: " + (clean_value_line(rng, names, long_names) if clean
                                       else value_line(rng, names)))
    if case.collision:
        # A value named like the run's own connect-time channel is refused (the
        # case reads the status group), never shown with a measured time.
        lines.insert(rng.randint(0, len(lines)), b"SPS-Value..: " + rng.choice(
            [b"Connect Time", b"connect time", b"Connect_Time", b"CONNECT TIME"]) + b"; DB10.DBW2; INT")
    # Line ends and encoding.
    end = pick(rng, [(20, b"\r\n"), (18, b"\n"), (0 if clean else 1, b"\r")])  # a lone CR ends no line
    text = end.join(lines)
    if maybe(rng, 0.85):
        text += end
    if not clean and maybe(rng, 0.03):
        cut = rng.randint(0, len(text))
        text = text[:cut] + b"\x1a" + text[cut:]  # an end-of-text byte in the middle
    encoding = pick(rng, [(20, "bytes"), (2, "utf8bom"), (2, "utf16le"), (1, "utf16be")])
    if encoding == "utf8bom":
        text = b"\xef\xbb\xbf" + text
    elif encoding != "bytes":
        unicode_text = text.decode("utf-8", "surrogateescape")
        codec = "utf-16-le" if encoding == "utf16le" else "utf-16-be"
        mark = b"\xff\xfe" if encoding == "utf16le" else b"\xfe\xff"
        text = mark + unicode_text.encode(codec, "surrogatepass")
    case.notes.append(f"profile: {'clean, ' if clean else ''}{len(entries)} keys, {count} value lines"
                      f"{' with long names' if long_names else ''}, {encoding}, line end {end!r}"
                      + (", LOGO!" if logo else ""))
    case.value_names += names
    return text


BAD_SWITCHES = ["pduparams", "PduParam", "Pduparams", "PLCStatus", "PlcValue", "Plcvalues", "Connections",
                "XPlcStatusX", "Profiler.prf", "profiler.Prf", "Profiler.Prf2", "PduParams,Connection", "#comment",
                "(Par", "(note)", "--", "", " ", "\t", "Connect ion", "\u00e4\u00f6\u00fc", "ctl\x01\x1b[0m", "cr\r\nlf",
                "x" * 200, "&<>", "PlcStatus#x", "#PlcValues"]


def switch_words(rng, clean):
    """The switches of a run: the groups and the trace switch in any order,
    misspelt ones, extra words."""
    words = [s for s in SWITCHES if maybe(rng, 0.6 if s == "PlcValues" else 0.45)]
    if maybe(rng, 0.5):
        words.append(TRACE_SWITCH)
    rng.shuffle(words)
    for _ in range(0 if clean else pick(rng, [(8, 0), (3, 1), (1, 3)])):
        words.insert(rng.randint(0, len(words)), rng.choice(BAD_SWITCHES))
    if maybe(rng, 0.05):
        words += rng.sample(SWITCHES + [TRACE_SWITCH], rng.randint(1, 5))  # repeated, or past the fifth
    return words


def profile_argument(rng, case):
    name = case.profile_name
    if case.clean:
        return name
    return pick(rng, [(80, name), (2, "Missing.prf"), (1, ""), (1, name.upper()), (1, "./" + name),
                      (1, "sub/" + name), (1, "../install/" + name), (1, name + " "), (1, "folder.prf"),
                      (1, TRACE_SWITCH)])


SAFE_CONNECT_TIME_RANGES = ["1000", "~:1000", "0:1000", "@0:1000", "1000:", "@1000:5000", "5000:6000", "-10:-1", "0:"]
RANGES = ["10", "10:", "~:10", "10:20", "@10:20", "0", "-5:5", "1.5:2.5", "480", "479:", "@480:480", "~:0",
          "2048", "4000000000", "1e3", " 5 ", "+7", "-0.5:0.5", "@~:0", "187"]
BROKEN_RANGES = ["20:10", "abc", "@", "", "~:", ":", "10:x", "1e999", "5:~"]


def threshold_channel(rng, case):
    names = CP_CHANNELS + PARAM_CHANNELS + STATUS_CHANNELS + case.value_names
    if case.clean:
        return rng.choice(names)
    return pick(rng, [(16, rng.choice(names)), (1, "No such channel"), (1, rng.choice(names).lower()),
                      (1, odd_text(rng, 20).decode("utf-8", "surrogateescape")), (1, "\u00d6lstand"),
                      (0.5, "a=b"), (0.5, "")])


def threshold_words(rng, case):
    channel = threshold_channel(rng, case)
    if CONNECT_TIME.lower() in channel.lower():
        ranges = SAFE_CONNECT_TIME_RANGES
    else:
        ranges = RANGES if case.clean or maybe(rng, 0.9) else BROKEN_RANGES
    text = (f"{channel}={rng.choice(ranges)}" if case.clean or maybe(rng, 0.97)
            else rng.choice(["no range", "=5", "x="]))
    option = rng.choice(["-w", "--warning", "-c", "--critical"])
    if option.startswith("--") and maybe(rng, 0.3):
        return [f"{option}={text}"]
    return [option, text]


def nagios_arguments(rng, case, positional, install, elsewhere):
    if not case.clean and maybe(rng, 0.06):
        return [rng.choice(["--help", "-h", "--version", "-V"])]
    options = []
    for _ in range(pick(rng, [(4, 0), (4, 1), (2, 2), (1, 4)])):
        options.append(threshold_words(rng, case))
    if maybe(rng, 0.15):
        home = install if case.clean else pick(rng, [(4, install), (1, elsewhere), (1, "/nonexistent/velkast"),
                                                     (1, ""), (1, ".")])
        options.append(["--home", home] if maybe(rng, 0.7) else [f"--home={home}"])
    if not case.clean and maybe(rng, 0.06):
        options.append([rng.choice(["-x", "--verbose", "-", "--", "-help", "--home", "-w", "--critical", "-V"])])
    units = [[word] for word in positional]  # an option and its value stay together
    for option in options:
        units.insert(rng.randint(0, len(units)), option)
    return [word for unit in units for word in unit]


def make_case(seed, index, install, elsewhere):
    """Case `index` of `seed`; `install` and `elsewhere` are the folders it runs in."""
    rng = random.Random(f"velkast-differential/{seed}/{index}")
    case = Case(seed, index)
    layout = pick(rng, [(22, "Prtg"), (18, "Orion"), (18, "ConText"), (34, "Nagios"), (3, "none"), (5, "several")])
    if layout == "none":
        case.markers = []
    elif layout == "several":
        case.markers = rng.sample(MARKERS, rng.randint(2, 4))
    else:
        case.markers = ["Velkast." + layout]
    if maybe(rng, 0.02):
        case.marker_folders = [m for m in MARKERS if m not in case.markers][:1]  # a folder declares nothing
    case.library = pick(rng, [(60, "real"), (35, "standin"), (2.5, "empty"), (2.5, "none")])
    if case.library == "real":
        case.target = pick(rng, [(55, "run"), (15, "stop"), (8, "pdu240"), (10, "nothing"), (12, "invalid")])
    elif case.library == "standin":
        case.target = "invalid" if maybe(rng, 0.05) else "stand-in script"
    else:
        case.target = f"{case.library} library"
    case.clean = maybe(rng, 0.35)
    words = switch_words(rng, case.clean)
    if not case.clean and maybe(rng, 0.04):
        case.collision = True
        words = [w for w in words if w != "PlcStatus"]
        words.insert(0, "PlcStatus")
    case.profile_name = rng.choice(["Plant.prf", "Press3.prf", "p.prf", "K\u00e4se.prf", "with space.prf",
                                    "Profile.PRF", "x"])
    case.files[case.profile_name] = profile_bytes(rng, case)
    if maybe(rng, 0.1):
        case.files["sub/" + case.profile_name] = profile_bytes(rng, case)
    if maybe(rng, 0.04):
        case.folders.append("folder.prf")
    if maybe(rng, 0.05):
        case.files["Profiler.Trc"] = b"the trace of an earlier run\r\n" * rng.randint(1, 50)
    elif maybe(rng, 0.02):
        case.folders.append("Profiler.Trc")  # the trace cannot be created
    if not case.clean and maybe(rng, 0.08):
        # The monitor starts the program in another folder: empty, or one that declares a dialect of its own.
        case.elsewhere = {}
        if maybe(rng, 0.5):
            case.elsewhere[rng.choice(MARKERS)] = b""
            case.elsewhere[case.profile_name] = profile_bytes(rng, case)
    positional = ([profile_argument(rng, case)] if case.clean or maybe(rng, 0.97) else []) + words
    if case.collision:
        positional = [case.profile_name] + words
    if "Velkast.Nagios" in case.markers or (case.elsewhere and "Velkast.Nagios" in case.elsewhere):
        args = nagios_arguments(rng, case, positional, str(install), str(elsewhere))
    else:
        args = positional
        if not case.clean and maybe(rng, 0.05):
            args = nagios_arguments(rng, case, positional, str(install), str(elsewhere))  # options where none count
    case.args = [a.encode("utf-8", "surrogateescape") for a in args]
    if case.library == "standin":
        case.script = standin_script(rng)
    return case


# --- the stand-in's scripts (tests/standin/standin_library.cpp) ---------------

ERROR_CODES = [0x00010000, 0x00020000, 0x00030000, 0x00040000, 0x00090000, 0x000A0000, 0x00100000, 0x00200000,
               0x00300000, 0x00400000, 0x00500000, 0x00600000, 0x00700000, 0x00800000, 0x00900000, 0x00A00000,
               0x00B00000, 0x00C00000, 0x00D00000, 0x01E00000, 0x02000000, 0x02100000, 0x02200000, 0x02500000,
               0x02600000, 0x02700000, 0x02800000, 0x02C00000, 1, 5, 7, 0x7FFFFFFF, -1, -2, -7, 0xFFFFFFFF]
ITEM_CODES = [0, 0, 0, 0, 0x00300000, 0x00400000, 0x00500000, 0x00600000, 0x00700000, 0x00800000, 5, -1, 0x7FFFFFFF]


def error_code(rng):
    code = rng.choice(ERROR_CODES) if maybe(rng, 0.85) else rng.randint(-2**31, 2**31 - 1)
    return hex(code) if code >= 0 and maybe(rng, 0.7) else str(code)


def escaped(rng, text):
    """A text for code= or text=: %HH for a byte, as the stand-in reads it."""
    out = []
    for byte in text:
        if byte <= 0x20 or byte >= 0x7F or byte == 0x25 or maybe(rng, 0.02):
            out.append(f"%{byte:02X}")
        else:
            out.append(chr(byte))
    return "".join(out)


ORDER_CODES = [b"6ES7 315-2EH14-0AB0 ", b"6ES7 214-1AG40-0XB0", b"", b" ", b"ctl\x01\x02\x7f", b"cr\r\nlf",
               b"\xff\xfe\xfd", b"\xc3\xa4\xc3\xb6", b"\xe4\xf6", b"a&b<c>", b"x" * 40, b"pipe|", b"tab\there",
               b"\xc2\x85c1", b"&#10;"]
ERROR_TEXTS = [b" CPU : Address out of range ", b"TCP : Connection refused", b"", b"  ", b"line\r\nbreak",
               b"a & b < c", b"\xe4\xf6\xfc latin", b"\xc3\xa4 utf-8", b"ctl\x01\x1b[31m", b"x" * 200, b"pipe | x",
               b"&#13;&#10;", b"]]>", b"\x85 c1", b"tab\tx"]


def standin_script(rng):
    """A script for the stand-in: each function's answers in order, the
    defaults (a healthy CPU) when its lines are used up."""
    lines = []
    step = lambda function, *keys: lines.append(" ".join((function,) + keys))

    def result():
        return f"result={error_code(rng)}" if maybe(rng, 0.25) else None

    def keys(*candidates):
        return [k for k in candidates if k]

    def delay():
        return f"delay={rng.randint(1, 30)}" if maybe(rng, 0.05) else None

    if maybe(rng, 0.08):
        step("Cli_SetConnectionType", *keys(result()))
    for _ in range(pick(rng, [(8, 0), (3, 1), (2, 2)])):
        connected = rng.choice(["connected=0", "connected=1", None])
        # A delay here would be measured as the connect time: kept short.
        step(rng.choice(["Cli_ConnectTo", "Cli_Connect"]),
             *keys(result(), connected, f"delay={rng.randint(1, 5)}" if maybe(rng, 0.1) else None))
    if maybe(rng, 0.1):
        step("Cli_SetConnectionParams", *keys(result()))
    if maybe(rng, 0.15):
        step("Cli_GetConnected", *keys(result(), rng.choice(["flag=0", "flag=1", "flag=2", None])))
    # One answer for the PDU lengths, given to every call as a library gives
    # it (a run may ask for them once or more often).
    if pick(rng, [(6, 0), (3, 1)]):
        answer = keys(result(), rng.choice([None, "requested=240", "requested=960"]),
                      rng.choice([None, "negotiated=240", "negotiated=480", "negotiated=960",
                                  "negotiated=30", "negotiated=0", "negotiated=-1"]))
        for _ in range(4):
            step("Cli_GetPduLength", *answer)
    if maybe(rng, 0.1):
        step("Cli_GetPlcDateTime", *keys(result(), delay()))
    if maybe(rng, 0.3):
        step("Cli_GetCpInfo", *keys(result(), delay(),
                                    rng.choice([None, "pdu=240", "pdu=0", "pdu=-1", "pdu=2147483647"]),
                                    rng.choice([None, "connections=0", "connections=32"]),
                                    rng.choice([None, "mpi=187500", "mpi=999"]), rng.choice([None, "bus=1500000"])))
    for _ in range(pick(rng, [(6, 0), (2, 3), (1, 9)])):
        step("Cli_GetParam", *keys(result(), rng.choice([None, "value=0", "value=70000", "value=0x12345678",
                                                         "value=-1", "value=65535"])))
    if maybe(rng, 0.35):
        step("Cli_GetPlcStatus", *keys(result(), rng.choice(["status=8", "status=4", "status=0", "status=1",
                                                             "status=-1", None])))
    if maybe(rng, 0.3):
        version = rng.choice([None, "version=1.2.3", "version=255.255.255", "version=0.0.0", "version=x"])
        # code= takes the rest of the line, so it comes last.
        step("Cli_GetOrderCode", *keys(result(), version, "code=" + escaped(rng, rng.choice(ORDER_CODES))
                                       if maybe(rng, 0.8) else None))
    for _ in range(pick(rng, [(6, 0), (3, 1), (1, 3)])):
        codes = ",".join(hex(rng.choice(ITEM_CODES)) for _ in range(rng.randint(1, 22)))
        step("Cli_ReadMultiVars", *keys(result(), delay(), f"codes={codes}" if maybe(rng, 0.7) else None))
    for _ in range(pick(rng, [(4, 0), (3, 1), (1, 4)])):
        step("Cli_ErrorText", *keys(f"result={rng.choice([1, -1, 5])}" if maybe(rng, 0.1) else None,
                                    "text=" + escaped(rng, rng.choice(ERROR_TEXTS)) if maybe(rng, 0.8) else None))
    if maybe(rng, 0.08):
        # A fault inside one call: an access violation, an exception let out, an abort.
        function = rng.choice(["Cli_Create", "Cli_ConnectTo", "Cli_GetCpInfo", "Cli_GetParam", "Cli_GetPlcStatus",
                               "Cli_GetOrderCode", "Cli_ReadMultiVars", "Cli_ErrorText", "Cli_Disconnect",
                               "Cli_Destroy", "Cli_GetPduLength", "Cli_GetPlcDateTime"])
        if function == "Cli_GetPduLength":
            lines = [line for line in lines if not line.startswith(function)]  # the fault is its one answer
        lines.insert(rng.randint(0, len(lines)), f"{function} {rng.choice(['fault=1', 'throw=1', 'abort=1'])}")
    if maybe(rng, 0.05):
        lines.insert(0, "# a comment")
    return ("\n".join(lines) + "\n").encode("ascii") if lines else b"# the defaults\n"


# --- running a case -----------------------------------------------------------


class Build:
    def __init__(self, label, folder):
        self.label = label
        self.folder = Path(folder)
        self.velkast = self.folder / "velkast"
        self.libraries = {"real": self.folder / "libsnap7.so", "standin": self.folder / "standin_library.so",
                          "empty": self.folder / "empty_library.so"}


def install(case, build, install_folder, elsewhere_folder):
    for folder in (install_folder, elsewhere_folder):
        if folder.exists():
            shutil.rmtree(folder)
    install_folder.mkdir(parents=True)
    shutil.copy2(build.velkast, install_folder / "velkast")
    if case.library in build.libraries:
        shutil.copyfile(build.libraries[case.library], install_folder / "libsnap7.so")
    for marker in case.markers:
        (install_folder / marker).write_bytes(b"")
    for marker in case.marker_folders:
        (install_folder / marker).mkdir(exist_ok=True)
    for folder in case.folders:
        (install_folder / folder).mkdir(parents=True, exist_ok=True)
    for name, content in case.files.items():
        path = install_folder / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(content)
    if case.elsewhere is not None:
        elsewhere_folder.mkdir(parents=True)
        for name, content in case.elsewhere.items():
            (elsewhere_folder / name).write_bytes(content)


def start_run(command, cwd, env):
    """Runs the program. A copy of the program just written can be busy for a
    moment: another thread's child, forked while the copy was open for
    writing, holds it until that child's exec. The start is then tried again."""
    for attempt in range(100):
        try:
            return subprocess.run(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL, capture_output=True,
                                  timeout=RUN_SECONDS)
        except OSError as error:
            if error.errno != errno.ETXTBSY or attempt == 99:
                raise
            time.sleep(0.01)


def run_once(case, build, case_folder):
    """Runs the case with one build; what it wrote, by part."""
    install_folder = case_folder / "install"
    elsewhere_folder = case_folder / "elsewhere"
    install(case, build, install_folder, elsewhere_folder)
    env = {"PATH": "/usr/local/bin:/usr/bin:/bin", "LC_ALL": "C"}
    if "TZ" in os.environ:
        env["TZ"] = os.environ["TZ"]
    log = case_folder / "calls.log"
    if log.exists():
        log.unlink()
    if case.script is not None:
        script = case_folder / "standin.script"
        script.write_bytes(case.script)
        env["VELKAST_STANDIN_SCRIPT"] = str(script)
        env["VELKAST_STANDIN_LOG"] = str(log)
    cwd = elsewhere_folder if case.elsewhere is not None else install_folder
    started = time.monotonic()
    try:
        done = start_run([str(install_folder / "velkast")] + case.args, cwd, env)
        out, err = done.stdout, done.stderr
        code = str(done.returncode) if done.returncode >= 0 else f"signal {-done.returncode}"
    except subprocess.TimeoutExpired as expired:
        out, err = expired.stdout or b"", expired.stderr or b""
        code = f"killed after {RUN_SECONDS} s"
    seconds = time.monotonic() - started
    trace_file = install_folder / "Profiler.Trc"
    trace = trace_file.read_bytes() if trace_file.is_file() else None
    calls = log.read_bytes() if log.exists() else None
    return {"stdout": out, "stderr": err, "exit code": (code + "\n").encode(), "Profiler.Trc": trace,
            "stand-in calls": calls, "seconds": seconds}


def compared(case, raw, with_calls=True):
    """The parts as they are compared: normalised as the opening says;
    without the stand-in's call log when `with_calls` is false."""
    real_plc = case.library == "real"
    parts = dict(raw)
    parts.pop("seconds")
    if not with_calls:
        parts.pop("stand-in calls")
    parts["stdout"] = normalised_document(raw["stdout"])
    if raw["Profiler.Trc"] is not None:
        parts["Profiler.Trc"] = normalised_trace(raw["Profiler.Trc"], real_plc)
    return parts


def shown(data):
    """Bytes as lines a person can read: CR, controls and bytes that are no
    UTF-8 written as escapes."""
    if data is None:
        return ["(no file)\n"]
    text = data.decode("utf-8", "backslashreplace")
    out = []
    for c in text:
        if c == "\n":
            out.append(c)
        elif c == "\r":
            out.append("\\r")
        elif ord(c) < 0x20 or 0x7F <= ord(c) <= 0x9F:
            out.append(f"\\x{ord(c):02x}")
        else:
            out.append(c)
    return "".join(out).splitlines(keepends=True) or [""]


def part_diff(name, a, b, label_a, label_b):
    lines = list(difflib.unified_diff(shown(a), shown(b), f"{label_a}: {name}", f"{label_b}: {name}", n=3))
    if not lines and a is not None and b is not None:
        # The bytes differ where the display does not show it.
        at = next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
        lines = [f"--- {label_a}: {name}\n", f"+++ {label_b}: {name}\n",
                 f"bytes differ from offset {at}: {a[at:at + 16].hex(' ')} / {b[at:at + 16].hex(' ')}\n"]
    return "".join(line if line.endswith("\n") else line + "\n\\ no line end\n" for line in lines)


def command_line(case):
    return " ".join(shlex.quote(a.decode("utf-8", "backslashreplace")) for a in [b"./velkast"] + case.args)


def describe(case):
    dialect, traced, target = case.kind()
    lines = [f"case {case.name}", f"markers: {dialect}", f"traced: {traced}", f"library: {case.library}",
             f"target: {target}", f"start folder: {'elsewhere' if case.elsewhere is not None else 'install'}",
             f"arguments: {case.args!r}", f"command: {command_line(case)}"]
    lines += case.notes
    lines.append(f"files: {sorted(case.files)}" + (f", folders: {case.folders}" if case.folders else ""))
    if case.script is not None:
        lines.append("stand-in script:")
        lines += ["  " + line for line in case.script.decode("ascii").splitlines()]
    return "\n".join(lines) + "\n"


def keep_case(case, folder, raws, diffs):
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "case.txt").write_text(describe(case))
    (folder / "install").mkdir(exist_ok=True)
    for name, content in case.files.items():
        path = folder / "install" / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(content)
    if case.script is not None:
        (folder / "standin.script").write_bytes(case.script)
    for label, raw in raws.items():
        side = folder / label
        side.mkdir(exist_ok=True)
        for part, data in raw.items():
            if part != "seconds" and data is not None:
                (side / part.replace(" ", "-")).write_bytes(data)
    if diffs:
        (folder / "diff.txt").write_text(diffs)
    return folder


def run_case(case, builds, work, kept, keep_all, with_calls):
    try:
        return compare_case(case, builds, work, kept, keep_all, with_calls)
    except Exception:  # the harness's own failure in this case, no finding about the builds
        import traceback
        return case, f"=== the harness could not run case {case.name}\n{traceback.format_exc()}", 0, False, True


def compare_case(case, builds, work, kept, keep_all, with_calls):
    case_folder = work / "cases" / f"case-{case.index:05d}"
    case_folder.mkdir(parents=True, exist_ok=True)
    raws = {}
    for build in builds:  # one after the other, in the same folder
        raws[build.label] = run_once(case, build, case_folder)
    a, b = (compared(case, raws[build.label], with_calls) for build in builds)
    differing = [part for part in a if a[part] != b[part]]
    report = None
    if differing:
        diffs = "".join(part_diff(part, a[part], b[part], builds[0].label, builds[1].label) for part in differing)
        folder = keep_case(case, kept / f"case-{case.index:05d}", raws, diffs)
        again = f"scripts/differential --case {case.index} {builds[0].folder} {builds[1].folder} 1 {case.seed}"
        report = (f"=== difference in case {case.name}: {', '.join(differing)}\n"
                  f"{describe(case)}kept in {folder}\nrun it alone: {again}\n{diffs}")
    elif keep_all:
        keep_case(case, case_folder, raws, "")
    else:
        shutil.rmtree(case_folder)  # alike: nothing of it is kept
    seconds = max(raw["seconds"] for raw in raws.values())
    killed = any(b"killed" in raw["exit code"] for raw in raws.values())
    return case, report, seconds, killed, False


def main():
    parser = argparse.ArgumentParser(prog="scripts/differential")
    parser.add_argument("build_a")
    parser.add_argument("build_b")
    parser.add_argument("cases", type=int)
    parser.add_argument("seed")
    parser.add_argument("--work", required=True)
    parser.add_argument("--jobs", type=int, default=16)
    parser.add_argument("--case", type=int, default=None)
    parser.add_argument("--keep", action="store_true", help="write every case's outputs beside it")
    parser.add_argument("--no-calls", action="store_true",
                        help="leave the stand-in's call log out of the comparison (for a change in how often a call is made)")
    options = parser.parse_args()
    work = Path(options.work)
    kept = work / "kept"
    builds = [Build("A", options.build_a), Build("B", options.build_b)]
    indices = [options.case] if options.case is not None else list(range(options.cases))
    cases = [make_case(options.seed, i, work / "cases" / f"case-{i:05d}" / "install",
                       work / "cases" / f"case-{i:05d}" / "elsewhere") for i in indices]
    mix = {}
    for case in cases:
        for key in case.kind():
            mix[key] = mix.get(key, 0) + 1
    started = time.monotonic()
    reports, failures, slow, killed = [], [], [], []
    lock = threading.Lock()
    done = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, options.jobs)) as pool:
        futures = [pool.submit(run_case, case, builds, work, kept, options.keep, not options.no_calls) for case in cases]
        for future in concurrent.futures.as_completed(futures):
            case, report, seconds, was_killed, failed = future.result()
            with lock:
                done += 1
                if failed:
                    failures.append((case.index, report))
                elif report:
                    reports.append((case.index, report))
                if seconds > 10:
                    slow.append((case.index, seconds))
                if was_killed:
                    killed.append(case.index)
                if sys.stderr.isatty() and done % 25 == 0:
                    print(f"\r{done}/{len(cases)} cases", end="", file=sys.stderr, flush=True)
    if sys.stderr.isatty():
        print("\r", end="", file=sys.stderr)
    elapsed = time.monotonic() - started
    for _, report in sorted(reports) + sorted(failures):
        print(report)
    print("mix: " + ", ".join(f"{key} {count}" for key, count in sorted(mix.items())))
    if slow:
        print("slow cases (a run over 10 s): " + ", ".join(f"{i} ({s:.1f} s)" for i, s in sorted(slow)))
    if killed:
        print(f"cases with a run killed after {RUN_SECONDS} s: {sorted(killed)}")
    print(f"time: {elapsed:.1f} s with {options.jobs} cases at once")
    print(f"differential: {len(cases)} cases, {len(reports)} differences")
    if failures:
        print(f"differential: the harness could not run {len(failures)} cases")
    if reports:
        print(f"differing cases kept in {kept}")
    return 1 if reports else 2 if failures else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Exception:  # the harness's own failure, no finding about the builds
        import traceback
        traceback.print_exc()
        sys.exit(2)
