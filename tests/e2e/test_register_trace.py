"""What the simulated FPGA sees of a setting: arbmain records its register accesses
(ARB_FPGA_TRACE) and hwsim decodes them."""
import os
import unittest

import arbproc


class RegisterTraceTest(unittest.TestCase):
    def test_output_on_reaches_the_registers_in_order(self):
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
                self.assertEqual(inst.query(":OUTP?"), "OFF")
                self.assertEqual(inst.query(":OUTP ON;:OUTP?"), "ON")
                self.assertEqual(inst.query(":SYST:ERR?"), "0, No error")
            finally:
                inst.close()
                rm.close()
            self.assertEqual(arb.stop(), 0)
            writes = arbproc.register_writes(trace)
        # The last writes are the output switch of channel 1 (part 0): run enable of bank 0
        # (bit 8 of 0x1408; the other bits hold the bank's memory-access state) dropped,
        # the part-0 train's strobe, the output LED, run enable back.
        last = [w if not w.startswith("1408=") else "1408=%04X" % (int(w[5:], 16) & 0x0100) for w in writes[-4:]]
        self.assertEqual(last, ["1408=0000", "1000=0000", "1050=0001", "1408=0100"])
        self.assertNotIn("1050=0001", writes[:-4])


if __name__ == "__main__":
    arbproc.main()
