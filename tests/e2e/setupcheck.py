"""An independent reader of a stored configuration: "SETUP.TXT" (the setup script) and
"SEQ1.TXT"/"SEQ2.TXT" (the sequence tables of the two parts). Each check raises
AssertionError with the reason; the readers return what the files hold."""
import re

RULE64 = "#" * 64
RULE51 = "#" * 51
RULE44 = "#" * 44

# The sections of a channel, in file order, with the headers each may hold.
CHANNEL_SECTIONS = [
    ("ARM Config:", ":ARM:SEQ:LEV :ARM:SEQ:SLOP :INIT:CONT:ENAB :INIT:CONT:ENAB:SOUR"),
    ("TRIG Config:", ":INIT:CONT:STAT :INIT:GATE:STAT :TRIG:SEQ:COUN :TRIG:SEQ:DEL :TRIG:SEQ:FILT:HPAS:WIDT "
     ":TRIG:SEQ:FILT:HPAS:STAT :TRIG:SEQ:FILT:LPAS:WIDT :TRIG:SEQ:FILT:LPAS:STAT :TRIG:SEQ:HOLD "
     ":TRIG:SEQ:HOLD:STAT :TRIG:SEQ:LEV :TRIG:SEQ:MODE :TRIG:SEQ:SLOP :TRIG:SEQ:SOUR:ADV :TRIG:SEQ:TIM:MODE "
     ":TRIG:SEQ:TIM:DEL :TRIG:SEQ:TIM:TIME :TRIG:SEQ:INP:IMP"),
    ("Freq-Raster Config:", ":SOUR:FREQ:RAST :SOUR:FREQ:RAST:SOUR :SOUR:FREQ:RAST:DIV :SOUR:ROSC:SOUR "
     ":SOUR:ROSC:EXT:FREQ"),
    ("Marker Config:", ":SOUR:MARK:DEL :SOUR:MARK:SEL :SOUR:MARK:STAT :SOUR:MARK:POS :SOUR:MARK:WIDT "
     ":SOUR:MARK:SOUR"),
    ("Standard-Wave Config:", ":SOUR:FREQ:CW :SOUR:FUNC:SHAP :SOUR:SIN:PHAS :SOUR:TRI:PHAS :SOUR:SQU:DCYC "
     ":SOUR:RAMP:DEL :SOUR:RAMP:TRAN:LEAD :SOUR:RAMP:TRAN:TRA :SOUR:SINC:NCYC :SOUR:GAUS:EXP :SOUR:EXP:EXP "
     ":SOUR:DC:OFFS"),
    ("Wave-Composer Config:", ":SOUR:COMP:SHAP :SOUR:COMP:POINT :SOUR:COMP:DAC:LOW :SOUR:COMP:DAC:HIGH "
     ":SOUR:COMP:SIN:CYCL :SOUR:COMP:SIN:PHAS :SOUR:COMP:SQU:CYCL :SOUR:COMP:SQU:DCYC :SOUR:COMP:TRI:CYCL "
     ":SOUR:COMP:TRI:DCYC :SOUR:COMP:SINC:CYCL :SOUR:COMP:SINC:ZCROS :SOUR:COMP:GAUS:CYCL :SOUR:COMP:GAUS:EXP "
     ":SOUR:COMP:EXP:CYCL :SOUR:COMP:EXP:EXP"),
    ("Digital-Pulse Config:", ":PULS:CONF :PULS:DEL :PULS:DEL:PERC :PULS:DOUB:DEL :PULS:DOUB:DEL:PERC "
     ":PULS:LEV:CONT :PULS:LEV:HIGH :PULS:LEV:LOW :PULS:LEV:AMPL :PULS:LEV:OFFS :PULS:MOD :PULS:POL :PULS:PER "
     ":PULS:TRAN:LEAD :PULS:TRAN:LEAD:PERC :PULS:TRAN:TRA :PULS:TRAN:TRA:PERC :PULS:TRAN:STAT :PULS:WIDT "
     ":PULS:WIDT:PERC"),
    ("Pattern Generator Config:", ":PATT:MODE :PATT:PRED:TYPE :PATT:PRED:BAUD :PATT:PRED:LEV :PATT:PRED:LEV:HIGH "
     ":PATT:PRED:LEV:LOW :PATT:PRED:LOOP :PATT:PRED:PRE :PATT:PRED:LENG :PATT:COMP:TRAN:TYPE "
     ":PATT:COMP:LIN:STAR :PATT:COMP:RES :PATT:COMP:RES:TYPE"),
    ("Modulations Config:", ":SOUR:MOD:TYPE :SOUR:MOD:CARR:FREQ :SOUR:MOD:CARR:FUNC :SOUR:AM:FUNC:SHAP "
     ":SOUR:AM:INT:FREQ :SOUR:AM:DEPT :SOUR:FM:DEV :SOUR:FM:FUNC:SHAP :SOUR:FM:FREQ :SOUR:FM:MARK:FREQ "
     ":SOUR:SWE:FREQ:STAR :SOUR:SWE:FREQ:STOP :SOUR:SWE:TIME :SOUR:SWE:DIR :SOUR:SWE:SPAC :SOUR:SWE:MARK:FREQ "
     ":SOUR:CHIR:WIDT :SOUR:CHIR:REP :SOUR:CHIR:FREQ:STAR :SOUR:CHIR:FREQ:STOP :SOUR:CHIR:FREQ:DIR "
     ":SOUR:CHIR:FREQ:SPAC :SOUR:CHIR:AMPL:DIR :SOUR:CHIR:AMPL:SPAC :SOUR:CHIR:AMPL:DEPT :SOUR:CHIR:MARK:FREQ "
     ":SOUR:FSK:FREQ:SHIF :SOUR:FSK:BAUD :SOUR:FSK:MARK :SOUR:ASK:AMPL:STAR :SOUR:ASK:AMPL:SHIF :SOUR:ASK:BAUD "
     ":SOUR:ASK:MARK :SOUR:FHOP:DWEL:MODE :SOUR:FHOP:DWEL:TIME :SOUR:FHOP:MARK :SOUR:AHOP:DWEL:MODE "
     ":SOUR:AHOP:DWEL:TIME :SOUR:AHOP:MARK :SOUR:PSK:TYPE :SOUR:PSK:PHAS:STAR :SOUR:PSK:PHAS:SHIF :SOUR:PSK:MARK "
     ":SOUR:PSK:BAUD :SOUR:PSK:CARR:STAT :SOUR:QAM:TYPE :SOUR:QAM:CARR:STAT :SOUR:QAM:BAUD :SOUR:QAM:MARK"),
    ("Active Segment:", ":TRAC:SEL"),
    ("Function Mode:", ":SOUR:FUNC:MODE"),
    ("HOP Config:", ":TRAC:SEL:SOUR :TRAC:SEL:TIM"),
    ("Sync Config:", ":OUTP:SYNC:FUNC:CONT :OUTP:SYNC:FUNC:TRIG :OUTP:SYNC:POS:POIN :OUTP:SYNC:SOUR :OUTP:SYNC:STAT"),
    ("Output Config:", ":OUTP:COUP :SOUR:VOLT:LEV:AMPL:DC :SOUR:VOLT:LEV:AMPL:HV :SOUR:VOLT:LEV:AMPL:LHV "
     ":SOUR:VOLT:LEV:AMPL:LDC :SOUR:VOLT:LEV:OFFS :INST:SKEW"),
]
COMMON_SECTION = ("Common Parameters:", ":SYST:POW :INST:COUP:OFFS :INST:COUP:SKEW :INST:COUP:STAT "
                  ":XINS:MODE :XINS:OFFS :XINS:STAT :XINS:SKEW :TRAC:MODE :FORM:DATA :FORM:ARB:RES")
SEQ_PARAMS = ":SOUR:SEQ:SEL :SOUR:SEQ:ADV :SOUR:SEQ:JUMP:EVEN :SOUR:SEQ:SEL:SOUR :SOUR:SEQ:SEL:TIM " \
             ":SOUR:SEQ:ONC:COUN :SOUR:SEQ:SYNC:LOCK"
ASEQ_PARAMS = ":SOUR:ASEQ:ADV :SOUR:ASEQ:ONC:COUN :SOUR:ASEQ:SYNC:LOCK"
SETTING = re.compile(r"^(:[A-Z0-9:]+) (\S.*)$")
STEP = re.compile(r"^(:SOUR:A?SEQ:DEF) (\d+), (\d+), (\d+), (\d+)$")


def _expect(cond, why, lines=None, at=None):
    if not cond:
        where = "" if at is None else " at line %d: %r" % (at + 1, lines[at] if at < len(lines) else "<end>")
        raise AssertionError(why + where)


class _Reader:
    def __init__(self, text):
        _expect(text.endswith("\n"), "the file does not end with a line end")
        self.lines = text.split("\n")[:-1]
        self.at = 0

    def line(self, expected, why):
        _expect(self.at < len(self.lines) and self.lines[self.at] == expected, why + " (%r)" % expected,
                self.lines, self.at)
        self.at += 1

    def peek(self):
        return self.lines[self.at] if self.at < len(self.lines) else None

    def settings(self, headers, title):
        """The "HEADER value" lines of a section: {header: value}."""
        allowed = headers.split()
        found = {}
        while self.peek() is not None and self.peek() != "" and not self.peek().startswith("#"):
            m = SETTING.match(self.peek())
            _expect(m is not None, "not a setting line in '%s'" % title, self.lines, self.at)
            _expect(m.group(1) in allowed, "header not of section '%s'" % title, self.lines, self.at)
            _expect(m.group(1) not in found, "header twice in '%s'" % title, self.lines, self.at)
            _expect(allowed.index(m.group(1)) > max([allowed.index(h) for h in found] or [-1]),
                    "header out of order in '%s'" % title, self.lines, self.at)
            found[m.group(1)] = m.group(2)
            self.at += 1
        return found

    def section(self, title, headers):
        self.line("", "blank line before '%s'" % title)
        self.line("# " + title, "section title")
        return self.settings(headers, title)


def read_setup_script(text):
    """Checks a setup script; returns ({channel: {header: value}}, {common header: value},
    the channel of the trailer)."""
    r = _Reader(text)
    r.line("", "the file begins with an empty line")
    r.line(RULE64, "first rule")
    r.line("# Setup Config Script", "script title")
    r.line("# (each line is either comment line or SCPI command).", "second header line")
    r.line("#", "third header line")
    r.line("# Config parameters read from: KAVOR RV5730D ver: 2.25", "identification")
    _expect(re.match(r"^# Storing date: \d{4}/\d\d/\d\d \d\d:\d\d:\d\d$", r.peek() or ""), "storing date", r.lines,
            r.at)
    r.at += 1
    r.line(RULE64, "second rule")
    r.line("", "empty line after the header")
    channels = {}
    for c in range(1, 5):
        for _ in range(2):
            r.line("", "blank lines before channel %d" % c)
        r.line("########### Configure Channel %d ###########" % c, "channel banner")
        r.line("", "blank line after the banner")
        r.line(":INST:SEL %d" % c, "channel selection")
        values = {}
        for title, headers in CHANNEL_SECTIONS:
            values.update(r.section(title, headers))
        channels[c] = values
    common = r.section(*COMMON_SECTION)
    # The digital-pod section of an instrument with the digital board.
    while r.peek() == "" and r.at + 1 < len(r.lines) and r.lines[r.at + 1].startswith("# Digital-Pod"):
        r.at += 2
        while r.peek() is not None and r.peek() != "":
            _expect(r.peek().startswith("# Output bit ") or SETTING.match(r.peek()), "pod section line", r.lines,
                    r.at)
            r.at += 1
    for _ in range(2):
        r.line("", "blank lines before the trailer")
    m = re.match(r"^########### Select Channel (\d) ###########$", r.peek() or "")
    _expect(m is not None, "trailer banner", r.lines, r.at)
    active = int(m.group(1))
    r.at += 1
    r.line("", "blank line in the trailer")
    r.line(":INST:SEL %d" % active, "trailer selection")
    r.line("", "last empty line")
    _expect(r.at == len(r.lines), "text after the trailer", r.lines, r.at)
    return channels, common, active


KEEP_NUMBERS = "# The steps below keep their numbers."


def _steps(r, header):
    """The step lines of one table: 0-based step indices in ascending order (0, 1, 2 ...
    for steps numbered from 1 without a gap); behind KEEP_NUMBERS (a table that numbers a
    step 0, as a download does) the step numbers themselves, from 0."""
    steps = []
    previous = -1
    if r.peek() == KEEP_NUMBERS:
        r.at += 1
        m = STEP.match(r.peek() or "")
        _expect(m is not None and m.group(1) == header and m.group(2) == "0", "a table behind the numbers comment "
                "begins at step 0", r.lines, r.at)
    while True:
        m = STEP.match(r.peek() or "")
        if not m or m.group(1) != header:
            return steps
        _expect(int(m.group(2)) > previous, "step indices not ascending", r.lines, r.at)
        previous = int(m.group(2))
        steps.append(tuple(int(g) for g in m.group(3, 4, 5)))
        r.at += 1


def read_seq_file(text, part):
    """Checks the sequence file of a part (0 or 1); returns ({sequence: [(segment, repeats,
    jump)]} of the non-empty ones, the parameters, the advanced steps, the advanced
    parameters)."""
    r = _Reader(text)
    first = 1 if part == 0 else 3
    r.line(RULE51, "first rule")
    r.line("# Sequencer Tables of part %d" % (part + 1), "part title")
    _expect(re.match(r"^# Storing date: \d{4}/\d\d/\d\d \d\d:\d\d:\d\d\.$", r.peek() or ""), "storing date",
            r.lines, r.at)
    r.at += 1
    r.line("# Each line consists of SCPI command.", "third header line")
    r.line(RULE51, "second rule")
    r.line("", "empty line after the header")
    r.line("# Select channel %d" % first, "channel comment")
    r.line(":INST:SEL %d" % first, "channel selection")
    r.line("", "empty line after the selection")
    sequences = {}
    for n in range(1, 1001):
        m = re.match(r"^# Sequence no\. (\d+) \(length: (\d+)\)\.$", r.peek() or "")
        _expect(m is not None and int(m.group(1)) == n, "block of sequence %d" % n, r.lines, r.at)
        length = int(m.group(2))
        r.at += 1
        r.line("", "empty line after the block comment")
        r.line(":SOUR:SEQ:SEL %d" % n, "sequence selection")
        if n == 1:
            r.line(":SOUR:SEQ:DEL:ALL ", "delete-all line in block 1")
            r.line("", "empty line after the delete line")
        steps = _steps(r, ":SOUR:SEQ:DEF")
        _expect(len(steps) == length, "sequence %d has %d steps, not %d" % (n, len(steps), length), r.lines, r.at)
        if steps:
            sequences[n] = steps
    params = r.section("Active sequencer and it's parameters", SEQ_PARAMS)
    r.line("", "blank line before the advanced banner")
    r.line(RULE44, "advanced banner rule")
    r.line("# Advanced Sequence Info:", "advanced banner")
    r.line(RULE44, "advanced banner rule")
    r.line("# Delete the advanced-sequence table:", "advanced delete comment")
    r.line(":SOUR:ASEQ:DEL ", "advanced delete line")
    r.line("", "empty line after the advanced delete line")
    advanced = _steps(r, ":SOUR:ASEQ:DEF")
    aparams = r.section("Set advanced sequencer parameters", ASEQ_PARAMS)
    r.line("", "last empty line")
    _expect(r.at == len(r.lines), "text after the advanced parameters", r.lines, r.at)
    return sequences, params, advanced, aparams
