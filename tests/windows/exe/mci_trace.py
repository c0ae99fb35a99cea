#!/usr/bin/env python3
"""Says what MCI reported for the last device the program played, from Wine's trace of MCI (+mci):
whether its play command succeeded and how far its position moved. For telling a silent recording of
a device that MCI says played (the sound lost below MCI) from one whose command failed.

Usage: mci_trace.py LOG   prints "play answered 0; position asked 3 times, reached 1667 ms" (or what it
found)
"""
import re
import sys

COMMAND = re.compile(r'mciSendStringW \(L"([^"]*)"')
RESULT = re.compile(r'mciSendStringW => 2/ (\d+) \(L"([^"]*)"\)')


def main():
    pending = None
    answers = []   # (command, code, reply)
    with open(sys.argv[1], encoding="utf-8", errors="replace") as log:
        for line in log:
            if m := COMMAND.search(line):
                pending = m.group(1)
            elif (m := RESULT.search(line)) and pending is not None:
                answers.append((pending, int(m.group(1)), m.group(2)))
                pending = None
    plays = [a for a in answers if re.match(r"play \S+ from 0$", a[0])]
    if not plays:
        print("no play command reached MCI")
        return
    command, code, _ = plays[-1]
    alias = command.split()[1]
    positions = [int(reply) for cmd, c, reply in answers
                 if cmd == f"status {alias} position" and c == 0 and reply.isdigit()]
    print(f"play answered {code}; position asked {len(positions)} times, reached {max(positions, default=0)} ms")


if __name__ == "__main__":
    main()
