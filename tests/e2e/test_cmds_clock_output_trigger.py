"""Sample clock, output, amplitude, trigger, arm and run-mode commands over the raw SCPI
socket with a VISA client (pyvisa with the pyvisa-py backend)."""
import unittest

import arbproc


ScpiSession = arbproc.VisaInstrument


class SampleClockTest(unittest.TestCase):
    def test_value_limits_and_qualifiers(self):
        with ScpiSession() as s:
            self.assertEqual(s.query(":FREQ:RAST 1.2e9;:FREQ:RAST?"), "1.20000000000e+09")
            self.assertEqual(s.query(":FREQ:RAST 3e9;:SYST:ERR?"), "-222, Data out of range")
            self.assertEqual(s.query(":FREQ:RAST?"), "1.20000000000e+09")
            self.assertEqual(s.query(":FREQ:RAST? MIN"), "7.50000000000e+07")
            self.assertEqual(s.query(":FREQ:RAST? MAX"), "2.30000000000e+09")
            self.assertEqual(s.query(":FREQ:RAST:SOUR EXT;:FREQ:RAST:SOUR?"), "EXT")
            self.assertEqual(s.query(":ROSC:SOUR EXT;:ROSC:SOUR?"), "EXT")
            self.assertEqual(s.error(), "0, No error")


class OutputTest(unittest.TestCase):
    def test_state_and_coupling(self):
        with ScpiSession() as s:
            self.assertEqual(s.query(":OUTP ON;:OUTP?"), "ON")
            self.assertEqual(s.query(":OUTP OFF;:OUTP?"), "OFF")
            self.assertEqual(s.query(":OUTP:COUP HV;:OUTP:COUP?"), "HV")
            self.assertEqual(s.query(":OUTP:SYNC:SOUR 3;:OUTP:SYNC:SOUR?"), "3")
            self.assertEqual(s.error(), "0, No error")

    def test_amplitude_answers_what_was_applied(self):
        with ScpiSession() as s:
            # The hardware update after the message applies the pending amplitude: the
            # message itself still answers the applied one, the next the new one.
            self.assertEqual(s.query(":VOLT 1.5;:VOLT?"), "0.500000")
            self.assertEqual(s.query(":VOLT?"), "1.500000")
            self.assertEqual(s.query(":VOLT 2.5;:SYST:ERR?"), "-222, Data out of range")
            self.assertEqual(s.query(":VOLT:ALL MAX;:SYST:ERR?"), "0, No error")


class TriggerArmRunModeTest(unittest.TestCase):
    CASES = [
        # setting, query, answer, error afterwards
        (":TRIG:COUN 5", ":TRIG:COUN?", "5", "0, No error"),
        (":TRIG:COUN 0", ":TRIG:COUN?", "5", "-222, Data out of range"),
        (":TRIG:DEL 2", ":TRIG:DEL?", "0", "-222, Data out of range"),
        (":TRIG:DEL 4", ":TRIG:DEL?", "4", "0, No error"),
        (":INIT:CONT OFF", ":INIT:CONT?", "OFF", "0, No error"),
        (":INIT:GATE ON", ":INIT:GATE?", "ON", "0, No error"),
        (":INIT:CONT:ENAB ARM", ":INIT:CONT:ENAB?", "ARM", "0, No error"),
        (":TRIG:SLOP NEG", ":TRIG:SLOP?", "NEG", "0, No error"),
        (":TRIG:LEV 2.5", ":TRIG:LEV?", "2.500e+00", "0, No error"),
        (":TRIG:LEV 6", ":TRIG:LEV?", "2.500e+00", "-222, Data out of range"),
        (":TRIG:TTL", ":TRIG:LEV?", "1.600e+00", "0, No error"),
        (":ARM:LEV -1", ":ARM:LEV?", "-1.000000", "0, No error"),
        (":ARM:ECL", ":ARM:LEV?", "-1.300000", "0, No error"),
        (":ARM:SLOP NEG", ":ARM:SLOP?", "NEG", "0, No error"),
        (":TRIG:MODE OVER", ":TRIG:MODE?", "OVER", "0, No error"),
        (":TRIG:TIM:DEL 1000", ":TRIG:TIM:DEL?", "1000", "0, No error"),
        (":TRIG:TIM:TIME 1e-3", ":TRIG:TIM:TIME?", "1.000000e-03", "0, No error"),
        (":TRIG:FILT:HPAS:WIDT 1e-6", ":TRIG:FILT:HPAS:WIDT?", "1.000000e-06", "0, No error"),
        (":TRIG:HOLD 5e-8", ":TRIG:HOLD?", "0.000000e+00", "-222, Data out of range"),
        (":TRIG:HOLD:STAT ON", ":TRIG:HOLD:STAT?", "ON", "0, No error"),
    ]

    def test_settings_queries_and_refusals(self):
        with ScpiSession() as s:
            for setting, query, answer, error in self.CASES:
                with self.subTest(setting=setting):
                    s.inst.write(setting)
                    self.assertEqual(s.query(query), answer)
                    self.assertEqual(s.error(), error)


if __name__ == "__main__":
    arbproc.main()
