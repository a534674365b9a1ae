#!/usr/bin/env python3
"""Makes assets/Complete.wav: the sound played when a file of a run is
finished. A soft two-note chime (G5 then C6, a rising fourth), each note a
bell-like tone with a quick attack and an exponential fade; 0.8 s of 16-bit
mono at 22050 Hz. Python standard library only; the output is the same on
every run."""

import math
import os
import struct
import wave

RATE = 22050
LENGTH = 0.8  # seconds
PEAK = 0.45  # of full scale, leaving room for the two notes to overlap

# (start in seconds, fundamental in Hz)
NOTES = [(0.0, 783.99), (0.16, 1046.50)]
# Partials of a small bell: (multiple of the fundamental, relative level)
PARTIALS = [(1.0, 1.0), (2.0, 0.35), (3.0, 0.12), (4.2, 0.05)]
ATTACK = 0.006  # seconds
DECAY = 5.5  # per second


def note_sample(t, freq):
    if t < 0:
        return 0.0
    envelope = min(1.0, t / ATTACK) * math.exp(-DECAY * t)
    tone = sum(level * math.sin(2 * math.pi * freq * mult * t) for mult, level in PARTIALS)
    return envelope * tone


def main():
    count = int(RATE * LENGTH)
    total_level = sum(level for _, level in PARTIALS)
    fade = int(RATE * 0.05)  # the last 50 ms fade to silence, so the end never clicks
    frames = bytearray()
    for n in range(count):
        t = n / RATE
        value = sum(note_sample(t - start, freq) for start, freq in NOTES) / total_level
        if n >= count - fade:
            value *= (count - 1 - n) / fade
        frames += struct.pack("<h", int(round(max(-1.0, min(1.0, value * PEAK)) * 32767)))

    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = os.path.join(root, "assets", "Complete.wav")
    with wave.open(out, "wb") as f:
        f.setnchannels(1)
        f.setsampwidth(2)
        f.setframerate(RATE)
        f.writeframes(bytes(frames))
    print(out, os.path.getsize(out), "bytes")


if __name__ == "__main__":
    main()
