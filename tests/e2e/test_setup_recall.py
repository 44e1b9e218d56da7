"""The recall of stored setups through pyvisa, where the cell's files are not what a store
left: the sequence steps come back under their numbers; a damaged setup script, info
file or sequence file is refused with an error and changes nothing (the power-up setup too, which the
start reports and keeps); a script on a USB stick with lines that no store writes replays
the stored settings only."""
import os
import random
import shutil
import signal
import struct
import subprocess
import tempfile
import unittest

import arbproc
import setupcheck


def hwsim_usb(root, *args):
    subprocess.run([arbproc.hwsim_path(), "usb", "--root", root, *args], check=True, capture_output=True,
                   timeout=60)


def backup(root, *parts):
    return os.path.join(root, "media", "storage", "BACKUP", *parts)


def tree(folder):
    """Every entry below the folder with its bytes ("folder" for a folder)."""
    entries = {}
    for base, dirs, files in os.walk(folder):
        for d in dirs:
            entries[os.path.relpath(os.path.join(base, d), folder)] = "folder"
        for f in files:
            with open(os.path.join(base, f), "rb") as fh:
                entries[os.path.relpath(os.path.join(base, f), folder)] = fh.read()
    return entries


def damage(path, how):
    """Leaves the file empty, cut in half, a folder in its place or random bytes."""
    with open(path, "rb") as f:
        data = f.read()
    if how == "folder":
        os.remove(path)
        os.makedirs(path)
        return
    if how == "empty":
        data = b""
    elif how == "cut":
        data = data[:len(data) // 2]
    else:
        data = random.Random(how + path).randbytes(4000)
    with open(path, "wb") as f:
        f.write(data)


def start(root, serial=None):
    inst = arbproc.VisaInstrument(root=root, serial=serial, timeout=60000)
    inst.__enter__()
    inst.arb.drain()
    inst.query("*OPC?")
    return inst


class SetupRecallTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.TemporaryDirectory(prefix="arbroot_")
        self.addCleanup(self.root.cleanup)

    def no_error(self, inst, text):
        inst.inst.write(text)
        self.assertEqual(inst.error().strip(), "0, No error", text)

    def test_sequence_steps_keep_their_numbers(self):
        inst = start(self.root)
        try:
            self.no_error(inst, ":INST:SEL 1;:TRAC:DEF 2,4096;:TRAC:DEF 3,1024;:SEQ:SEL 1;:SEQ:DEF 1,2,3,0;"
                                ":SEQ:DEF 2,3,5,0;:SEQ:SEL 2;:SEQ:DEF 1,3,1,0;:SEQ:DEF 2,2,1,0;:SEQ:DEF 3,3,4,1;"
                                ":ASEQ:DEF 1,1,2,0;:ASEQ:DEF 2,2,1,0;:ASEQ:DEF 3,1,1,1;:SEQ:SEL 1")
            # Sequence 3 downloaded as a table, which numbers its steps from 0.
            rows = b"".join(struct.pack("<IHBB", n, 2 if n % 2 else 3, 0, 0) for n in (1, 2, 3))
            inst.inst.write_raw(b":SEQ:SEL 3;:SEQ:DATA #2%d" % len(rows) + rows + b"\n")
            self.assertEqual(inst.error().strip(), "0, No error")
            questions = [":SEQ:SEL %d;:SEQ:LENG?;:SEQ:DEF 0?;:SEQ:DEF 1?;:SEQ:DEF 2?;:SEQ:DEF 3?" % n for n in (1, 2, 3)]
            questions.append(":ASEQ:LENG?;:ASEQ:DEF 1?;:ASEQ:DEF 2?;:ASEQ:DEF 3?;:ASEQ:DEF 4?")
            before = [inst.query(q).strip() for q in questions]
            self.assertEqual(before[0], "2;N/A;1,2,3,0;2,3,5,0;N/A")
            self.assertEqual(before[2], "3;0,2,1,0;1,3,2,0;2,2,3,0;N/A")
            self.no_error(inst, ":SEQ:SEL 1;:SYST:STOR:CELL 3;:SYST:STOR:CONF ALL;:SYST:STOR:UPD")
            with open(backup(self.root.name, "SETUP3", "SEQ1.TXT")) as f:
                sequences = setupcheck.read_seq_file(f.read(), 0)[0]
            self.assertEqual(sequences[3], [(2, 1, 0), (3, 2, 0), (2, 3, 0)])
            self.no_error(inst, "*RST;:SYST:REC:CELL 3;:SYST:REC:UPD")
            self.assertEqual([inst.query(q).strip() for q in questions], before)
            # A step defined again replaces the one of its number.
            self.assertEqual(inst.query(":SEQ:SEL 1;:SEQ:DEF 2,3,7,0;:SEQ:LENG?;:SEQ:DEF 2?").strip(), "2;2,3,7,0")
            self.assertEqual(inst.arb.stop(), 0)
        finally:
            inst.__exit__(None, None, None)

    def test_damaged_cells_are_refused(self):
        inst = start(self.root)
        root = self.root.name
        try:
            for name in ("SETUP.TXT", "INFO.TXT"):
                for how in ("empty", "cut", "folder", "random bytes"):
                    case = "%s %s" % (name, how)
                    shutil.rmtree(backup(root, "SETUP4"), ignore_errors=True)
                    self.no_error(inst, "*RST;:FREQ:RAST 1.1e9;:TRAC:DEF 1,192;:SYST:STOR:CELL 4;"
                                        ":SYST:STOR:CONF ALL;:SYST:STOR:UPD")
                    damage(backup(root, "SETUP4", name), how)
                    self.no_error(inst, ":FREQ:RAST 1.3e9;:TRAC:DEF 2,384")
                    current = inst.query(":FREQ:RAST?;:TRAC:DEF 2?").strip()
                    self.assertTrue(current.startswith("1.30000000000e+09;"), current)
                    files = tree(backup(root, "SETUP4"))
                    inst.inst.write(":SYST:REC:CELL 4;:SYST:REC:UPD")
                    self.assertEqual(inst.error().strip(), "-256, File name not found", case)
                    self.assertEqual(inst.error().strip(), "0, No error", case)
                    self.assertEqual(inst.query(":FREQ:RAST?;:TRAC:DEF 2?").strip(), current, case)
                    self.assertEqual(tree(backup(root, "SETUP4")), files, case)
            self.assertEqual(inst.arb.stop(), 0)
        finally:
            inst.__exit__(None, None, None)
        self.assertIn("SETUP.TXT of SETUP4 ends before its closing channel selection", inst.arb.output())
        self.assertIn("INFO.TXT of SETUP4 names no WAVE_DATA_FORMAT", inst.arb.output())

    def test_damaged_sequence_file_is_refused(self):
        """A stored sequence file left empty or made a folder while the instrument was off:
        the recall answers an error and the sequence defined since stays."""
        root = self.root.name
        inst = start(self.root)
        try:
            self.no_error(inst, ":INST:SEL 1;:TRAC:DEF 2,4096;:TRAC:DEF 3,1024;:SEQ:SEL 1;:SEQ:DEF 1,2,3,0;"
                                ":SEQ:DEF 2,3,5,0;:SYST:STOR:CELL 3;:SYST:STOR:CONF ALL;:SYST:STOR:UPD")
            self.assertEqual(inst.arb.stop(), 0)
        finally:
            inst.__exit__(None, None, None)
        stored = os.path.join(root, "stored-setup3")
        shutil.copytree(backup(root, "SETUP3"), stored)
        for how in ("empty", "folder"):
            shutil.rmtree(backup(root, "SETUP3"))
            shutil.copytree(stored, backup(root, "SETUP3"))
            damage(backup(root, "SETUP3", "SEQ1.TXT"), how)
            files = tree(backup(root, "SETUP3"))
            inst = start(self.root)
            try:
                self.no_error(inst, ":INST:SEL 1;:TRAC:DEF 2,4096;:TRAC:DEF 3,1024;:SEQ:SEL 1;:SEQ:DEF 1,3,9,0")
                inst.inst.write(":SYST:REC:CELL 3;:SYST:REC:UPD")
                self.assertEqual(inst.error().strip(), "-256, File name not found", how)
                self.assertEqual(inst.error().strip(), "0, No error", how)
                self.assertEqual(inst.query(":SEQ:DEF 1?").strip(), "1,3,9,0", how)
                self.assertEqual(tree(backup(root, "SETUP3")), files, how)
                self.assertEqual(inst.arb.stop(), 0)
            finally:
                inst.__exit__(None, None, None)
            self.assertIn("SEQ1.TXT of SETUP3 %s" % ("is empty" if how == "empty" else "is no file"),
                          inst.arb.output())

    def test_damaged_power_up_setup_is_reported_and_kept(self):
        root = self.root.name
        inst = start(self.root)
        try:
            self.no_error(inst, ":INST:SEL 3;:SOUR:FREQ:CW 3.5e7;:INST:SEL 1;:SYST:POW SET")
            self.assertEqual(inst.arb.stop(signal.SIGUSR1, timeout=300), 0)
        finally:
            inst.__exit__(None, None, None)
        stored = os.path.join(root, "stored-setup0")
        shutil.copytree(backup(root, "SETUP0"), stored)

        for name, how in (("SETUP.TXT", "empty"), ("SETUP.TXT", "cut"), ("INFO.TXT", "random bytes")):
            case = "%s %s" % (name, how)
            shutil.rmtree(backup(root, "SETUP0"), ignore_errors=True)
            shutil.copytree(stored, backup(root, "SETUP0"))
            damage(backup(root, "SETUP0", name), how)
            files = tree(backup(root, "SETUP0"))
            inst = start(self.root)
            try:
                self.assertEqual(inst.error().strip(), "-256, File name not found", case)
                self.assertEqual(inst.error().strip(), "0, No error", case)
                # The start went on with the settings of a reset.
                self.assertEqual(inst.query(":SYST:POW?;:INST:SEL 3;:SOUR:FREQ:CW?").strip(),
                                 "DEF;1.00000000000e+07", case)
                self.assertEqual(inst.arb.stop(), 0)
            finally:
                inst.__exit__(None, None, None)
            self.assertEqual(tree(backup(root, "SETUP0")), files, case)
            self.assertIn("the power-up setup '/media/storage/BACKUP/SETUP0' was not recalled (File name not found)",
                          inst.arb.output(), case)

    def test_stick_script_replays_the_stored_settings_only(self):
        root = self.root.name
        inst = start(self.root, serial=4711)
        try:
            hostname = inst.query(":SYST:IP:HOST?").strip()
            hwsim_usb(root, "plug", "stick")
            self.no_error(inst, ":SYST:STOR:TARG USB;:INST:SEL 2;:SOUR:SQU:DCYC 30;:SYST:STOR:CELL 2;"
                                ":SYST:STOR:CONF SET;:SYST:STOR:UPD")
            script = os.path.join(root, "media", "disk", "SETUP2", "SETUP.TXT")
            with open(script, "ab") as f:
                f.write(b':SYST:INF:SER 99\n:SYST:INF:CAL 01-JAN-2000\n:SYST:IP:HOST "x"\n')
            self.no_error(inst, "*RST")  # the target too goes back to the internal storage
            inst.inst.write(":SYST:STOR:TARG USB;:SYST:REC:CELL 2;:SYST:REC:UPD")
            self.assertEqual(inst.error().strip(), "-762, Unsuccessful restoring operation")
            self.assertEqual(inst.error().strip(), "0, No error")
            self.assertEqual(inst.query(":INST:SEL 2;:SOUR:SQU:DCYC?").strip(), "30.000")
            self.assertIn(",0000004711,", inst.query("*IDN?"))
            self.assertEqual(inst.query(":SYST:INF:CAL?").strip(), "01-JAN-1900")
            self.assertEqual(inst.query(":SYST:IP:HOST?").strip(), hostname)
            self.assertEqual(inst.arb.stop(), 0)
        finally:
            inst.__exit__(None, None, None)
        log = inst.arb.output()
        for line in (':SYST:INF:SER 99', ':SYST:INF:CAL 01-JAN-2000', ':SYST:IP:HOST "x"'):
            self.assertIn('failed to parse: "%s": Unsuccessful restoring operation' % line, log)


if __name__ == "__main__":
    arbproc.main()
