#!/usr/bin/env python3
"""Checks that the golden transcripts show texts written down elsewhere, in their colours.

    tools/quoted_texts.py NOTES [--headings REGEX] [--all]

NOTES is a text file that quotes the caller's texts in double quotes with their colour codes, a
backtick and a code character, and where a text holds double quotes itself, gives its length in
characters in brackets after it: "`2"`3Hello.`2"" (12). Every quoted text under a heading that
matches REGEX (a line starting with '#') must occur in the transcripts (tests/golden/session/
caller.bytes and the screens of tests/golden/screens/) with its characters and, from its first
colour code on, every visible character in the colour the codes give it; or, as it stands, in
the daily news or player.dat that the session leaves. The transcripts are code page 437; the
notes may write its characters in UTF-8 ("∩" for byte 239).

Prints the texts that occur nowhere under their headings (with --all, the found ones too) and
exits with 1 if there are any.
"""
import argparse
import glob
import os
import re
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")

# The colour codes' characters and the PC colours they select.
CODES = {c: i + 1 for i, c in enumerate("123456789")} | {"0": 10, "!": 11, "@": 12, "#": 13,
                                                          "$": 14, "%": 15}
# ANSI colour numbers 30-37 as PC colours.
ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]
# A terminal's own colours, where the program starts: light grey, not bold.
START = (7, False)


def transcripts():
    """(name, what it shows, colours) of every transcript. A screen's bytes go on from the
    colour its file names on its line "colour"."""
    session = os.path.join(ROOT, "tests/golden/session/caller.bytes")
    text, colours = shown(open(session, "rb").read(), START)
    yield os.path.relpath(session, ROOT), text, colours
    for path in sorted(glob.glob(os.path.join(ROOT, "tests/golden/screens/*.screen"))):
        header, data = open(path, "rb").read().split(b"screen:\n", 1)
        colour = int(re.search(rb"^colour (\d+)$", header, re.M).group(1))
        text, colours = shown(data, (colour % 8, colour >= 8))
        yield os.path.relpath(path, ROOT), text, colours


def shown(data, state):
    """The characters the bytes show, one line of the screen after another, and each one's
    foreground colour, from the state (base colour, bold) in force before them. A clear-screen
    and a line end are a line break."""
    text, colours = [], []
    base, bold = state
    i = 0
    while i < len(data):
        byte = data[i]
        if byte == 0x1B and data[i + 1:i + 2] == b"[":
            end = i + 2
            while end < len(data) and not (0x40 <= data[end] <= 0x7E):
                end += 1
            if data[end:end + 1] == b"m":
                for p in (data[i + 2:end].decode() or "0").split(";"):
                    p = int(p or 0)
                    if p == 0:
                        base, bold = 7, False
                    elif p == 1:
                        bold = True
                    elif p == 22:
                        bold = False
                    elif 30 <= p <= 37:
                        base = ANSI_TO_PC[p - 30]
            elif data[end:end + 1] == b"J":
                text.append("\n")
                colours.append(None)
            i = end + 1
            continue
        if byte != 0x0D:
            text.append(bytes([byte]).decode("cp437") if byte != 0x0A else "\n")
            colours.append(base + (8 if bold else 0))
        i += 1
    return "".join(text), colours


def quoted_texts(notes):
    """(heading, text) for every quoted text of the notes, in their order."""
    heading = ""
    for line in notes.splitlines():
        if line.startswith("#"):
            heading = line.lstrip("#").strip()
            continue
        at = 0
        while (start := line.find('"', at)) != -1:
            end = -1
            # A text with quotes inside is followed by its length.
            for m in re.finditer(r'" \((\d+)\)', line[start + 1:]):
                if m.start() == int(m.group(1)):
                    end = start + 1 + m.start()
                    break
            if end == -1:
                end = line.find('"', start + 1)
            if end == -1:
                break
            yield heading, line[start + 1:end]
            at = end + 1


def coloured(text):
    """The characters a door writer shows of the text, and each one's colour (None before the
    first code)."""
    chars, colours, colour = [], [], None
    i = 0
    while i < len(text):
        if text[i] == "`":
            if i + 1 < len(text) and text[i + 1] in CODES:
                colour = CODES[text[i + 1]]
            i += 2
            continue
        chars.append(text[i])
        colours.append(colour)
        i += 1
    return "".join(chars), colours


def written(text):
    """The file of the session's end that holds the text as it stands, colour codes and all."""
    for name in ("lognow.txt", "player.dat"):
        path = os.path.join(ROOT, "tests/golden/session", name)
        if text.encode("cp437", "replace") in open(path, "rb").read():
            return os.path.relpath(path, ROOT)
    return None


def occurs(plain, want, screen_text, screen_colours):
    at = screen_text.find(plain)
    while at != -1:
        if all(w is None or c == " " or screen_colours[at + k] == w
               for k, (c, w) in enumerate(zip(plain, want))):
            return True
        at = screen_text.find(plain, at + 1)
    return False


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("notes")
    parser.add_argument("--headings", default="")
    parser.add_argument("--all", action="store_true")
    args = parser.parse_args()
    screens = list(transcripts())
    notes = open(args.notes, encoding="utf-8").read()
    missing = 0
    checked = 0
    for heading, text in quoted_texts(notes):
        if not re.search(args.headings, heading):
            continue
        plain, want = coloured(text)
        if not plain.strip():
            continue
        checked += 1
        where = next((name for name, s, c in screens if occurs(plain, want, s, c)), None)
        where = where or written(text)
        if where is None:
            missing += 1
            print(f"MISSING  [{heading}] \"{text}\"")
        elif args.all:
            print(f"found    [{heading}] \"{text}\" in {where}")
    print(f"{checked} texts checked, {missing} not shown", file=sys.stderr)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
