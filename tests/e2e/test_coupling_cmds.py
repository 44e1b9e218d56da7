"""Channel coupling and inter-instrument coupling commands over the raw SCPI socket with
a VISA client (pyvisa with the pyvisa-py backend); the register writes they make at once
read back from the FPGA trace with hwsim."""
import os
import unittest

import arbproc


def writes_to(writes, address):
    """The values written to one register, in order, from arbproc.register_writes."""
    key = "%04X=" % address
    return [int(w[len(key):], 16) for w in writes if w.startswith(key)]


class CouplingCommandsTest(unittest.TestCase):
    def run_session(self, steps):
        """Runs arbmain with its FPGA trace, lets steps drive the session and returns the
        writes to the bank 1 control register and to the null register."""
        with arbproc.VisaInstrument(env=lambda root: {"ARB_FPGA_TRACE": os.path.join(root, "trace.bin")}) as i:
            i.inst.write("*CLS")
            steps(i.inst)
            self.assertEqual(i.arb.stop(), 0)
            writes = arbproc.register_writes(os.path.join(i.arb.root.name, "trace.bin"))
        return writes_to(writes, 0x1800), writes_to(writes, 0x0170)

    def test_channel_coupling(self):
        def steps(inst):
            self.assertEqual(inst.query(":INST:COUP:STAT ON;:INST:COUP:STAT?"), "ON")
            self.assertEqual(inst.query(":INST:COUP:STAT OFF;:INST:COUP:STAT?"), "OFF")
            self.assertEqual(inst.query(":INST:COUP:OFFS 100;:INST:COUP:OFFS?"), "100")
            self.assertEqual(inst.query(":SYST:ERR?"), "0, No error")
        bank1, _ = self.run_session(steps)
        coupling = [w & 0x40 for w in bank1]
        self.assertIn(0x40, coupling)
        self.assertEqual(coupling[-1], 0)

    def test_inter_instrument_coupling(self):
        def steps(inst):
            self.assertEqual(inst.query(":XINS:MODE MSL;:XINS:STAT ON;:XINS:STAT?;:INST:COUP:STAT?"), "ON;ON")
            self.assertEqual(inst.query(":XINS:MODE SLAVE;:SYST:ERR?"), "-221, Settings conflict")
            self.assertEqual(inst.query(":XINS:STAT OFF;:INST:COUP:STAT?"), "OFF")
            # A fresh root has no serial port: the master's request reaches nobody, and
            # a retry right after it reaches nobody either.
            inst.write(":XINS:MODE MAST")
            for _ in range(2):
                self.assertEqual(inst.query(":XINS:STAT ON;:SYST:ERR?"), "-300, Device specific error")
                self.assertEqual(inst.query(":SYST:ERR?"), "0, No error")
                self.assertEqual(inst.query(":XINS:STAT?"), "OFF")
            inst.write(":XINS:NULL 100")
            self.assertEqual(inst.query(":XINS:NULL 200;:SYST:ERR?"), "0, No error")
        _, null = self.run_session(steps)
        self.assertEqual(null[-1:], [0x0184])
        self.assertEqual(null.count(0x0184), 1)


if __name__ == "__main__":
    arbproc.main()
