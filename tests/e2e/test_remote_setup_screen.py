"""The remote-interface setup screen of a running arbmain, driven by panel keys through
`hwsim keys` and read back from the LCD picture by the glyph reader: DHCP switched on in
the LAN page's list reaches the instrument's stored setting."""
import unittest

import arbproc
import lcdpanel
import test_funcgen_screen as funcgen_e2e

LOCAL = 8
ENTER = 13
KNOB_UP = 23
SOFT1, SOFT4 = 32, 35
UTILITY = 135
DHCP_LIST = (199, 70, 243, 84)
ADDRESS_FIELDS = (199, 91, 303, 141)


class RemoteSetupScreenTest(funcgen_e2e.FuncGenScreenTest):
    test_a_frequency_typed_on_the_panel = None
    test_the_shape_list_steps_to_square = None

    def test_dhcp_switched_on_in_the_lan_page(self):
        with arbproc.ArbMain() as arb:
            self.start(arb)
            self.scpi(arb, ":SYST:IP:BOOT OFF")
            self.local()
            self.keys(UTILITY, SOFT1)
            # The LAN page may already be open (LAN controls the instrument).
            lcdpanel.send_keys(self.root, [SOFT4], self.hwsim, change_timeout=1.5, must_change=False)
            self.keys(ENTER, KNOB_UP)
            pic = lcdpanel.send_keys(self.root, [ENTER], self.hwsim, change_timeout=1.5, must_change=False)
            self.assertIsNotNone(lcdpanel.text_at(pic, "TCP/IP Network Properties", 95, 23, font="6x13B"),
                                 "no frame title 'TCP/IP Network Properties' at (95, 23)")
            self.assertEqual(len(lcdpanel.find_text(pic, "Yes", "6x13B", DHCP_LIST)), 1, "no Yes in the DHCP list")
            (boot,) = self.scpi(arb, ":SYST:IP:BOOT?")
            self.assertEqual(boot, "ON")


if __name__ == "__main__":
    arbproc.main()
