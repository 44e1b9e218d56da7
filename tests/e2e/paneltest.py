"""What the tests of the front-panel screens share: waiting for a screen on the LCD
picture (never the port: a probe connection would lock the panel), keys through `hwsim
keys`, LOCAL after a session, and one SCPI session of settings and queries."""
import unittest

import arbproc
import lcdpanel

LOCAL = 8


def shows_standard_screen(picture):
    return lcdpanel.text_at(picture, "FREQ:", 87, 152) is not None


class PanelTest(unittest.TestCase):
    def start(self, arb, shows=shows_standard_screen):
        """Waits until the LCD shows the screen that `shows` recognises."""
        arb.drain()
        self.root = arb.root.name
        self.hwsim = arbproc.hwsim_path()
        return lcdpanel.wait_lcd_showing(self.root, shows, timeout=60)

    def keys(self, *codes):
        return lcdpanel.send_keys(self.root, codes, self.hwsim)

    def quiet_key(self, code):
        """A key that may leave the picture as it was."""
        return lcdpanel.send_keys(self.root, [code], self.hwsim, change_timeout=1.5, must_change=False)

    def local(self, shows=shows_standard_screen):
        """LOCAL after a session (whose end may already have taken the lockout picture
        away), then the screen back on the LCD."""
        self.quiet_key(LOCAL)
        return lcdpanel.wait_lcd_showing(self.root, shows, timeout=30)

    def scpi(self, arb, *lines):
        """One session: the queries' answers (a query ends in '?'), the settings written."""
        rm, inst = arbproc.open_visa(arb.scpi_port)
        try:
            answers = []
            for line in lines:
                if line.endswith("?"):
                    answers.append(inst.query(line).strip())
                else:
                    inst.write(line)
            inst.query("*OPC?")
            return answers
        finally:
            inst.close()
            rm.close()
