"""The README's examples, run as a reader would run them.

A command block that follows a line `<!-- example: NAME -->` runs against an instrument
started for NAME on a fresh root; `<!-- example: NAME before start -->` runs on that root
before the start; `<!-- example: none -->` runs without an instrument. The blocks of one
NAME run in README order, each command of a shell block on its own (lines joined at a
trailing backslash, a here-document with its command), a Python block as one script.
A `# prints: TEXT` comment is what the command (in Python: the print) writes, its lines
separated by " | "; every command must exit 0.

What a reader's machine has and a test's does not is moved: the instrument's ports to
free ones (also where a command relies on the default port), `build/release/` to the
build under test, `DIR` to the instrument's root, `tools/` to the repository's; each
instrument's commands run in a folder of their own."""
import os
import re
import subprocess
import sys
import tempfile
import unittest

import arbproc

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.normpath(os.path.join(HERE, "..", ".."))
README = os.path.join(REPO, "README.md")

MARKER = re.compile(r"^\s*<!-- example: (?P<name>[a-z-]+)(?P<before> before start)? -->\s*$")
FENCE = re.compile(r"^(?P<indent>\s*)```(?P<lang>[a-z]*)\s*$")
PRINTS = re.compile(r"#\s*prints:\s*(?P<text>.*?)\s*$")
HEREDOC = re.compile(r"<<-?\s*'?(?P<word>[A-Za-z_]+)'?")
# Programs a reader finds in build/release; the tests find them in the build under test.
PROGRAMS = {
    "scpi-send": ("services", "scpilib", "scpi-send"),
    "orlenta-link": ("pc", "control", "programs", "orlenta-link"),
    "orlenta-render": ("pc", "control", "programs", "orlenta-render"),
    "orlenta-headless": ("pc", "control", "programs", "orlenta-headless"),
}
# Programs whose port is 5025 unless the command line says otherwise.
DEFAULT_PORT = ("scpi-send", "orlenta-link", "orlenta-headless")


class Block:
    def __init__(self, name, before, lang, lines, line_number):
        self.name, self.before, self.lang, self.lines, self.line_number = name, before, lang, lines, line_number

    def __repr__(self):
        return "README line %d (%s)" % (self.line_number, self.name)


def read_blocks(path=README):
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    blocks = []
    i = 0
    while i < len(lines):
        marker = MARKER.match(lines[i])
        i += 1
        if not marker:
            continue
        while i < len(lines) and not lines[i].strip():
            i += 1
        fence = FENCE.match(lines[i]) if i < len(lines) else None
        if not fence or fence.group("lang") not in ("sh", "python"):
            raise AssertionError("README line %d: an example marker without a sh or python block" % i)
        indent = fence.group("indent")
        start = i + 1
        i = start
        while not lines[i].strip().startswith("```"):
            i += 1
        body = [l[len(indent):] if l.startswith(indent) else l for l in lines[start:i]]
        blocks.append(Block(marker.group("name"), bool(marker.group("before")), fence.group("lang"), body, start))
        i += 1
    return blocks


def shell_commands(lines):
    """The commands of a shell block: (text, expected output lines or None)."""
    commands = []
    i = 0
    while i < len(lines):
        line = lines[i]
        i += 1
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        expected = None
        parts = [line]
        while parts[-1].endswith("\\") and i < len(lines):
            parts[-1] = parts[-1][:-1].rstrip()
            parts.append(lines[i].strip())
            i += 1
        text = " ".join(parts)
        heredoc = HEREDOC.search(text)
        if heredoc:
            body = []
            while i < len(lines) and lines[i] != heredoc.group("word"):
                body.append(lines[i])
                i += 1
            i += 1
            text = "\n".join([text, *body, heredoc.group("word")])
        else:
            prints = PRINTS.search(text)
            if prints:
                expected = prints.group("text").split(" | ")
        commands.append((text, expected))
    return commands


def python_expectations(lines):
    """What the prints of a Python block write, in order."""
    expected = []
    for line in lines:
        prints = PRINTS.search(line)
        if prints:
            expected += prints.group("text").split(" | ")
    return expected


class Moves:
    """What of a reader's machine is moved for the test."""

    def __init__(self, root=None, arb=None):
        self.root, self.arb = root, arb

    def ports(self, text):
        if self.arb is None:
            return text
        for reader, ours in ((5025, self.arb.scpi_port), (5024, self.arb.telnet_port), (7502, self.arb.udp_port)):
            text = re.sub(r"\b%d\b" % reader, str(ours), text)
        return text

    def shell(self, text):
        build = os.path.normpath(os.path.join(os.path.dirname(arbproc.ARBMAIN), "..", ".."))
        text = text.replace("build/release/", build + "/")
        text = re.sub(r"(?<![\w/.-])tools/", os.path.join(REPO, "tools") + "/", text)
        if self.root is not None:
            text = re.sub(r"\bDIR\b", self.root, text)
        for name, parts in PROGRAMS.items():
            if re.match(r"\s*%s\b" % re.escape(name), text):
                head = arbproc.build_path(*parts)
                if name in DEFAULT_PORT and self.arb is not None and "--port" not in text:
                    head += " --port 5025"
                text = re.sub(r"^\s*%s\b" % re.escape(name), head, text, count=1)
        return self.ports(text)


class ReadmeExamplesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.blocks = read_blocks()

    def run_command(self, text, expected, where, folder):
        out = subprocess.run(["bash", "-o", "pipefail", "-c", text], cwd=folder, capture_output=True, text=True,
                             timeout=180, stdin=subprocess.DEVNULL)
        self.assertEqual(out.returncode, 0, "%s: %s\n%s%s" % (where, text, out.stdout, out.stderr))
        if expected is not None:
            self.assertEqual(out.stdout.splitlines(), expected, "%s: %s\n%s" % (where, text, out.stderr))

    def run_block(self, block, moves, folder):
        if block.lang == "python":
            script = moves.ports("\n".join(block.lines))
            out = subprocess.run([sys.executable, "-c", script], cwd=folder, capture_output=True, text=True,
                                 timeout=120)
            self.assertEqual(out.returncode, 0, "%r\n%s%s" % (block, out.stdout, out.stderr))
            expected = python_expectations(block.lines)
            self.assertEqual(out.stdout.splitlines()[:len(expected)], [moves.ports(e) for e in expected], repr(block))
            return
        for text, expected in shell_commands(block.lines):
            self.run_command(moves.shell(text), expected and [moves.ports(e) for e in expected], repr(block), folder)

    def test_the_blocks_are_found(self):
        names = {b.name for b in self.blocks}
        self.assertTrue({"fresh", "reference", "none"} <= names, names)
        self.assertGreaterEqual(sum(len(b.lines) for b in self.blocks if b.name == "reference"), 20)

    def test_every_program_the_readme_names_is_where_it_says(self):
        build = os.path.normpath(os.path.join(os.path.dirname(arbproc.ARBMAIN), "..", ".."))
        with open(README, encoding="utf-8") as f:
            text = f.read()
        paths = set(re.findall(r"build/release/([\w/.-]+)", text))
        paths |= {p for p in re.findall(r"`((?:[a-z]+/)+[\w-]+_bench)`", text)}
        # The root's state folder is no program.
        paths = {p for p in paths if not p.startswith("state")}
        self.assertGreater(len(paths), 20, paths)
        for path in sorted(paths):
            with self.subTest(path=path):
                self.assertTrue(os.access(os.path.join(build, path), os.X_OK), path)

    def test_examples_without_an_instrument(self):
        with tempfile.TemporaryDirectory(prefix="readme_") as folder:
            for block in self.blocks:
                if block.name == "none":
                    with self.subTest(block=repr(block)):
                        self.run_block(block, Moves(), folder)

    def test_examples_on_their_instruments(self):
        names = []
        for block in self.blocks:
            if block.name != "none" and block.name not in names:
                names.append(block.name)
        for name in names:
            with self.subTest(instrument=name):
                self.run_instrument([b for b in self.blocks if b.name == name])

    def run_instrument(self, blocks):
        root = tempfile.TemporaryDirectory(prefix="arbroot_")
        self.addCleanup(root.cleanup)
        with tempfile.TemporaryDirectory(prefix="readme_") as folder:
            for block in blocks:
                if block.before:
                    self.run_block(block, Moves(root.name), folder)
            with arbproc.ArbMain(root=root) as arb:
                arb.wait_started()
                arb.drain()
                for block in blocks:
                    if not block.before:
                        self.run_block(block, Moves(root.name, arb), folder)


if __name__ == "__main__":
    arbproc.main()
