"""The pattern and modulation tables of a stored configuration, through pyvisa: tables
downloaded as PC blocks come back line for line after a restart and a recall, the table
files of the cell read by an independent checker hold the exact numbers of the blocks,
and a hand-edited file that does not read leaves the table as the reset left it."""
import os
import struct
import tempfile
import unittest

import arbproc
import tablecheck

FHOP_VAR, FSK, QAM_USER, DC = 16, 14, 22, 4
# Every table kind's line type, and its file name and kind.
KINDS = {4: ("DC", "PAT"), 5: ("LIN", "PAT"), 6: ("ML", "PAT"), 13: ("ASK", "TBL"), 14: ("FSK", "TBL"),
         17: ("AHP", "FIX"), 18: ("AHP", "VAR"), 15: ("FHP", "FIX"), 16: ("FHP", "VAR"), 19: ("PSK", "TBL"),
         20: ("PSK", "USR"), 21: ("QAM", "TBL"), 22: ("QAM", "USR")}

HOPS = [(12345678.91, 0.0012345678), (23456789.12, 0.0002345678912), (3456789.123, 0.00034567891),
        (4567891.234, 0.0004567891234)]
SYMBOLS = [0, 1, 1, 0, 1]
POINTS = [(0.7071067812, 0.7071067812), (-0.7071067812, 0.7071067812), (-0.7071067812, -0.1234567891),
          (0.7071067812, -0.7071067812)]
ITEMS = [(1.0, 1.234567891e-5), (-0.5, 2.5e-6)]

OTHER_HOPS = [(1e6, 100e-6), (2e6, 100e-6), (4e6, 50e-6)]
OTHER_SYMBOLS = [1, 0, 0, 1]
OTHER_POINTS = [(0.5, 0.5), (-0.5, 0.5), (-0.5, -0.5), (0.5, -0.5)]
OTHER_ITEMS = [(0.25, 1e-5)]


def doubles(rows):
    return list(struct.pack("<%dd" % (2 * len(rows)), *[v for r in rows for v in r]))


def download(test, inst, hops, symbols, points, items):
    inst.inst.write(":INST:SEL 1")
    inst.inst.write_binary_values(":FHOP:VAR:DATA ", doubles(hops), datatype="B")
    inst.inst.write_binary_values(":FSK:DATA ", symbols, datatype="B")
    inst.inst.write_binary_values(":QAM:USER:DATA ", doubles(points), datatype="B")
    inst.inst.write(":PATT:COMP:TRAN:TYPE FAST")
    inst.inst.write_binary_values(":PATT:COMP:FAST:DATA ",
                                  list(b"".join(struct.pack("<fd", l, d) for l, d in items)), datatype="B")
    test.assertEqual(inst.query("*OPC?").strip(), "1")
    test.assertEqual(inst.error().strip(), "0, No error")


def lines(inst, types=(FHOP_VAR, FSK, QAM_USER, DC)):
    """Every line of the tables of channel 1: the count line, then the rows."""
    out = {}
    inst.inst.write(":INST:SEL 1")
    for t in types:
        first = inst.query(":TABL:LINE:READ %d,0?" % t).strip()
        out[(t, 0)] = first
        for n in range(1, int(first) + 1 if first.isdigit() else 1):
            out[(t, n)] = inst.query(":TABL:LINE:READ %d,%d?" % (t, n)).strip()
    return out


def start(root):
    inst = arbproc.VisaInstrument(root=root, timeout=60000)
    inst.__enter__()
    inst.arb.drain()
    inst.query("*OPC?")
    return inst


def recall(test, inst, cell):
    inst.inst.write("*RST")
    inst.inst.write(":SYST:REC:CELL %d;:SYST:REC:UPD" % cell)
    test.assertEqual(inst.query("*OPC?").strip(), "1")


class SetupTablesTest(unittest.TestCase):
    def test_tables_across_a_restart(self):
        root = tempfile.TemporaryDirectory(prefix="arbroot_")
        self.addCleanup(root.cleanup)
        cell = os.path.join(root.name, "media", "storage", "BACKUP", "SETUP4")
        inst = start(root)
        try:
            download(self, inst, HOPS, SYMBOLS, POINTS, ITEMS)
            before = lines(inst)
            self.assertEqual(before[(FHOP_VAR, 0)], "4")
            counts = {t: inst.query(":TABL:LINE:READ %d,0?" % t).strip() for t in KINDS}
            inst.inst.write(":SYST:STOR:CELL 4;:SYST:STOR:CONF SET;:SYST:STOR:UPD")
            self.assertEqual(inst.query("*OPC?").strip(), "1")
            self.assertEqual(inst.error().strip(), "0, No error", inst.arb.output()[-3000:])
            download(self, inst, OTHER_HOPS, OTHER_SYMBOLS, OTHER_POINTS, OTHER_ITEMS)
            self.assertNotEqual(lines(inst), before)
            self.assertEqual(inst.arb.stop(), 0)
        finally:
            inst.__exit__(None, None, None)

        # The files as an independent reader finds them.
        tables = tablecheck.read_tables(cell)
        self.assertEqual(tables[("FHP", "VAR", 1)], HOPS)
        # The generator scales a constellation to its own full scale: the file holds what it
        # held, as its lines showed it.
        self.assertEqual(["%.9g,%.9g" % p for p in tables[("QAM", "USR", 1)]],
                         [before[(QAM_USER, n)] for n in range(1, len(POINTS) + 1)])
        self.assertEqual(tables[("FSK", "TBL", 1)], SYMBOLS)
        f32 = lambda v: struct.unpack("<f", struct.pack("<f", v))[0]
        self.assertEqual([(f32(l), d) for l, d in tables[("DC", "PAT", 1)]], [(f32(l), d) for l, d in ITEMS])
        for t, (name, kind) in KINDS.items():
            for channel in (1, 2):
                present = (name, kind, channel) in tables
                self.assertEqual(present, counts[t] not in ("0", "NA", "N/A", ""), (name, kind, channel, counts[t]))
        for name in ("ASK", "FSK", "PSK", "QAM"):
            self.assertIn((name, "TBL", 1), tables)

        inst = start(root)
        try:
            recall(self, inst, 4)
            self.assertEqual(inst.error().strip(), "0, No error", inst.arb.output()[-3000:])
            self.assertEqual(lines(inst), before)
            self.assertEqual(inst.arb.stop(), 0)
        finally:
            inst.__exit__(None, None, None)

        # A hand-edited hop file that does not read: the illegal-argument error, and the
        # table as the reset left it (the partner channel's file is removed: both files
        # reach the same generator).
        path = os.path.join(cell, "FHP_VAR1.TXT")
        with open(path) as f:
            text = f.read()
        with open(path, "w") as f:
            f.write(text.replace("\n\n", "\n\n0.5,1e-6\n", 1))
        os.remove(os.path.join(cell, "FHP_VAR2.TXT"))
        inst = start(root)
        try:
            inst.inst.write("*RST")
            reset = lines(inst, (FHOP_VAR,))
            recall(self, inst, 4)
            self.assertEqual(inst.error().strip(), "-898, illegal argument")
            self.assertEqual(lines(inst, (FHOP_VAR,)), reset)
            self.assertEqual(lines(inst, (FSK, QAM_USER, DC)),
                             {k: v for k, v in before.items() if k[0] != FHOP_VAR})
            self.assertEqual(inst.arb.stop(), 0)
        finally:
            inst.__exit__(None, None, None)


if __name__ == "__main__":
    arbproc.main()
