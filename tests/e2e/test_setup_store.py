"""Setups on the internal storage and a USB stick through pyvisa: what start-up makes of
an old storage, the cell contents, the store target, a store and a deletion."""
import os
import subprocess
import unittest

import arbproc


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def old_storage(root):
    b = os.path.join(root, "media", "storage", "Backup")
    write(os.path.join(b, "SETUP3", "INFO.TXT"), b"DATA_TYPE: Wave\n")
    write(os.path.join(b, "SETUP4", "info.txt"), b"# a comment\r\n\r\ndata_type : config\r\n")
    os.makedirs(os.path.join(b, "SETUP5"))
    write(os.path.join(b, "setup6.tgz"), b"not an archive")
    write(os.path.join(b, "SETUP7", "INFO.TXT"), b"DATA_TYPE: None\n")
    write(os.path.join(b, "SETUP8"), b"a file")
    write(os.path.join(b, "wave12"), b"x")
    write(os.path.join(b, "wave7.txt"), b"x")
    os.makedirs(os.path.join(b, "TEMP", "x"))


def hwsim_usb(root, *args):
    subprocess.run([arbproc.hwsim_path(), "usb", "--root", root, *args], check=True, capture_output=True,
                   timeout=60)


class SetupStoreTest(unittest.TestCase):
    def test_storage_cells_target_store_and_clear(self):
        with arbproc.VisaInstrument(prepare=old_storage) as inst:
            root = inst.arb.root.name
            storage = os.path.join(root, "media", "storage")
            backup = os.path.join(storage, "BACKUP")
            self.assertEqual(sorted(os.listdir(storage)), ["BACKUP"])
            self.assertFalse(os.path.exists(os.path.join(backup, "wave12")))
            self.assertTrue(os.path.exists(os.path.join(backup, "wave7.txt")))
            self.assertEqual(os.listdir(os.path.join(backup, "TEMP")), [])
            kinds = [inst.query(":SYST:REC:CELL %d;:SYST:REC:CONF?" % n).strip() for n in range(3, 9)]
            self.assertEqual(kinds, ["WAVE", "SET", "ALL", "EMPTY", "EMPTY", "EMPTY"])
            self.assertEqual(inst.error().strip(), "0, No error")

            inst.inst.write(":SYST:STOR:CELL 0")
            self.assertEqual(inst.error().strip(), "-224, Illegal parameter value")
            inst.inst.write(":SYST:STOR:TARG USB")
            self.assertEqual(inst.error().strip(), "-281, USB drive not exists")
            self.assertEqual(inst.query(":SYST:STOR:TARG?").strip(), "INT")
            hwsim_usb(root, "plug", "stick")
            write(os.path.join(root, "media", "disk", "SETUP1", "INFO.TXT"), b"DATA_TYPE: Config\n")
            inst.inst.write(":SYST:STOR:TARG USB")
            self.assertEqual(inst.error().strip(), "0, No error")
            self.assertEqual(inst.query(":SYST:STOR:TARG?").strip(), "USB")
            self.assertEqual(inst.query(":SYST:REC:CELL 1;:SYST:REC:CONF?").strip(), "SET")
            hwsim_usb(root, "unplug")
            self.assertEqual(inst.query(":SYST:STOR:TARG?").strip(), "INT")

            # The configuration belongs to the selected cell: the cell first.
            inst.inst.write(":SYST:STOR:CELL 2;:SYST:STOR:CONF WAVE;:SYST:STOR:UPD")
            self.assertEqual(inst.error().strip(), "0, No error")
            with open(os.path.join(backup, "SETUP2", "INFO.TXT"), "rb") as f:
                info = f.read().decode()
            self.assertTrue(info.startswith("# SETUP2 meta information\n# Creation date: "), info)
            self.assertIn("\nDATA_TYPE: Wave\n", info)
            self.assertIn("\nWAVE_DATA_FORMAT: U14\n\n", info)
            self.assertTrue(info.endswith("WAVE_DATA_FORMAT: U14\n\n"))
            self.assertEqual(inst.query(":SYST:REC:CELL 2;:SYST:REC:CONF?").strip(), "WAVE")
            inst.inst.write(":SYST:STOR DIS;:SYST:STOR:UPD")
            self.assertEqual(inst.error().strip(), "-894, operation rejected")
            inst.inst.write(":SYST:STOR ENAB")

            write(os.path.join(backup, "SETUP3.TGZ"), b"x")
            inst.inst.write(":SYST:STOR:CELL 3;:SYST:STOR:CLE")
            self.assertEqual(inst.error().strip(), "0, No error")
            self.assertFalse(os.path.exists(os.path.join(backup, "SETUP3")))
            self.assertFalse(os.path.exists(os.path.join(backup, "SETUP3.TGZ")))
            self.assertEqual(inst.query(":SYST:REC:CELL 3;:SYST:REC:CONF?").strip(), "EMPTY")


if __name__ == "__main__":
    arbproc.main()
