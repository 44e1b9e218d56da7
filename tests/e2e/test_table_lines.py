"""Table and information lines over ":TABL:LINE:READ?": the hardware description from the
simulated EEPROM and FPGA, failure answers and the status they leave, pod parameters, the
digital data, a downloaded sequence, the operation log."""
import base64
import subprocess
import unittest

import arbproc


def hwsim_eeprom(root, *args):
    subprocess.run([arbproc.build_path("platform", "hwsim"), "eeprom", "--root", root, *args], check=True,
                   capture_output=True, timeout=60)


Instrument = arbproc.VisaInstrument


class TableLinesTest(unittest.TestCase):
    def test_hardware_description(self):
        with Instrument(lambda root: hwsim_eeprom(root, "--serial", "1234", "--hw-version", "C")) as i:
            self.assertEqual(i.query(":TABL:LINE:READ 27,0?"), "C/2.5")
        with Instrument() as i:
            self.assertEqual(i.query(":TABL:LINE:READ 27,0?"), "TBD/2.5")

    def test_failure_answers_and_status(self):
        with Instrument() as i:
            self.assertEqual(i.query("*CLS;:TABL:LINE:READ 1,0?"), "N/A")
            self.assertEqual(i.query("*ESR?"), "4")
            self.assertEqual(i.query(":SYST:ERR?"), "0, No error")
            self.assertEqual(i.query("*CLS;:TABL:LINE:READ 25,90?"), "NA")
            self.assertEqual(i.query("*ESR?"), "0")
            # A line the owner has not got is a text too, without a query error.
            self.assertEqual(i.query(":TABL:LINE:READ 2,0?;:TABL:LINE:READ 2,1?;*ESR?"), "0;NA;0")

    def test_pod_parameter_lines(self):
        with Instrument(lambda root: hwsim_eeprom(root, "--serial", "1", "--digital-option", "1")) as i:
            # Both pods are selected at power-up.
            self.assertEqual(i.query(":TABL:LINE:READ 8,0?"), "28")
            self.assertEqual(i.query(":TABL:LINE:READ 9,28?"), "0,0.500,0.000,0")
            self.assertEqual(i.query(":TABL:LINE:READ 8,29?"), "NA")
            # One pod: 14 lines; both again after ":SOUR:DIG:PORT BOTH".
            self.assertEqual(i.query(":SOUR:DIG:PORT 1;:SOUR:DIG:PORT?"), "1")
            self.assertEqual(i.query(":TABL:LINE:READ 8,0?"), "14")
            self.assertNotEqual(i.query(":TABL:LINE:READ 8,14?"), "NA")
            self.assertEqual(i.query(":TABL:LINE:READ 8,15?"), "NA")
            self.assertEqual(i.query(":SOUR:DIG:PORT BOTH;:SOUR:DIG:PORT?"), "BOTH")
            self.assertEqual(i.query(":TABL:LINE:READ 8,0?"), "28")
            self.assertNotEqual(i.query(":TABL:LINE:READ 8,15?"), "NA")
            self.assertEqual(i.error(), "0, No error")
        with Instrument() as i:
            self.assertEqual(i.query(":TABL:LINE:READ 8,0?"), "NA")  # no digital board

    def test_digital_data_line(self):
        with Instrument(lambda root: hwsim_eeprom(root, "--serial", "1", "--digital-option", "1"),
                        timeout=30000) as i:
            i.inst.write("*CLS")
            self.assertEqual(i.query(":TABL:LINE:READ 7,0?"), "NA")  # no digital segment yet
            i.inst.write(":TRAC:DEF 1,192;:TRAC:SEL 1")
            i.inst.write_binary_values(":DIG:DATA ", list(range(1, 193)), datatype="I")
            self.assertEqual(i.query("*OPC?"), "1")
            self.assertEqual(i.error(), "0, No error")
            text = i.query(":TABL:LINE:READ 7,0?")
            self.assertEqual(len(text), 344)
            # The 64 words at read offset 0 as the instrument reads them back: the digital
            # memory has no read path, so they read as zeros.
            self.assertEqual(base64.b64decode(text, validate=True), bytes(256))
            self.assertEqual(i.query("*ESR?"), "0")

    def test_digital_data_line_off_the_memory_grid(self):
        with Instrument(lambda root: hwsim_eeprom(root, "--serial", "1", "--digital-option", "1"),
                        timeout=30000) as i:
            i.inst.write("*CLS;:TRAC:DEF 1,2048;:TRAC:SEL 1")
            i.inst.write_binary_values(":DIG:DATA ", list(range(2048)), datatype="I")
            self.assertEqual(i.query("*OPC?"), "1")
            self.assertEqual(i.error(), "0, No error")
            # The memory is read in rows of 16 points; any point of the segment reads its
            # 64 words, on that grid or off it, up to the segment's last point.
            for offset in (1000, 1008, 2047):
                text = i.query(":DIG:OFFS %d;:TABL:LINE:READ 7,0?" % offset)
                self.assertEqual(len(text), 344, "offset %d: %r" % (offset, text))
                self.assertEqual(base64.b64decode(text, validate=True), bytes(256), "offset %d" % offset)
                self.assertEqual(i.query("*ESR?"), "0", "offset %d" % offset)
            self.assertEqual(i.error(), "0, No error")

    def test_sequence_lines(self):
        with Instrument(timeout=30000) as i:
            i.inst.write("*CLS")
            block = arbproc.sequence_records((100, 1, 0), (2, 3, 1), (1, 1, 0))
            i.inst.write_binary_values(":SEQ:DATA ", block, datatype="B")
            self.assertEqual(i.query("*OPC?"), "1")
            self.assertEqual(i.error(), "0, No error")
            self.assertEqual(i.query(":TABL:LINE:READ 2,0?"), "3")
            self.assertEqual([i.query(":TABL:LINE:READ 2,%d?" % n) for n in (1, 2, 3)],
                             ["1,100,0", "3,2,1", "1,1,0"])
            self.assertEqual(i.query(":TABL:LINE:READ 2,4?"), "NA")

    def test_frequency_hop_lines(self):
        # A variable-dwell hop table as a PC sends it: (frequency, dwell) rows of
        # little-endian doubles. Its lines: the row count, then one row per line.
        rows = ((1e6, 100e-6), (2e6, 100e-6), (4e6, 50e-6))
        with Instrument(timeout=30000) as i:
            i.inst.write("*CLS")
            i.inst.write_binary_values(":FHOP:VAR:DATA ", [v for r in rows for v in r], datatype="d")
            self.assertEqual(i.query("*OPC?"), "1")
            self.assertEqual(i.error(), "0, No error")
            self.assertEqual(i.query(":TABL:LINE:READ 16,0?"), "3")
            self.assertEqual([i.query(":TABL:LINE:READ 16,%d?" % n) for n in (1, 2, 3)],
                             ["1e+06,0.0001", "2e+06,0.0001", "4e+06,5e-05"])
            self.assertEqual(i.query(":TABL:LINE:READ 16,4?"), "NA")
            self.assertEqual(i.query("*ESR?"), "0")

    def test_operation_log_lines(self):
        with Instrument() as i:
            count = int(i.query(":TABL:LINE:READ 200,0?"))
            self.assertGreater(count, 0)
            with open(i.arb.root.name + "/log/log.txt", encoding="latin-1") as f:
                first = f.readline().rstrip()
            self.assertEqual(i.query(":TABL:LINE:READ 200,1?"), first.replace(";", ","))


if __name__ == "__main__":
    arbproc.main()
