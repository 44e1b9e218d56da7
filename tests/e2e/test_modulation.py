"""Modulation parameters over SCPI (pyvisa with the pyvisa-py backend): the fresh answers,
settings and refusals of the active part's modulation unit, the demonstration settings and
the table query."""
import unittest

import arbproc


class ModulationParametersTest(unittest.TestCase):
    def test_fresh_answers_settings_and_refusals(self):
        with arbproc.VisaInstrument() as i:
            q = i.query
            i.inst.write("*CLS")
            fresh = {
                ":SOUR:MOD:TYPE?": "OFF",
                ":MOD:CARR?": "1.000000000e+06",
                ":AM:DEPT?": "50.00",
                ":FM:DEV?": "5.000000000e+05",
                ":SWE:TIME?": "1.000000000e-05",
                ":SWE:SPAC?": "LIN",
                ":FSK:FREQ:SHIF?": "2.000000000e+06",
                ":ASK:AMPL:STAR?": "1.000",
                ":FHOP:DWEL:MODE?": "VAR",
                ":PSK:TYPE?": "PSK",
                ":QAM:TYPE?": "16QAM",
            }
            for query, answer in fresh.items():
                self.assertEqual(q(query), answer, query)
            self.assertEqual(q(":MOD:TYPE SWE;:MOD:TYPE?"), "SWE")
            self.assertEqual(q(":AM:DEPT 60;:AM:DEPT?"), "60.00")
            self.assertEqual(q(":MOD:CARR 2e9;:SYST:ERR?"), "-898, illegal argument")
            self.assertEqual(q(":MOD:CARR?"), "1.000000000e+06")
            self.assertEqual(q(":MOD:LOAD:DEMO;:SYST:ERR?"), "0, No error")
            self.assertEqual(q(":QAM:DATA?"), "N/A")
            self.assertEqual(q(":SYST:ERR?"), "0, No error")


if __name__ == "__main__":
    arbproc.main()
