"""Files on the USB drive through ":LOAD" and ":SAVE" with pyvisa-py: the drive folder is
made by `hwsim usb plug stick`, files are made and checked with numpy. A saved segment is
compared with the simulated memory read back from arbmain's FPGA trace; a loaded file
lands there. Tables go out and come back byte for byte. Names never leave the drive
folder, a failed save keeps the old file, and update packages are checked before
anything installs them."""
import os
import subprocess
import tempfile
import unittest

import numpy as np

import arbproc
from test_fw_update import INSTALL_SH, listing, make_key, make_tar, markers, sign, start_keyed

TRACE = "trace.bin"
SEG_1 = 2061          # lead-in unit of user segment 1
UNITS = 1024 // 16    # data units of a 1024-point segment
SEG_2 = SEG_1 + 1 + UNITS
SEG_3 = SEG_2 + 1 + UNITS
REBOOT_EXIT = 86


def plug_stick(root):
    subprocess.run([arbproc.hwsim_path(), "usb", "--root", root, "plug", "stick"], check=True,
                   capture_output=True, timeout=60)
    return os.path.join(root, "media", "disk")


def drive_of(v):
    return os.path.join(v.arb.root.name, "media", "disk")


def ask(v, command):
    """Sends a command and answers the error it left."""
    v.inst.write("*CLS")
    v.inst.write(command)
    return v.error()


class DriveWaveformTest(unittest.TestCase):
    def test_segments_saved_and_loaded(self):
        rng = np.random.default_rng(76)
        codes = rng.integers(0, 4096, 1024, dtype=np.uint16)
        remote = (codes << 2) | rng.integers(0, 4, 1024, dtype=np.uint16)
        ramp = ((np.arange(1024, dtype=np.uint16) * 4) & 0x0FFF) << 2
        odd = rng.integers(0, 4096, 1024, dtype=np.uint16) << 2
        with arbproc.VisaInstrument(prepare=plug_stick, timeout=30000,
                                    env=lambda root: {"ARB_FPGA_TRACE": os.path.join(root, TRACE)}) as v:
            drive = drive_of(v)
            v.inst.write("*CLS")
            v.inst.write(":TRAC:MODE SING;:TRAC:DEF 1,1024;:TRAC:DEF 2,1024;:TRAC:DEF 3,1024;:TRAC:SEL 1")
            v.inst.write_binary_values(":TRAC:DATA ", remote.tolist(), datatype="H")
            self.assertEqual(v.query("*OPC?"), "1")
            self.assertEqual(v.error(), "0, No error")
            self.assertEqual(ask(v, ':SAVE 1,"seg.wav"'), "0, No error")
            self.assertEqual(ask(v, ':TRAC:MODE COMB;:SAVE 1,"comb.wav"'), "0, No error")
            # A ramp into segment 2; 2049 bytes into segment 3 (the odd byte is not read).
            ramp.astype("<u2").tofile(os.path.join(drive, "ramp.wav"))
            with open(os.path.join(drive, "odd.wav"), "wb") as f:
                f.write(odd.astype("<u2").tobytes() + b"\x55")
            self.assertEqual(ask(v, ':TRAC:MODE DUPL;:TRAC:SEL 2;:LOAD 1,"ramp.wav"'), "0, No error")
            self.assertEqual(ask(v, ':TRAC:SEL 3;:LOAD 1,"odd.wav"'), "0, No error")
            self.assertEqual(v.query(":TRAC:DEF 3?"), "3  1024")
            self.assertEqual(v.stop(), 0)
            units, _ = arbproc.read_memory(os.path.join(v.arb.root.name, TRACE),
                                           [(0, SEG_1, UNITS + 1), (0, SEG_2, UNITS + 1), (0, SEG_3, UNITS + 1)])
            single = np.fromfile(os.path.join(drive, "seg.wav"), dtype="<u2")
            combined = np.fromfile(os.path.join(drive, "comb.wav"), dtype="<u2")

        memory = np.array([units[0][SEG_1 + 1 + u] for u in range(UNITS)], dtype=np.uint16)  # (64, 32)
        first, second = (memory[:, :16] & 0x3FFF) << 2, (memory[:, 16:] & 0x3FFF) << 2
        # Channel 1 in single mode: the second halves of the groups, two bytes a point.
        self.assertEqual(single.size * 2, 2048)
        np.testing.assert_array_equal(single, second.reshape(-1))
        np.testing.assert_array_equal(single, codes << 2)
        # Combined: per group of 16 points the pair's first channel, then the second.
        self.assertEqual(combined.size * 2, 4096)
        np.testing.assert_array_equal(combined, np.hstack([first, second]).reshape(-1))
        for seg, words in ((SEG_2, ramp), (SEG_3, odd)):
            got = np.array([units[0][seg + 1 + u] for u in range(UNITS)], dtype=np.uint16)
            want = (words >> 2).reshape(UNITS, 16)
            np.testing.assert_array_equal(got, np.hstack([want, want]), "segment at unit %d" % seg)


class DriveTablesTest(unittest.TestCase):
    def test_tables_names_links_and_failed_saves(self):
        steps = arbproc.sequence_records((100, 1, 0), (2, 3, 1), (1, 1, 0))
        with arbproc.VisaInstrument(prepare=plug_stick, timeout=30000) as v:
            drive = drive_of(v)
            root = v.arb.root.name
            v.inst.write("*CLS")
            v.inst.write_binary_values(":SEGM:DATA ", [192, 0, 384], datatype="I")
            v.inst.write(":FUNC:MODE SEQ")
            v.inst.write_binary_values(":SEQ:DATA ", steps, datatype="B")
            self.assertEqual(v.query("*OPC?"), "1")
            self.assertEqual(v.error(), "0, No error")

            self.assertEqual(ask(v, ':SAVE 4,"seq.bin"'), "0, No error")
            saved = np.fromfile(os.path.join(drive, "seq.bin"), dtype=np.uint8)
            np.testing.assert_array_equal(saved, np.frombuffer(steps, dtype=np.uint8))
            v.inst.write(":SEQ:DEL:ALL")
            self.assertNotEqual(v.query(":SEQ:LENG?"), "3")
            self.assertEqual(ask(v, ':LOAD 4,"seq.bin"'), "0, No error")
            self.assertEqual(v.query(":SEQ:LENG?"), "3")
            self.assertEqual(v.query(":SEQ:DEF 1?"), "1,3,2,1")
            self.assertEqual(ask(v, ':SAVE 4,"seq2.bin"'), "0, No error")
            np.testing.assert_array_equal(np.fromfile(os.path.join(drive, "seq2.bin"), dtype=np.uint8), saved)

            # Names that would leave the drive folder, and a shell's syntax in a name.
            before = listing(root)
            for command in (':SAVE 4,"../../escape.bin"', ':SAVE 4,"/abs.bin"', ':LOAD 4,"../../log/log.txt"'):
                self.assertEqual(ask(v, command), "-224, Illegal parameter value", command)
            self.assertEqual(ask(v, ':LOAD 4,"a$(touch pwned).bin"'), "-257, No success to open file")
            os.symlink(os.path.join(root, "log", "log.txt"), os.path.join(drive, "log.bin"))
            self.assertEqual(ask(v, ':LOAD 4,"log.bin"'), "-257, No success to open file")
            after = listing(root)
            after.pop(os.path.join("media", "disk", "log.bin"))
            self.assertEqual(after, before)
            for folder in (root, os.getcwd(), "/", tempfile.gettempdir()):
                self.assertFalse(os.path.exists(os.path.join(folder, "pwned")), folder)
                self.assertFalse(os.path.exists(os.path.join(folder, "escape.bin")), folder)
            self.assertFalse(os.path.exists("/abs.bin"))
            self.assertEqual(v.query(":SEQ:LENG?"), "3")

            # Failed saves keep the old file byte for byte.
            self.assertEqual(ask(v, ':TRAC:SEL 7;:SAVE 1,"seq.bin"'), "0, No error")  # undefined segment
            self.assertEqual(ask(v, ':SAVE 2,"seq.bin"'), "-896, data not applicable")
            if os.geteuid() != 0:
                os.chmod(drive, 0o555)
                try:
                    self.assertEqual(ask(v, ':SAVE 4,"seq.bin"'), "-257, No success to open file")
                finally:
                    os.chmod(drive, 0o755)
            np.testing.assert_array_equal(np.fromfile(os.path.join(drive, "seq.bin"), dtype=np.uint8), saved)
            self.assertEqual(sorted(os.listdir(drive)), ["log.bin", "seq.bin", "seq2.bin"])
            self.assertEqual(v.stop(), 0)


class DriveUpdateTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.keys = tempfile.TemporaryDirectory(prefix="drivekeys_")
        cls.key, cls.pub = make_key(cls.keys.name, "maker")

    @classmethod
    def tearDownClass(cls):
        cls.keys.cleanup()

    def start(self):
        arb = start_keyed(self.pub)
        self.drive = plug_stick(arb.root.name)
        return arb

    def put(self, name, data):
        with open(os.path.join(self.drive, name), "wb") as f:
            f.write(data)

    def test_firmware_package(self):
        tar = make_tar([("firmware", "dir", None), ("firmware/install.sh", "file", INSTALL_SH)])
        good = sign(self.keys.name, self.key, 1, tar)
        altered = bytearray(good)
        altered[len(tar) // 2] ^= 0x01
        with self.start() as arb:
            arb.wait_port(arb.scpi_port)
            rm, inst = arbproc.open_visa(arb.scpi_port, 30000)
            try:
                for what, package in (("unsigned", tar), ("altered", bytes(altered))):
                    self.put("fw.pkg", package)
                    inst.write("*CLS")
                    inst.write(':LOAD 21,"fw.pkg"')
                    self.assertEqual(inst.query(":SYST:ERR?"), "-325, System update failed", what)
                    self.assertIn("RV5730D", inst.query("*IDN?"), what)
                    self.assertFalse(os.path.exists(os.path.join(arb.root.name, "tmp", "firmware.bin")), what)
                    self.assertEqual(markers(arb.root.name), [], what)
                self.put("fw.pkg", good)
                inst.write(':LOAD 21,"fw.pkg"')
                code, out = arbproc.wait_end(arb)
            finally:
                inst.close()
                rm.close()
            self.assertEqual(code, 0, out[-4000:])
            self.assertEqual(len(markers(arb.root.name)), 1, out[-4000:])

    def test_fpga_package(self):
        image = os.urandom(100000)
        package = sign(self.keys.name, self.key, 2, make_tar([("ch1.bit", "file", image)]))
        with self.start() as arb:
            arb.wait_port(arb.scpi_port)
            rm, inst = arbproc.open_visa(arb.scpi_port, 30000)
            try:
                self.put("fpga.pkg", package)
                inst.write(':LOAD 22,"fpga.pkg"')
                code, out = arbproc.wait_end(arb, 600)
            finally:
                inst.close()
                rm.close()
            self.assertEqual(code, REBOOT_EXIT, out[-4000:])
            with open(os.path.join(arb.root.name, "sim", "config-flash-a.bin"), "rb") as f:
                flash = f.read()
            self.assertTrue(flash.startswith(image), "flash A does not hold ch1.bit")


if __name__ == "__main__":
    arbproc.main()
