"""An independent reader of the table files of a stored configuration
("<NAME>_<KIND><channel>.TXT" beside "SETUP.TXT"). Each check raises AssertionError with
the reason; the readers return what the files hold."""
import os
import re

RULE61 = "#" * 61
RULE46 = "#" * 46
DATE = r"\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}"

# Per kind: the header's title lines after the rule (before the date line) and after the
# date line, the rule, and how a row reads: "symbol" ("0x%02x"), "char" (one character)
# or the number of numbers on the line.
KINDS = {
    ("DC", "PAT"): ("# DC-Pattern Table", ["#  ", "# each row contains two values:", "#  - level (volts)",
                                            "#  - dwell-time (sec)", "# (representing single pattern base unit)"],
                    RULE61, 2),
    ("LIN", "PAT"): ("# LIN-Pattern Table", ["#  ", "# each row contains two values:", "#  - level (volts)",
                                              "#  - dwell-time (sec)", "# (representing single pattern base unit)"],
                     RULE61, 2),
    ("ML", "PAT"): ("# ML symbols-list", [], RULE46, "char"),
    ("ASK", "TBL"): ("# ASK symbols-list", [], RULE46, "symbol"),
    ("FSK", "TBL"): ("# FSK symbols-list", [], RULE46, "symbol"),
    ("PSK", "TBL"): ("# PSK symbols-list", [], RULE46, "symbol"),
    ("QAM", "TBL"): ("# QAM symbols-list", [], RULE46, "symbol"),
    ("AHP", "FIX"): ("# AHP hop-sections (for fixed dwell-time)", [], RULE61, 1),
    ("FHP", "FIX"): ("# FHP hop-sections (for fixed dwell-time)", [], RULE61, 1),
    ("AHP", "VAR"): ("# AHP hop-sections (with variable dwell-times)", [], RULE61, 2),
    ("FHP", "VAR"): ("# FHP hop-sections (with variable dwell-times)", [], RULE61, 2),
    ("PSK", "USR"): ("# PSK (user-defined) phases (degrees)", [], RULE61, 1),
    ("QAM", "USR"): ("# QAM (user-defined) constellation points (I/Q values)", [], RULE61, 2),
}
FILE_NAME = re.compile(r"^([A-Z]+)_([A-Z]+)([1-4])\.TXT$")
SYMBOL = re.compile(r"^0x[0-9a-f]{2}$")


def _expect(cond, why):
    if not cond:
        raise AssertionError(why)


def read_table(text, name, kind):
    """The rows of one table file: bytes for symbol kinds, tuples of floats otherwise."""
    title, body, rule, row = KINDS[(name, kind)]
    _expect(text.endswith("\n\n"), "%s_%s: no empty line at the end" % (name, kind))
    lines = text.split("\n")
    head = [rule, title]
    _expect(lines[:2] == head, "%s_%s: header %r" % (name, kind, lines[:2]))
    _expect(re.fullmatch("# Storing Date: " + DATE, lines[2]) is not None, "date line %r" % lines[2])
    _expect(lines[3:3 + len(body)] == body, "%s_%s: header body %r" % (name, kind, lines[3:3 + len(body)]))
    at = 3 + len(body)
    _expect(lines[at] == rule and lines[at + 1] == "", "%s_%s: header end %r" % (name, kind, lines[at:at + 2]))
    data = lines[at + 2:-2]
    _expect(lines[-2:] == ["", ""], "%s_%s: file end %r" % (name, kind, lines[-3:]))
    rows = []
    for line in data:
        if row == "symbol":
            _expect(SYMBOL.match(line) is not None, "%s_%s: symbol line %r" % (name, kind, line))
            rows.append(int(line, 16))
        elif row == "char":
            _expect(len(line) == 1, "%s_%s: symbol line %r" % (name, kind, line))
            rows.append(ord(line))
        else:
            values = line.split(" ")
            _expect(len(values) == row, "%s_%s: row %r" % (name, kind, line))
            rows.append(tuple(float(v) for v in values))
    return rows


def read_tables(cell_dir):
    """{(name, kind, channel): rows} of every table file of the cell; a file of an unknown
    kind fails."""
    tables = {}
    for entry in sorted(os.listdir(cell_dir)):
        m = FILE_NAME.match(entry)
        if not m or entry == "INFO.TXT" or entry.startswith("SETUP") or entry.startswith("SEQ"):
            continue
        name, kind, channel = m.group(1), m.group(2), int(m.group(3))
        _expect((name, kind) in KINDS, "unknown table file %s" % entry)
        with open(os.path.join(cell_dir, entry), "rb") as f:
            tables[(name, kind, channel)] = read_table(f.read().decode("latin-1"), name, kind)
    for (name, kind, channel), rows in tables.items():
        partner = channel + 1 if channel % 2 == 1 else channel - 1
        _expect(tables.get((name, kind, partner)) == rows,
                "%s_%s%d and its partner channel %d differ" % (name, kind, channel, partner))
        _expect(rows, "%s_%s%d holds no row" % (name, kind, channel))
    return tables
