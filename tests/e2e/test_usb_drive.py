"""The USB host port of a running arbmain: a stick plugged and unplugged with hwsim is
reported once as attached and once as disconnected."""
import subprocess
import time
import unittest

import arbproc


def hwsim_usb(root, *args):
    subprocess.run([arbproc.hwsim_path(), "usb", "--root", root, *args], check=True, capture_output=True,
                   timeout=60)


class UsbDriveTest(unittest.TestCase):
    def test_stick_is_attached_once_and_disconnected(self):
        with arbproc.ArbMain() as arb:
            arb.wait_line(lambda l: "Entering into the main loop" in l)
            hwsim_usb(arb.root.name, "plug", "stick")
            plugged = time.monotonic()
            arb.wait_line(lambda l: "Attached USB flash drive." in l, timeout=5.0)
            self.assertLess(time.monotonic() - plugged, 1.0)
            # More turns of the loop report nothing new.
            time.sleep(0.8)
            hwsim_usb(arb.root.name, "unplug")
            arb.wait_line(lambda l: "USB flash drive disconnected." in l, timeout=5.0)
            attached = [l for l in arb.lines if "Attached USB flash drive." in l]
            self.assertEqual(len(attached), 1, "".join(arb.lines))
            self.assertTrue(attached[0].startswith("INF: CUsbFlashDrive::poll() (line="), attached[0])
            self.assertEqual(arb.stop(), 0)


if __name__ == "__main__":
    arbproc.main()
