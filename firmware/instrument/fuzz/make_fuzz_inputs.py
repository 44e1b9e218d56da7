#!/usr/bin/env python3
"""Writes the dictionary (exec.dict) and the seed corpus (corpus/) of the execution fuzz
target from the SCPI tables.

The dictionary holds every header of the keyword tree in its short and long form (and each
keyword alone), every choice word, the qualifiers, numbers at the edges of the value ranges
and block headers. The seeds are a handful of messages per command group (queries and
settings with a fitting parameter) and a few messages that carry blocks.

    firmware/instrument/fuzz/make_fuzz_inputs.py
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SCPI = os.path.join(HERE, "..", "..", "scpi")

ROW = re.compile(r'\{\s*(\d+),\s*(\d+),\s*(0x[0-9a-fA-F]+),\s*(\d+),\s*"([^"]*)",\s*"([^"]*)"\}')
CHOICE = re.compile(r'\{\s*(\d+),\s*(\d+),\s*\{([^}]*)\}')

KIND_RAW, KIND_NUMERIC, KIND_CHOICE, KIND_TEXT, KIND_NUMERIC_DEF = range(5)
SEEDS_PER_GROUP = 6
BLOCK_SEEDS = [
    b":TRAC:DEF 1,64;:TRAC:SEL 1;:TRAC:DATA #264" + bytes(range(64)),
    b":TRAC:DATA #14ABCD",
    b"*CLS;:SEQ:DATA #216" + b"\x01\x00\x00\x00" * 4,
    b":DIG:DATA #18" + b"\xff" * 8,
    b":SEQ:DATA #",
    b":TRAC #0",
    b"*RST;*OPC?;:SYST:ERR?",
    b"*IDN?;*OPT?;*TST?;*ESE 8;*ESE?;*STB?",
]

NUMBERS = ["0", "-0", "+0", "1", "-1", "0.5", ".5", "1E6", "1e6", "1E308", "1E-308", "-1E308", "1.8E308",
           "1E400", "4.9E-324", "NaN", "NAN", "nan", "INF", "-INF", "Inf", "INFinity", "9.9E37", "9.91E37",
           "255", "256", "32767", "32768", "65535", "65536", "-32769", "2147483647", "2147483648",
           "-2147483649", "4294967295", "4294967296", "9223372036854775807", "9223372036854775808",
           "18446744073709551616", "16M", "2.3E9", "75E6", "1.2GS/S", "100MV", "1KHZ", "10NS", "5%"]
WORDS = ["MIN", "MAX", "DEF", "RANG", "RANGE", "MINimum", "MAXimum", "DEFault", "ON", "OFF", "?", ";", ",",
         ":", "*", " ", "\"", "\"\"", "#", "\n", "\r\n"]
BLOCKS = ["#0", "#10", "#14", "#14ABCD", "#9", "#41024", "#42000", "#9000000100", "#9999999999", "#A",
          "#800800000"]


def short_form(keyword):
    out = ""
    for ch in keyword:
        if ch.isupper() or ch.isdigit() or ch in ":*":
            out += ch
        else:
            break
    return out


def long_form(keyword):
    return keyword.replace("?", "").upper()


def quoted(text):
    """A dictionary entry: backslash, quote and hexadecimal escapes only."""
    out = ""
    for ch in text:
        if ch in '\\"':
            out += "\\" + ch
        elif " " <= ch <= "~":
            out += ch
        else:
            out += "\\x%02X" % ord(ch)
    return '"' + out + '"'


def read_tables():
    with open(os.path.join(SCPI, "ScpiCmdTableData.h")) as f:
        rows = [(int(r), int(lv), int(fl, 16), int(kinds, 8), kw, code) for r, lv, fl, kinds, kw, code in ROW.findall(f.read())]
    with open(os.path.join(SCPI, "ScpiChoiceTableData.h")) as f:
        choices = {}
        for row, param, names in CHOICE.findall(f.read()):
            choices.setdefault((int(row), int(param)), re.findall(r'"([^"]*)"', names))
    return rows, choices


def commands(rows):
    """(row, flags, kinds, keywords of the header, code) of every command, and its group."""
    path = {}
    for row, level, flags, kinds, keyword, code in rows:
        if row >= 65535 or not keyword:
            continue
        path[level] = keyword
        for deeper in [k for k in path if k > level]:
            del path[deeper]
        if code:
            keywords = [path[k] for k in sorted(path)]
            yield row, flags, kinds, keywords, code


def dictionary(rows, choices):
    entries = []
    for row, level, flags, kinds, keyword, code in rows:
        if row >= 65535 or not keyword:
            continue
        entries += [short_form(keyword), long_form(keyword)]
        if "?" in keyword:
            entries.append(keyword.upper())
    for row, flags, kinds, keywords, code in commands(rows):
        entries.append("".join(short_form(k) for k in keywords))
        entries.append("".join(long_form(k) for k in keywords))
    for names in choices.values():
        for name in names:
            entries += [name, short_form(name) or name, name.upper()]
    entries += WORDS + NUMBERS + BLOCKS
    seen = set()
    out = []
    for e in entries:
        if e and e not in seen:
            seen.add(e)
            out.append(quoted(e))
    return out


def parameter(row, kinds, index, choices):
    kind = (kinds >> (3 * index)) & 7
    if kind == KIND_CHOICE:
        names = choices.get((row, index + 1)) or choices.get((row, 1)) or ["DEF"]
        return names[0]
    if kind == KIND_TEXT:
        return '"abc"'
    if kind in (KIND_NUMERIC, KIND_NUMERIC_DEF):
        return ("1", "MIN", "MAX", "DEF")[index % 4]
    return "1"


def seeds(rows, choices):
    groups = {}
    for row, flags, kinds, keywords, code in commands(rows):
        groups.setdefault(keywords[0], []).append((row, flags, kinds, keywords, code))
    out = []
    for members in groups.values():
        for row, flags, kinds, keywords, code in members[:SEEDS_PER_GROUP]:
            header = "".join(short_form(k) if i % 2 else long_form(k) for i, k in enumerate(keywords))
            header = header.replace("?", "")
            count = (flags >> 3) & 0xF
            query = code[-1] in "@ABCDEFGHIJKLMNO"
            if query:
                out.append((header + "?").encode())
            if not query or count:
                params = ",".join(parameter(row, kinds, i, choices) for i in range(count))
                out.append((header + (" " + params if params else "")).encode())
    return out + BLOCK_SEEDS


def main():
    rows, choices = read_tables()
    with open(os.path.join(HERE, "exec.dict"), "w") as f:
        f.write("".join(e + "\n" for e in dictionary(rows, choices)))
    corpus = os.path.join(HERE, "corpus")
    os.makedirs(corpus, exist_ok=True)
    for name in os.listdir(corpus):
        os.remove(os.path.join(corpus, name))
    for i, seed in enumerate(seeds(rows, choices)):
        with open(os.path.join(corpus, "seed%03d" % i), "wb") as f:
            f.write(seed)


if __name__ == "__main__":
    main()
