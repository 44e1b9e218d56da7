"""Channel coupling and inter-instrument coupling commands over the raw SCPI socket with
a VISA client (pyvisa with the pyvisa-py backend); the register writes they make at once
read back from the FPGA trace with hwsim."""
import os
import re
import subprocess
import unittest

import arbproc

WRITE = re.compile(r"^\s*\d+\s+W\s+0x([0-9A-Fa-f]{4})\s+=\s+0x([0-9A-Fa-f]{4})\s*$")


def register_writes(trace, address):
    out = subprocess.run([arbproc.hwsim_path(), "trace", trace, "--log"], capture_output=True, text=True,
                         timeout=120, check=True)
    writes = []
    for line in out.stdout.splitlines():
        m = WRITE.match(line)
        if m and int(m.group(1), 16) == address:
            writes.append(int(m.group(2), 16))
    return writes


class CouplingCommandsTest(unittest.TestCase):
    def run_session(self, steps):
        """Runs arbmain with its FPGA trace, gives each step the session and the number of
        writes of the trace so far, and returns what the steps returned."""
        import pyvisa
        arb = arbproc.ArbMain()
        trace = os.path.join(arb.root.name, "trace.bin")
        arb.env = {**os.environ, "ARB_FPGA_TRACE": trace}
        with arb:
            arb.wait_port(arb.scpi_port)
            rm = pyvisa.ResourceManager("@py")
            inst = rm.open_resource("TCPIP0::127.0.0.1::%d::SOCKET" % arb.scpi_port,
                                    read_termination="\n", write_termination="\n", timeout=10000)
            try:
                inst.write("*CLS")
                steps(inst)
            finally:
                inst.close()
                rm.close()
            self.assertEqual(arb.stop(), 0)
            return register_writes(trace, 0x1800), register_writes(trace, 0x0170)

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
            # Master without a coupling link: the synchronisation request cannot go out.
            self.assertEqual(inst.query(":XINS:MODE MAST;:XINS:STAT ON;:SYST:ERR?"), "-300, Device specific error")
            self.assertEqual(inst.query(":XINS:STAT?"), "OFF")
            inst.write(":XINS:NULL 100")
            self.assertEqual(inst.query(":XINS:NULL 200;:SYST:ERR?"), "0, No error")
        _, null = self.run_session(steps)
        self.assertEqual(null[-1:], [0x0184])
        self.assertEqual(null.count(0x0184), 1)


if __name__ == "__main__":
    arbproc.main()
