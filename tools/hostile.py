#!/usr/bin/env python3
"""Hostile-input campaign against tessaly-batch; started by tools/hostile.sh,
whose header says how to use it.

Families of seeded cases, run (at most two conversions at once) until the
time budget is spent:
  template     mutated watermark templates (fields removed or replaced by huge,
               negative, non-finite or wrongly typed values; huge arrays;
               extreme positions, keyframe times, angles and sizes), template
               paths that are not regular files or are too large, watermark
               pictures that cannot be read; through render or convert
  media        byte flips, zeroed or repeated blocks, truncations and broken
               MPEG-PS timestamps in MP4, MPEG-PS, MKV, AVI and WebM inputs
  live-cut     an input truncated while a conversion reads it
  concurrent   two convert runs started at once into one folder, with files and
               links already holding the names they will choose
  disk-full    conversions and renders into a nearly full 2 MB tmpfs
  signals      SIGINT, SIGTERM or SIGHUP in the middle of a conversion
  names        odd file, folder and template names; one input given twice
  non-regular  devices, FIFOs, sockets, folders, links and empty files as inputs
               and as destinations
  matrix       every format x video encoder x audio encoder of
               `tessaly-batch --help`, every third case with absurd sizes or rates

A case ends as any of:
  crash      ended by a signal, or a sanitizer report on its error stream
  hang       not ended within the case's time (timeout -k)
  lie        reported converted (or exit 0) while an output is missing, empty,
             unreadable by ffprobe, or clearly shorter (> 1 s and > 10 %) or far
             longer than the input's probed duration; a failed or refused task
             that left an empty or unreadable file; a refusal that does not name
             the field, layer or file; an unreadable picture drawn as a
             placeholder; an input given twice counted as failed; a non-video
             input counted as converted; an exit status the command never gives
  overwrite  two runs reported one file, an output holds the other run's video,
             or a file that existed before the run (or a link's target) changed
Correct refusals (exit 2 naming the field, a failed task that keeps a playable
part, a stop that keeps a playable partial) are no fault.
"""

from __future__ import annotations

import argparse
import hashlib
import json
import os
import random
import re
import shlex
import shutil
import signal
import socket
import stat
import struct
import subprocess
import sys
import tempfile
import threading
import time
import traceback
import zlib
from dataclasses import dataclass, field

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
KILL_AFTER = 20  # seconds from timeout's SIGTERM (or a forwarded signal) to SIGKILL
KINDS = ("crash", "hang", "lie", "overwrite")

# ---------------------------------------------------------------------------
# Text helpers


def quote(text: str) -> str:
    """Shell quoting that survives newlines and names that are not UTF-8."""
    if text and re.fullmatch(r"[\w@%+=:,./-]+", text, re.ASCII):
        return text
    if all(ch.isprintable() and not 0xDC80 <= ord(ch) <= 0xDCFF for ch in text):
        return shlex.quote(text)
    escaped = []
    for byte in os.fsencode(text):
        if byte in (0x27, 0x5C):
            escaped.append("\\" + chr(byte))
        elif 32 <= byte < 127:
            escaped.append(chr(byte))
        else:
            escaped.append(f"\\x{byte:02x}")
    return "$'" + "".join(escaped) + "'"


def command_line(cwd: str, argv: list[str]) -> str:
    return f"(cd {quote(cwd)} && {' '.join(quote(a) for a in argv)})"


def last_line(text: str) -> str:
    lines = [line for line in text.splitlines() if line.strip()]
    return lines[-1][:200] if lines else "(nothing on the error stream)"


def read_text(path: str) -> str:
    with open(path, "rb") as f:
        return f.read().decode("utf-8", "surrogateescape")


# ---------------------------------------------------------------------------
# Running tessaly-batch


@dataclass
class Run:
    argv: list
    cwd: str
    status: int | None = None  # exit status, when it exited
    signal: int | None = None  # the signal that ended it
    timed_out: bool = False
    limit: int = 0
    seconds: float = 0.0
    out: str = ""
    err: str = ""


class Batch:
    """One tessaly-batch process under `timeout -k`, which also forwards the
    signals sent to it."""

    def __init__(self, campaign, case, args, cwd=None, limit=None):
        self.campaign = campaign
        self.limit = limit or campaign.case_timeout
        self.cwd = cwd or case.dir
        self.argv = ["timeout", "-k", str(KILL_AFTER), str(self.limit), campaign.batch] + args
        n = len(case.commands)
        case.commands.append(command_line(self.cwd, self.argv))
        self.out_path = case.log(f"run{n}.out")
        self.err_path = case.log(f"run{n}.err")
        self.start = time.monotonic()
        self.signalled = None  # when a signal was last sent
        with open(self.out_path, "wb") as out, open(self.err_path, "wb") as err:
            self.proc = subprocess.Popen(
                self.argv, cwd=self.cwd, env=campaign.env, stdin=subprocess.DEVNULL,
                stdout=out, stderr=err, start_new_session=True,
                preexec_fn=campaign.preexec)
        campaign.track(self.proc)

    def progress(self) -> int:
        """The last total percentage on the error stream; -1 before any."""
        found = re.findall(r"total (\d+) %", read_text(self.err_path))
        return int(found[-1]) if found else -1

    def wait_for_progress(self, percent: int) -> bool:
        """True once the run has shown `percent`; False when it ended first."""
        while self.proc.poll() is None:
            if self.progress() >= percent:
                return True
            time.sleep(0.05)
        return False

    def ended(self) -> bool:
        """True once the run has printed its closing count."""
        return counts(read_text(self.err_path)) is not None

    def send(self, sig: int):
        if self.proc.poll() is None:
            self.proc.send_signal(sig)
            self.signalled = time.monotonic()

    def wait(self) -> Run:
        self.proc.wait()
        self.campaign.untrack(self.proc)
        now = time.monotonic()
        run = Run(self.argv, self.cwd, limit=self.limit)
        run.seconds = now - self.start
        code = self.proc.returncode
        # When its -k fires, timeout kills its whole group, itself too.
        killed = code == -signal.SIGKILL and (
            run.seconds >= self.limit - 1 or
            (self.signalled is not None and now - self.signalled >= KILL_AFTER - 1))
        if code in (124, 137) or killed:
            run.timed_out = True
        elif code < 0:
            run.signal = -code  # timeout re-raises the signal that ended its command
        else:
            run.status = code
        run.out = read_text(self.out_path)
        run.err = read_text(self.err_path)
        return run


# The report's own line first; the banner of a deadly signal only when
# nothing better follows it.
SANITIZER = [re.compile(r"ERROR: \w*Sanitizer.*|.*runtime error:.*|.*LeakSanitizer.*"
                        r"|.*hard rss limit exhausted.*"),
             re.compile(r".*Sanitizer:DEADLYSIGNAL.*")]
FRAME = re.compile(r"#\d+ 0x[0-9a-f]+ +(?:in (.+?) \S+|\((\S+?)\+0x[0-9a-f]+\))$", re.M)
ALLOCATOR = ("operator new", "operator delete", "malloc", "calloc", "realloc", "free",
             "__interceptor")
OWN_FRAME = re.compile(r"#\d+ 0x[0-9a-f]+ in (.+?) (\S+\.(?:cpp|h):\d+)")
SOURCE_PATH = re.compile(r"(?<!\S)\S*?/(?=(?:app|cli|conversion|effects|layers|maintenance|media)/)")


def sanitizer_report(err: str) -> str | None:
    """The sanitizer's line, the innermost named frame and the first frame in
    the program's own code."""
    for pattern in SANITIZER:
        m = pattern.search(err)
        if m:
            break
    else:
        return None
    line = re.sub(r"^==\d+==", "", m.group(0).strip())
    rest = err[m.end():]
    own = next((f for f in OWN_FRAME.finditer(rest)
                if not f.group(2).startswith(("/usr/", "../sysdeps", "../../../../src"))), None)
    # The innermost frame outside the allocator: by name, else by library.
    inner = [f for f in FRAME.finditer(rest, 0, own.start() if own else len(rest))
             if not (f.group(1) or "").startswith(ALLOCATOR)]
    named = next((f.group(1).split("(")[0] for f in inner if f.group(1)), None)
    library = next((os.path.basename(f.group(2)) for f in inner if f.group(2)), None)
    where = [f"at {named or library}"] if named or library else []
    if own:
        where.append(f"in {own.group(1).split('(')[0]} {own.group(2)}")
    if where:
        line += f" [{', '.join(where)}]"
    return SOURCE_PATH.sub("", line)[:300]


def judge_end(case, run: Run, who: str = "the run", sent: int | None = None) -> bool:
    """Records a crash or a hang; True when there was one."""
    report = sanitizer_report(run.err)
    if report:
        case.fault("crash", f"{who}: {report}")
    elif run.signal is not None:
        name = signal.Signals(run.signal).name
        why = " instead of stopping cleanly" if run.signal == sent else ""
        case.fault("crash", f"{who} was ended by {name}{why}")
    elif run.timed_out and sent is not None:
        case.fault("hang", f"{who} did not stop within {KILL_AFTER} s of the signal")
    elif run.timed_out:
        case.fault("hang", f"{who} did not end within {run.limit} s")
    else:
        return False
    return True


def counts(err: str) -> tuple[int, int] | None:
    found = re.findall(r"(\d+) converted, (\d+) failed", err)
    return (int(found[-1][0]), int(found[-1][1])) if found else None


# ---------------------------------------------------------------------------
# Files: snapshots, ffprobe, output checks


@dataclass(frozen=True)
class Entry:
    kind: str  # file, link or other
    size: int
    digest: str


def digest(path: str, size: int, mtime_ns: int) -> str:
    if size > 64 << 20:  # sparse giants: size and time tell enough
        return f"{size}:{mtime_ns}"
    h = hashlib.sha1()
    with open(path, "rb") as f:
        for chunk in iter(lambda: f.read(1 << 20), b""):
            h.update(chunk)
    return h.hexdigest()


def snapshot(places: list[str]) -> dict[str, Entry]:
    """Every file under the folders (and the files) given; FIFOs and devices
    are never opened."""
    entries: dict[str, Entry] = {}
    stack = []
    for place in places:
        try:
            st = os.lstat(place)
        except OSError:
            continue
        if stat.S_ISDIR(st.st_mode):
            stack.append(place)
        elif stat.S_ISREG(st.st_mode):
            entries[place] = Entry("file", st.st_size, digest(place, st.st_size, st.st_mtime_ns))
    while stack:
        folder = stack.pop()
        for e in os.scandir(folder):
            st = e.stat(follow_symlinks=False)
            if stat.S_ISDIR(st.st_mode):
                stack.append(e.path)
            elif stat.S_ISLNK(st.st_mode):
                entries[e.path] = Entry("link", 0, os.readlink(e.path))
            elif stat.S_ISREG(st.st_mode):
                entries[e.path] = Entry("file", st.st_size,
                                        digest(e.path, st.st_size, st.st_mtime_ns))
            else:
                entries[e.path] = Entry("other", 0, "")
    return entries


@dataclass
class Probe:
    streams: list
    duration: float | None

    @property
    def has_video(self) -> bool:
        return "video" in self.streams


def ffprobe(path: str) -> Probe | None:
    """What ffprobe reads of a regular file; None when it cannot read it."""
    try:
        if not stat.S_ISREG(os.stat(path).st_mode):
            return None
        r = subprocess.run(
            ["ffprobe", "-v", "error", "-show_entries", "format=duration:stream=codec_type,duration",
             "-of", "json", "file:" + path], capture_output=True, timeout=60)
    except (OSError, subprocess.TimeoutExpired):
        return None
    if r.returncode != 0:
        return None
    info = json.loads(r.stdout or b"{}")
    streams = [s.get("codec_type", "") for s in info.get("streams", [])]
    if not streams:
        return None

    def seconds(v):
        try:
            d = float(v)
            return d if d > 0 else None
        except (TypeError, ValueError):
            return None

    duration = seconds(info.get("format", {}).get("duration"))
    if duration is None:
        found = [seconds(s.get("duration")) for s in info.get("streams", [])]
        duration = max((d for d in found if d), default=None)
    return Probe(streams, duration)


def duration_problem(written: float | None, probed: float | None) -> str | None:
    if written is None or probed is None:
        return None
    short = probed - written
    if short > 1.0 and short > 0.1 * probed:
        return f"{written:.2f} s written of the input's {probed:.2f} s"
    if written > max(2 * probed, probed + 5):
        return f"{written:.1f} s written from an input of {probed:.1f} s"
    return None


def file_problem(path: str, probed: float | None = None, video: bool = False) -> str | None:
    """Why a file is no good output: empty, unreadable, or of the wrong length."""
    if os.path.getsize(path) == 0:
        return "0 bytes"
    info = ffprobe(path)
    if info is None:
        return "unreadable by ffprobe"
    if video and not info.has_video:
        return "no video stream"
    return duration_problem(info.duration, probed)


def reported_paths(out: str, cwd: str, known: set[str]) -> tuple[list[str], list[str]]:
    """The known files named on standard output (names may hold newlines),
    and the reported lines that name no known file."""
    text = "\n" + out
    found = []
    for path in sorted(known, key=len, reverse=True):
        if "\n" + path + "\n" in text:
            found.append(path)
            text = text.replace("\n" + path + "\n", "\n\n")
    unknown = []
    for line in text.split("\n"):
        if not line.strip():
            continue
        path = os.path.normpath(os.path.join(cwd, line))
        if path in known and path not in found:
            found.append(path)
        elif path not in known:
            unknown.append(path)
    return found, unknown


def judge_files(case, run: Run, before: dict, watch: list[str], probed=lambda p: None,
                outside: list[str] = ()) -> list[str]:
    """Overwrites and lies in the files a run left; returns its reported outputs."""
    after = snapshot(watch + list(outside))
    for path, entry in before.items():
        now = after.get(path)
        if now != entry:
            what = "removed" if now is None else "changed"
            case.fault("overwrite", f"{quote(path)} existed before the run and was {what}")
    new = {p for p, e in after.items() if p not in before and e.kind == "file"}
    for path in sorted(new):
        if any(path.startswith(o + os.sep) for o in outside):
            case.fault("overwrite", f"{quote(path)} was written outside the destination")
    reported, unknown = reported_paths(run.out, run.cwd, new | set(before))
    for path in unknown:
        case.fault("lie", f"reported {quote(path)}, which does not exist")
    for path in reported:
        if path in before:
            case.fault("overwrite", f"reported {quote(path)}, a file that existed before the run")
            continue
        problem = file_problem(path, probed(path), video=True)
        if problem:
            case.fault("lie", f"reported {quote(path)} as done: {problem}")
    for path in sorted(new - set(reported)):
        if any(path.startswith(o + os.sep) for o in outside):
            continue
        problem = file_problem(path)
        if problem:
            case.fault("lie", f"left {quote(path)} after a failure: {problem}")
    return reported


def judge_status(case, run: Run, allowed=(0, 1, 2)):
    if run.status is not None and run.status not in allowed:
        case.fault("lie", f"exit status {run.status}: {last_line(run.err)}")


def names_any(text: str, names: list[str]) -> bool:
    return any(n in text for n in names)


# ---------------------------------------------------------------------------
# Fixtures


FFMPEG_EXACT = ["-fflags", "+bitexact", "-flags:v", "+bitexact", "-flags:a", "+bitexact",
                "-threads", "1", "-map_metadata", "-1"]
X264 = ["-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p"]
AAC = ["-c:a", "aac", "-b:a", "96k"]

# name: (lavfi picture source, seconds, codec options, muxer options)
RECIPES = {
    "tiny.mp4": ("testsrc2", 3, X264 + AAC, []),
    "clip.mp4": ("testsrc2", 4, X264 + AAC, ["-movflags", "+faststart"]),
    "clip.mpg": ("testsrc2", 4, ["-c:v", "mpeg2video", "-b:v", "900k", "-c:a", "mp2"], ["-f", "vob"]),
    "clip.mkv": ("testsrc2", 4, X264 + ["-c:a", "libvorbis"], []),
    "clip.avi": ("testsrc2", 4, ["-c:v", "mpeg4", "-q:v", "5", "-c:a", "libmp3lame"], []),
    "clip.webm": ("testsrc2", 3, ["-c:v", "libvpx", "-b:v", "500k", "-deadline", "realtime",
                                  "-cpu-used", "8", "-c:a", "libopus"], []),
    "long.mp4": ("testsrc2", 10, X264 + ["-b:v", "700k"] + AAC, []),
    "long.mkv": ("testsrc2", 10, X264 + ["-b:v", "700k", "-c:a", "libvorbis"], []),
    "long.mpg": ("testsrc2", 10, ["-c:v", "mpeg2video", "-b:v", "900k", "-c:a", "mp2"], ["-f", "vob"]),
    "red.mp4": ("color=c=red", 3, X264 + AAC, []),
    "blue.mp4": ("color=c=blue", 5, X264 + AAC, []),
}


def make_video(path: str, source: str, seconds: int, codec: list, muxer: list):
    sep = ":" if "=" in source else "="
    picture = f"{source}{sep}size=320x240:rate=25:duration={seconds}"
    sound = f"sine=frequency=440:sample_rate=48000:duration={seconds}"
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", picture, "-f", "lavfi",
                    "-i", sound, *codec, *FFMPEG_EXACT, *muxer, path], check=True)


def write_png(path: str, width: int, height: int, rows: int | None = None):
    """A grey PNG; `rows` < height gives a picture whose data ends early."""
    def chunk(kind: bytes, data: bytes) -> bytes:
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    squeeze = zlib.compressobj(6)
    row = b"\x00" + b"\x80" * width
    count = height if rows is None else rows
    data = b"".join(squeeze.compress(row) for _ in range(count)) + squeeze.flush()
    header = struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", data) +
                chunk(b"IEND", b""))


def make_fixtures(campaign):
    folder = os.path.join(campaign.work, "fixtures")
    os.makedirs(folder)
    for name, (source, seconds, codec, muxer) in RECIPES.items():
        path = os.path.join(folder, name)
        make_video(path, source, seconds, codec, muxer)
        campaign.fixtures[name] = path
        probe = ffprobe(path)
        campaign.durations[path] = probe.duration if probe else None
    logo = os.path.join(folder, "logo.png")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48",
                    "-frames:v", "1", logo], check=True)
    campaign.fixtures["logo.png"] = logo
    # Far more pixels than any watermark needs, in a few hundred kilobytes.
    bomb = os.path.join(folder, "bomb.png")
    write_png(bomb, 20000, 20000)
    campaign.fixtures["bomb.png"] = bomb


# ---------------------------------------------------------------------------
# The watermark template


def base_template() -> dict:
    """A valid template with text, picture and shape layers, each with keys."""
    return {
        "format": "tessaly-watermark",
        "version": 1,
        "effects": {"Brightness": 10, "Contrast": 5},
        "layers": [
            {"kind": "text", "Enabled": 1, "Lines": ["Hostile campaign", "two lines"],
             "state": {"PosX": 20, "PosY": 20, "FontName": "DejaVu Sans", "FontSize": 24,
                       "TextColor": "#FFFF00", "Opacity": 220, "ShadowEnabled": 1,
                       "StrokeEnabled": 1, "StrokeWidth": 2, "Time": 0},
             "keyframes": [
                 {"Time": 0, "PosX": 20, "PosY": 20, "Angle": 0, "Opacity": 255},
                 {"Time": 1500000, "PosX": 150, "PosY": 120, "Angle": 30, "Opacity": 128},
                 {"Time": 3000000, "PosX": 40, "PosY": 200, "Angle": -15, "Opacity": 200}]},
            {"kind": "image", "Enabled": 1, "FileName": "logo.png", "KeepLooping": 0,
             "state": {"PosX": 200, "PosY": 150, "WidthPercent": 100, "HeightPercent": 100,
                       "Opacity": 200, "Time": 0},
             "keyframes": [
                 {"Time": 0, "PosX": 200, "PosY": 150, "Angle": 0},
                 {"Time": 2000000, "PosX": 100, "PosY": 60, "Angle": 45, "WidthPercent": 150}]},
            {"kind": "shape", "Enabled": 1, "ShapeKind": 0,
             "state": {"Points": [[10, 200], [100, 220], [200, 180]], "LineColor": "#00FF00",
                       "LineWidth": 3, "ArrowHead": 1, "ArrowSize": 12, "Time": 0},
             "keyframes": [
                 {"Time": 0, "Points": [[10, 200], [100, 220], [200, 180]], "LineWidth": 3},
                 {"Time": 2500000, "Points": [[30, 100], [150, 120], [300, 20]], "LineWidth": 6}]},
            {"kind": "shape", "Enabled": 1, "ShapeKind": 2,
             "state": {"Points": [[220, 20], [300, 80]], "Filled": 1, "FillColor": "#FF0000",
                       "LineColor": "#0000FF", "LineWidth": 2, "Opacity": 180, "Time": 0},
             "keyframes": [
                 {"Time": 0, "Points": [[220, 20], [300, 80]], "Angle": 0},
                 {"Time": 3000000, "Points": [[200, 40], [310, 120]], "Angle": 90}]},
        ],
    }


class Template:
    """A template document being mutated, with raw tokens that JSON cannot
    hold and the names a refusal of it must mention (any of them)."""

    def __init__(self):
        self.doc = base_template()
        self.raw: dict[str, str] = {}
        self.names: list[str] = []
        self.what: list[str] = []
        self.valid = False  # a template the program must take

    def raw_token(self, token: str) -> str:
        key = f"@@raw{len(self.raw)}@@"
        self.raw[key] = token
        return key

    def text(self) -> str:
        text = json.dumps(self.doc, indent=1, ensure_ascii=False)
        for key, token in self.raw.items():
            text = text.replace(json.dumps(key), token)
        return text

    def write(self, path: str):
        with open(path, "w", encoding="utf-8") as f:
            f.write(self.text())


def json_paths(node, path=()):
    if path:
        yield path
    if isinstance(node, dict):
        for k, v in node.items():
            yield from json_paths(v, path + (k,))
    elif isinstance(node, list):
        for i, v in enumerate(node):
            yield from json_paths(v, path + (i,))


def parent_of(doc, path):
    node = doc
    for step in path[:-1]:
        node = node[step]
    return node


def path_text(path) -> str:
    text = ""
    for step in path:
        text += f"[{step}]" if isinstance(step, int) else ("." if text else "") + step
    return text


HOSTILE_NUMBERS = [1e308, -1e308, 1.7976931348623157e308, 9223372036854775807,
                   -9223372036854775808, 9223372036854775808, 18446744073709551615,
                   2147483648, -2147483649, 4294967296, 1e9, -1e9, 1e18, -1e18, 65536,
                   32768, -32769, -1, 0, 0.5, -0.0, 5e-324, 1e-300]
RAW_TOKENS = ["NaN", "Infinity", "-Infinity", "1e400", "-1e400", "0x10", "+1", ".5"]
WRONG_TYPES = ["12", "", "x" * 1000, True, False, None, [], {}, [1, 2], {"Bogus": 1}]


def mutable_paths(doc) -> list:
    """Every field, and each point whole: the coordinates would crowd out the rest."""
    return [p for p in json_paths(doc)
            if not (len(p) >= 3 and p[-3] == "Points" and isinstance(p[-1], int))]


def mutate(t: Template, rng: random.Random):
    """One field removed, replaced or added somewhere in the document."""
    path = rng.choice(mutable_paths(t.doc))
    parent, key = parent_of(t.doc, path), path[-1]
    t.names += [step for step in path if isinstance(step, str)]
    op = rng.choices(["delete", "number", "raw", "type", "unknown"], [20, 40, 10, 20, 10])[0]
    if op == "delete":
        del parent[key]
        t.what.append(f"{path_text(path)} removed")
    elif op == "unknown":
        target = parent if isinstance(parent, dict) else t.doc
        target["Bogus"] = rng.choice(HOSTILE_NUMBERS)
        t.names.append("Bogus")
        t.what.append(f"an unknown field Bogus beside {path_text(path)}")
    else:
        value = {"number": lambda: rng.choice(HOSTILE_NUMBERS),
                 "raw": lambda: t.raw_token(rng.choice(RAW_TOKENS)),
                 "type": lambda: rng.choice(WRONG_TYPES)}[op]()
        parent[key] = value
        if op == "raw":
            t.names.append("JSON")
            value = t.raw[value]
        t.what.append(f"{path_text(path)} = {json.dumps(value)[:40]}")


def records(layer: dict) -> list[dict]:
    return [layer["state"]] + layer["keyframes"]


def extreme(t: Template, rng: random.Random):
    """Positions, keyframe times, angles and sizes at the ends of their types."""
    i = rng.randrange(len(t.doc["layers"]))
    layer = t.doc["layers"][i]
    which = rng.choice(["position", "time", "angle", "size"])
    where = f"layers[{i}]"
    # Set in every record: keyframes would otherwise override the state.
    if which == "position":
        name = rng.choice(["PosX", "PosY"])
        value = rng.choice([1e308, -1e308, 1e9, -1e9, 1e18, -1e18, 2147483648.0, -2147483649.0])
        for record in records(layer):
            record[name] = value
    elif which == "time":
        name, keys = "Time", layer["keyframes"]
        if rng.random() < 0.5:
            value = rng.choice([2**63 - 1, 2**63 - 1000, 2**62, 2**53 + 1])
            keys[-1][name] = value
        else:
            value = rng.choice([-2**63, -2**63 + 1000, -2**62])
            keys[0][name] = value
    elif which == "angle":
        name = "Angle"
        value = rng.choice([2**63 - 1, -2**63, 2**62, -2**62, 2**31, 4 * 10**18])
        for record in records(layer):
            record[name] = value
    else:
        sizes = {"text": [("FontSize", 100000), ("ScaleX", 500), ("StrokeWidth", 10000),
                          ("ShadowDistance", 10000), ("CircleRadiusX", 10000)],
                 "image": [("WidthPercent", 200), ("HeightPercent", 200), ("TileSpacing", 100)],
                 "shape": [("LineWidth", 1000), ("ArrowSize", 1000)]}[layer["kind"]]
        name, value = rng.choice(sizes)
        for record in records(layer):
            record[name] = value
    t.names.append(name)
    t.what.append(f"{where} {name} = {value}")


def huge(t: Template, rng: random.Random):
    """Arrays far past what a real watermark holds."""
    layers = t.doc["layers"]
    which = rng.choice(["points", "text", "lines", "layers", "keyframes"])
    if which == "points":
        n = rng.choice([10000, 100000])
        shape = layers[2]
        points = [[round(rng.uniform(0, 320), 2), round(rng.uniform(0, 240), 2)] for _ in range(n)]
        for record in records(shape):
            record["Points"] = points
            record["LineWidth"] = rng.choice([1, 1000])
        t.names.append("Points")
        t.what.append(f"layers[2] with {n} points")
    elif which == "text":
        n = rng.choice([100000, 1000000])
        layers[0]["Lines"] = ["W" * n]
        t.names.append("Lines")
        t.what.append(f"layers[0] with one line of {n} characters")
    elif which == "lines":
        layers[0]["Lines"] = ["line"] * 100000
        t.names.append("Lines")
        t.what.append("layers[0] with 100000 lines")
    elif which == "layers":
        n = rng.choice([2000, 10000])
        t.doc["layers"] = [json.loads(json.dumps(layers[1])) for _ in range(n)]
        t.names.append("layers")
        t.what.append(f"{n} picture layers")
    else:
        n = 100000
        layers[0]["keyframes"] = [{"Time": k * 30, "PosX": k % 300} for k in range(n)]
        t.names.append("keyframes")
        t.what.append(f"layers[0] with {n} keyframes")


def scrolling(t: Template, rng: random.Random):
    """The text layer scrolled, outlined by pens up to far wider than the
    frame, with shadows, loops and fades: a valid template, drawn in a
    window that moves every frame."""
    layer = t.doc["layers"][0]
    fields = {"ScrollEnabled": 1, "ScrollDirection": rng.choice([0, 1]),
              "ScrollLength": rng.choice([1, 60, 800, 4000, 10000]),
              "ScrollInterval": rng.choice([1, 5, 50, 100]),
              "ScrollLoop": rng.choice([0, 1]), "ScrollFadeIn": rng.choice([0, 1]),
              "ScrollFadeOut": rng.choice([0, 1]),
              "StrokeEnabled": rng.choice([1, 1, 1, 0]),
              "StrokeWidth": rng.choice([1, 40, 300, 3000, 10000]),
              "StrokeFilled": rng.choice([0, 1]), "ShadowEnabled": rng.choice([0, 1]),
              "ShadowDistance": rng.choice([-10000, -40, 3, 40, 10000]),
              "FontSize": rng.choice([8, 24, 200]), "AlignLeft": rng.choice([0, 1])}
    layer["state"].update(fields)
    # Scrolling applies to upright text: no keyframe turns it.
    for record in records(layer):
        record["Angle"] = 0
    t.valid = True
    t.what.append("layers[0] scrolled: " + ", ".join(
        f"{k} {v}" for k, v in fields.items() if k != "ScrollEnabled"))


def bad_picture(campaign, t: Template, rng: random.Random, folder: str) -> str:
    """Points the picture layer at a file that cannot be read; returns its path."""
    which = rng.choice(["missing", "empty", "garbage", "short", "folder", "/dev/zero", "fifo",
                        "bomb"])
    name = os.path.join(folder, f"picture-{which}.png")
    if which == "/dev/zero":
        name = "/dev/zero"
    elif which == "empty":
        open(name, "wb").close()
    elif which == "garbage":
        with open(name, "wb") as f:
            f.write(rng.randbytes(4096))
    elif which == "short":
        # The header promises rows the data never brings.
        write_png(name, 64, 48, rows=0)
    elif which == "folder":
        os.mkdir(name)
    elif which == "fifo":
        os.mkfifo(name)
    elif which == "bomb":
        shutil.copy(campaign.fixtures["bomb.png"], name)
    t.doc["layers"][1]["FileName"] = name
    t.what.append(f"layers[1] picture {which} ({quote(name)})")
    return name


def bad_template_path(t: Template, rng: random.Random, folder: str) -> str:
    """A template path that is no regular file of a sane size."""
    which = rng.choice(["/dev/zero", "/dev/urandom", "/dev/null", "fifo", "folder", "missing",
                        "padded", "sparse", "loop"])
    path = os.path.join(folder, f"{which}.tessaly.json")
    if which.startswith("/dev/"):
        path = which
    elif which == "fifo":
        os.mkfifo(path)
    elif which == "folder":
        os.mkdir(path)
    elif which == "padded":
        with open(path, "w") as f:
            f.write(t.text() + " " * (48 << 20))
    elif which == "sparse":
        with open(path, "wb") as f:
            f.truncate(3 << 30)
    elif which == "loop":
        os.symlink(path + ".other", path)
        os.symlink(path, path + ".other")
    t.names.append(os.path.basename(path))
    t.what.append(f"template path {which} ({quote(path)})")
    return path


# ---------------------------------------------------------------------------
# Cases


class Case:
    def __init__(self, campaign, family: str, index: int):
        self.family, self.index = family, index
        self.id = f"{family}-{index}"
        self.rng = random.Random(f"{campaign.seed}/{family}/{index}")
        self.dir = os.path.join(campaign.work, "cases", self.id)
        os.makedirs(self.dir)
        self.faults: list[tuple[str, str]] = []
        self.what: list[str] = []
        self.commands: list[str] = []
        self.seconds = 0.0
        self.error: str | None = None  # a fault of this script, not of the program

    def path(self, *parts) -> str:
        return os.path.join(self.dir, *parts)

    def folder(self, name: str) -> str:
        path = self.path(name)
        os.makedirs(path, exist_ok=True)
        return path

    def log(self, name: str) -> str:
        return os.path.join(self.folder("log"), name)

    def fault(self, kind: str, text: str):
        if (kind, text) not in self.faults:
            self.faults.append((kind, text))

    def kinds(self) -> set[str]:
        return {k for k, _ in self.faults}


SIMPLE_SUFFIXES = {"AVI": ".avi", "MPG": ".mpg", "MP4": ".mp4", "MKV": ".mkv", "MOV": ".mov",
                   "FLV": ".flv", "WMV": ".wmv"}


def copy_fixture(campaign, name: str, folder: str, as_name: str | None = None) -> str:
    path = os.path.join(folder, as_name or name)
    shutil.copy(campaign.fixtures[name], path)
    campaign.durations[path] = campaign.durations[campaign.fixtures[name]]
    return path


# --- template ---------------------------------------------------------------


def family_template(c, case: Case):
    rng = case.rng
    tfolder, out = case.folder("t"), case.folder("out")
    shutil.copy(c.fixtures["logo.png"], os.path.join(tfolder, "logo.png"))
    t = Template()
    variant = rng.choices(["mutate", "extreme", "huge", "path", "picture", "scroll"],
                          [40, 25, 10, 12, 13, 15])[0]
    picture = None
    path = os.path.join(tfolder, "mark.tessaly.json")
    if variant == "mutate":
        for _ in range(rng.choice([1, 1, 1, 2])):
            mutate(t, rng)
    elif variant == "extreme":
        extreme(t, rng)
    elif variant == "huge":
        huge(t, rng)
    elif variant == "picture":
        picture = bad_picture(c, t, rng, tfolder)
    elif variant == "scroll":
        scrolling(t, rng)
    if variant == "path":
        path = bad_template_path(t, rng, tfolder)
    else:
        t.write(path)
    case.what += t.what
    source = c.fixtures[rng.choice(["tiny.mp4", "clip.mkv"])]
    render = rng.random() < 0.65
    if render:
        at = f"{rng.uniform(0, c.durations[source] or 1):.2f}"
        args = ["render", "--watermark", path, "--at", at, source, "-o",
                os.path.join(out, "frame.png")]
        case.what.append(f"render at {at} s")
        limit = max(c.case_timeout // 2, 10)
    else:
        fmt = rng.choice(["MP4", "AVI", "MKV"])
        args = ["convert", "--watermark", path, "--format", fmt, "--to", out, "--", source]
        case.what.append(f"convert to {fmt}")
        limit = None
    watch = [out, tfolder, source]
    before = snapshot(watch)
    run = Batch(c, case, args, limit=limit).wait()
    if judge_end(case, run):
        return
    reported = judge_files(case, run, before, watch, lambda p: None if render else c.durations[source])
    judge_status(case, run)
    if run.status == 2:
        if t.valid:
            case.fault("lie", f"a valid template was refused: {last_line(run.err)}")
        elif picture is not None:
            if not (re.search("layer", run.err, re.I) and os.path.basename(picture) in run.err):
                case.fault("lie", f"refused without naming the layer and {quote(picture)}: "
                                  f"{last_line(run.err)}")
        elif t.names and not names_any(run.err, t.names) and not TEMPLATE_TOO_LARGE.search(run.err):
            # A file past the template size limit is refused as a whole
            # before any field is read: that names the file and the limit.
            case.fault("lie", f"refused without naming {' or '.join(t.names)}: {last_line(run.err)}")
    elif run.status == 0:
        if picture is not None:
            case.fault("lie", f"the picture {quote(picture)} cannot be read, yet the run "
                              "succeeded: a placeholder was drawn")
        if not reported:
            case.fault("lie", "exit 0 without a reported output")


# --- media ------------------------------------------------------------------


def break_timestamps(data: bytearray, rng: random.Random) -> int:
    """Random presentation times in some MPEG-PS packets; returns how many."""
    starts = [m.start() for m in re.finditer(rb"\x00\x00\x01[\xc0\xe0]", bytes(data))]
    hit = 0
    for pos in rng.sample(starts, min(len(starts), rng.randint(1, 6))):
        if pos + 14 > len(data) or not data[pos + 7] & 0x80:
            continue
        pts = rng.getrandbits(33)
        data[pos + 9] = 0x21 | ((pts >> 29) & 0x0E)
        data[pos + 10] = (pts >> 22) & 0xFF
        data[pos + 11] = ((pts >> 14) & 0xFE) | 1
        data[pos + 12] = (pts >> 7) & 0xFF
        data[pos + 13] = ((pts << 1) & 0xFE) | 1
        hit += 1
    return hit


def damage(data: bytearray, rng: random.Random, mpeg_ps: bool) -> tuple[bytearray, str]:
    kinds = ["flip", "flip-head", "truncate", "zero", "repeat", "truncate+flip"]
    kind = rng.choice(kinds + ["timestamps"] * 2 if mpeg_ps else kinds)
    n = len(data)
    if kind in ("flip", "flip-head", "truncate+flip"):
        flips = rng.randint(1, 64)
        span = min(n, 4096) if kind == "flip-head" else n
        for _ in range(flips):
            data[rng.randrange(span)] ^= 1 << rng.randrange(8)
        what = f"{flips} bits flipped" + (" in the first 4 KB" if kind == "flip-head" else "")
        if kind == "truncate+flip":
            keep = int(n * rng.uniform(0.3, 0.95))
            data = data[:keep]
            what += f", cut to {keep} of {n} bytes"
        return data, what
    if kind == "truncate":
        keep = int(n * rng.uniform(0.05, 0.95))
        return data[:keep], f"cut to {keep} of {n} bytes"
    if kind == "zero":
        size = rng.randint(512, 65536)
        at = rng.randrange(n)
        data[at:at + size] = bytes(len(data[at:at + size]))
        return data, f"{size} bytes zeroed at {at}"
    if kind == "repeat":
        size = rng.randint(512, 65536)
        src, dst = rng.randrange(n), rng.randrange(n)
        block = data[src:src + size]
        data[dst:dst + len(block)] = block
        return data[:n], f"{len(block)} bytes from {src} copied over {dst}"
    return data, f"timestamps of {break_timestamps(data, rng)} packets replaced"


def family_media(c, case: Case):
    rng = case.rng
    name = rng.choice(["clip.mp4", "clip.mpg", "clip.mkv", "clip.avi", "clip.webm"])
    with open(c.fixtures[name], "rb") as f:
        data, what = damage(bytearray(f.read()), rng, name.endswith(".mpg"))
    inp, out = case.folder("in"), case.folder("out")
    path = os.path.join(inp, "damaged" + os.path.splitext(name)[1])
    with open(path, "wb") as f:
        f.write(data)
    probe = ffprobe(path)
    probed = probe.duration if probe else None
    fmt = rng.choice(["MP4", "AVI", "MKV", "MPG"] if rng.random() < 0.8 else c.formats)
    case.what.append(f"{name}: {what}; ffprobe: {probed} s; convert to {fmt}")
    watch = [inp, out]
    before = snapshot(watch)
    run = Batch(c, case, ["convert", "--format", fmt, "--to", out, "--", path]).wait()
    if judge_end(case, run):
        return
    reported = judge_files(case, run, before, watch, lambda p: probed)
    judge_status(case, run, (0, 1))
    if run.status == 0 and not reported:
        case.fault("lie", "exit 0 without a reported output")


# --- live-cut ---------------------------------------------------------------


def family_live_cut(c, case: Case):
    rng = case.rng
    inp, out = case.folder("in"), case.folder("out")
    name = rng.choice(["long.mp4", "long.mkv", "long.mpg"])
    path = copy_fixture(c, name, inp, "live" + os.path.splitext(name)[1])
    probed = c.durations[path]
    size = os.path.getsize(path)
    at = rng.randint(1, 30)
    keep = int(size * rng.uniform(at / 100 + 0.15, 0.8))
    fmt = rng.choice(["MP4", "AVI", "MKV"])
    case.what.append(f"{name} to {fmt}, cut to {keep} of {size} bytes once {at} % is done")
    watch = [out]
    before = snapshot(watch)
    batch = Batch(c, case, ["convert", "--format", fmt, "--to", out, "--", path])
    if batch.wait_for_progress(at):
        os.truncate(path, keep)
    else:
        case.what.append("(the run ended before the cut)")
    run = batch.wait()
    if judge_end(case, run):
        return
    reported = judge_files(case, run, before, watch, lambda p: probed)
    judge_status(case, run, (0, 1))
    if run.status == 0 and not reported:
        case.fault("lie", "exit 0 without a reported output")


# --- concurrent -------------------------------------------------------------


def mean_colour(path: str) -> tuple[int, int, int] | None:
    r = subprocess.run(["ffmpeg", "-v", "error", "-ss", "1", "-i", "file:" + path, "-frames:v", "1",
                        "-vf", "scale=1:1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                       capture_output=True, timeout=60)
    return tuple(r.stdout[:3]) if len(r.stdout) >= 3 else None


def colour_name(rgb) -> str | None:
    if rgb is None:
        return None
    r, g, b = rgb
    if r > g + 60 and r > b + 60:
        return "red"
    if b > r + 60 and b > g + 60:
        return "blue"
    return None


def family_concurrent(c, case: Case):
    rng = case.rng
    inp, out, outside = case.folder("in"), case.folder("out"), case.folder("outside")
    same = rng.random() < 0.4
    fmt = rng.choice(list(SIMPLE_SUFFIXES))
    suffix = SIMPLE_SUFFIXES[fmt]
    if same:
        source = copy_fixture(c, "red.mp4", inp, "clip.mp4")
        sources = [(source, "red"), (source, "red")]
    else:
        sources = [(copy_fixture(c, "red.mp4", case.folder("in/a"), "clip.mp4"), "red"),
                   (copy_fixture(c, "blue.mp4", case.folder("in/b"), "clip.mp4"), "blue")]
    beside = same and rng.random() < 0.3
    dest = inp if beside else out
    # Names the runs will want, some already taken by files or links.
    for n, name in enumerate(["clip_(new)", "clip_(new_1)", "clip_(new_2)"]):
        path = os.path.join(dest, name + suffix)
        decoy = rng.choices(["none", "file", "link", "dangling"], [55, 20, 15, 10])[0]
        if decoy == "file":
            with open(path, "wb") as f:
                f.write(rng.randbytes(1000))
        elif decoy == "link":
            target = os.path.join(outside, f"kept{n}.bin")
            with open(target, "wb") as f:
                f.write(rng.randbytes(1000))
            os.symlink(target, path)
        elif decoy == "dangling":
            os.symlink(os.path.join(outside, f"ghost{n}.bin"), path)
        if decoy != "none":
            case.what.append(f"{name}{suffix} already taken ({decoy})")
    where = ["--beside-source"] if beside else ["--to", out]
    stagger = rng.uniform(0, 0.3)
    case.what.append(f"{'one source' if same else 'two sources of one name'} to {fmt}, "
                     f"{'beside the source' if beside else 'one folder'}, second run "
                     f"{stagger:.2f} s later")
    watch = [inp, out]
    before = snapshot(watch + [outside])
    first = Batch(c, case, ["convert", "--format", fmt, *where, "--", sources[0][0]])
    time.sleep(stagger)
    second = Batch(c, case, ["convert", "--format", fmt, *where, "--", sources[1][0]])
    runs = [first.wait(), second.wait()]
    ended = [judge_end(case, run, who) for run, who in zip(runs, ["first run", "second run"])]
    after = snapshot(watch + [outside])
    for path, entry in before.items():
        if after.get(path) != entry:
            case.fault("overwrite", f"{quote(path)} existed before the runs and was changed")
    new = {p for p, e in after.items() if p not in before and e.kind == "file"}
    for path in sorted(new):
        if path.startswith(outside + os.sep):
            case.fault("overwrite", f"{quote(path)} was written through a link")
    outputs = []
    for run, (source, colour) in zip(runs, sources):
        reported, unknown = reported_paths(run.out, run.cwd, new | set(before))
        for path in unknown:
            case.fault("lie", f"reported {quote(path)}, which does not exist")
        outputs.append([(p, source, colour) for p in reported])
    shared = {p for p, _, _ in outputs[0]} & {p for p, _, _ in outputs[1]}
    for path in sorted(shared):
        case.fault("overwrite", f"both runs reported {quote(path)}")
    for path, source, colour in outputs[0] + outputs[1]:
        if path in before:
            case.fault("overwrite", f"reported {quote(path)}, a file that existed before")
            continue
        problem = file_problem(path, c.durations[source], video=True)
        if problem:
            case.fault("overwrite" if path in shared else "lie", f"{quote(path)}: {problem}")
        elif not same and colour_name(mean_colour(path)) not in (colour, None):
            case.fault("overwrite", f"{quote(path)} holds the other run's video")
    mine = {p for o in outputs for p, _, _ in o}
    for path in sorted(new - mine):
        # A crashed run's remains are counted as its crash.
        if not any(ended) and not path.startswith(outside + os.sep):
            problem = file_problem(path)
            if problem:
                case.fault("lie", f"left {quote(path)}: {problem}")
    for run, done in zip(runs, ended):
        if not done:
            judge_status(case, run, (0, 1))


# --- disk-full --------------------------------------------------------------


def family_disk_full(c, case: Case):
    rng = case.rng
    full = case.folder("full")
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=2m", "tmpfs", full], check=True,
                   capture_output=True)
    try:
        render = rng.random() < 0.15
        room = rng.randint(0, 150 << 10) if render else rng.randint(100 << 10, 2 << 20)
        try:
            with open(os.path.join(full, "filler.bin"), "wb") as f:
                f.write(b"\x55" * max(0, (2 << 20) - room))
        except OSError:
            pass  # full already
        free = shutil.disk_usage(full).free
        if render:
            mark = case.path("mark.tessaly.json")
            Template().write(mark)
            shutil.copy(c.fixtures["logo.png"], case.path("logo.png"))
            args = ["render", "--watermark", mark, c.fixtures["clip.mp4"], "-o",
                    os.path.join(full, "frame.png")]
            case.what.append(f"render into a tmpfs with {free} bytes free")
        else:
            fmt = rng.choice(["MP4", "AVI", "MKV", "MOV", "MPG", "FLV", "WMV"])
            rate = rng.choice(["2000", "4000", "keep"])
            args = ["convert", "--format", fmt, "--video-bitrate", rate, "--to", full, "--",
                    c.fixtures["long.mp4"]]
            case.what.append(f"long.mp4 to {fmt} at {rate} kbit/s into a tmpfs with {free} "
                             "bytes free")
        watch = [full]
        before = snapshot(watch)
        run = Batch(c, case, args).wait()
        if judge_end(case, run):
            return
        reported = judge_files(case, run, before, watch,
                               lambda p: None if render else c.durations[c.fixtures["long.mp4"]])
        judge_status(case, run, (0, 1))
        if run.status == 0 and not reported:
            case.fault("lie", "exit 0 without a reported output")
    finally:
        if subprocess.run(["umount", full], capture_output=True).returncode != 0:
            subprocess.run(["umount", "-l", full], capture_output=True)


# --- signals ----------------------------------------------------------------


def family_signals(c, case: Case):
    rng = case.rng
    out = case.folder("out")
    source = c.fixtures[rng.choice(["long.mp4", "long.mkv"])]
    fmt = rng.choice(["MP4", "MKV", "AVI", "MOV", "MPG", "FLV", "WMV", "3GP"])
    sig = rng.choice([signal.SIGINT, signal.SIGTERM, signal.SIGHUP])
    at = rng.randint(0, 50)
    delay = rng.uniform(0, 1.0)
    twice = rng.random() < 0.2
    case.what.append(f"{os.path.basename(source)} to {fmt}, {sig.name}{' twice' if twice else ''} "
                     f"{delay:.2f} s after {at} %")
    watch = [out, source]
    before = snapshot(watch)
    batch = Batch(c, case, ["convert", "--format", fmt, "--to", out, "--", source])
    if batch.wait_for_progress(at) and (time.sleep(delay) or not batch.ended()):
        batch.send(sig)
        if twice:
            time.sleep(0.2)
            batch.send(sig)
    else:
        case.what.append("(the run ended before the signal)")
    run = batch.wait()
    tally = counts(run.err)
    if run.signal == sig and tally is not None:
        # Landed after the run had printed its end: no stop left to make.
        case.what.append(f"({sig.name} arrived after the run had ended)")
        run.signal, run.status = None, 1 if tally[1] else 0
    if judge_end(case, run, sent=sig):
        return
    reported = judge_files(case, run, before, watch, lambda p: c.durations[source])
    judge_status(case, run, (0, 1))
    if run.status == 0 and not reported:
        case.fault("lie", "exit 0 without a reported output")


# --- names ------------------------------------------------------------------


ODD_NAMES = ["with space", " leading space", "trailing space ", "quote's \"double\"", "-dash",
             "--double-dash", "new\nline", "tab\there", "ünïcødé 日本語", "emoji 🎬",
             "$(echo x) `y` ${z}", "back\\slash", "glob*?[a]", ".hidden", "percent %d %s %1",
             "semi;colon&amp|pipe", "x" * 245, os.fsdecode(b"not utf-8 \xff\xfe"), "two..dots",
             "clip_(new)", "-", "--"]


def family_names(c, case: Case):
    rng = case.rng
    inp = case.folder("in")
    name = rng.choice(ODD_NAMES)
    variant = rng.choice(["input", "input", "folder", "template", "twice", "pair"])
    out = case.folder("out")
    if variant == "folder":
        out = case.folder(os.path.join("out", name))
    source = copy_fixture(c, "tiny.mp4", inp, name + rng.choice([".mp4", ".MP4", ".mkv.mp4"]))
    inputs = [source]
    if variant == "twice":
        inputs = [source, source]
    elif variant == "pair":
        inputs = [copy_fixture(c, "tiny.mp4", case.folder(f"in/{d}"), os.path.basename(source))
                  for d in ("a", "b")]
    extra = []
    if variant == "template":
        tfolder = case.folder(os.path.join("t", name))
        shutil.copy(c.fixtures["logo.png"], os.path.join(tfolder, "logo.png"))
        mark = os.path.join(tfolder, name[:200] + ".tessaly.json")
        Template().write(mark)
        extra = ["--watermark", mark]
    beside = variant in ("input", "twice") and rng.random() < 0.3
    where = ["--beside-source"] if beside else ["--to", out]
    cwd = case.dir
    if rng.random() < 0.3 and "\n" not in name and not beside:
        cwd = inp if variant != "pair" else case.dir
        inputs = [os.path.relpath(p, cwd) for p in inputs]
    jobs = ["--jobs", "2"] if variant == "pair" else []
    case.what.append(f"{variant} named {quote(name)}"
                     f"{', relative' if cwd != case.dir else ''}{', beside the source' if beside else ''}")
    watch = [inp, case.path("out")]
    before = snapshot(watch)
    run = Batch(c, case, ["convert", *jobs, *extra, *where, "--", *inputs], cwd=cwd).wait()
    if judge_end(case, run):
        return
    reported = judge_files(case, run, before, watch, lambda p: c.durations[source])
    # Exit 2 is a refusal with its reason, e.g. a template whose name Qt cannot open.
    judge_status(case, run)
    if run.status == 0 and not reported:
        case.fault("lie", "exit 0 without a reported output")
    if variant == "twice":
        tally = counts(run.err)
        if tally and tally[1] > 0:
            case.fault("lie", f"the input given twice was counted as failed: {last_line(run.err)}")


# --- non-regular ------------------------------------------------------------


def make_special(kind: str, folder: str, rng: random.Random, campaign) -> str:
    """An input that is not a video file; its path."""
    path = os.path.join(folder, kind + ".mp4")
    if kind.startswith("/"):
        return kind
    if kind == "fifo":
        os.mkfifo(path)
    elif kind == "fifo-link":
        os.mkfifo(path + ".fifo")
        os.symlink(path + ".fifo", path)
    elif kind == "socket":
        s = socket.socket(socket.AF_UNIX)
        s.bind(path)
        s.close()
    elif kind == "empty":
        open(path, "wb").close()
    elif kind == "one-byte":
        with open(path, "wb") as f:
            f.write(b"\x00")
    elif kind == "noise":
        with open(path, "wb") as f:
            f.write(rng.randbytes(65536))
    elif kind == "dangling":
        os.symlink(os.path.join(folder, "nowhere.mp4"), path)
    elif kind == "folder":
        os.mkdir(path)
        os.mkfifo(os.path.join(path, "inner.mp4"))
        open(os.path.join(path, "inner-empty.avi"), "wb").close()
    return path


SPECIAL_INPUTS = ["/dev/zero", "/dev/null", "/dev/urandom", "/proc/self/status", "fifo",
                  "fifo-link", "socket", "empty", "one-byte", "noise", "dangling", "folder"]
SPECIAL_DESTINATIONS = ["/dev/null", "file", "fifo", "/proc/self"]


def family_non_regular(c, case: Case):
    rng = case.rng
    inp, out = case.folder("in"), case.folder("out")
    good = []
    if rng.random() < 0.2:
        kind = rng.choice(SPECIAL_DESTINATIONS)
        dest = kind if kind.startswith("/") else os.path.join(case.dir, "dest-" + kind)
        if kind == "file":
            open(dest, "wb").close()
        elif kind == "fifo":
            os.mkfifo(dest)
        good = [copy_fixture(c, "tiny.mp4", inp)]
        inputs, where = good, ["--to", dest]
        case.what.append(f"destination {kind}")
        bad = 0
    else:
        kinds = rng.sample(SPECIAL_INPUTS, rng.randint(1, 3))
        inputs = [make_special(k, inp, rng, c) for k in kinds]
        if rng.random() < 0.3:
            link = os.path.join(inp, "link.mp4")
            os.symlink(c.fixtures["tiny.mp4"], link)
            good.append(link)
        if rng.random() < 0.4:
            good.append(copy_fixture(c, "tiny.mp4", inp, "good.mp4"))
        inputs += good
        rng.shuffle(inputs)
        where = ["--to", out]
        bad = len(kinds)
        case.what.append(f"inputs {', '.join(kinds)}" + (f" and {len(good)} good" if good else ""))
    watch = [inp, out, c.fixtures["tiny.mp4"]]
    before = snapshot(watch)
    run = Batch(c, case, ["convert", *where, "--", *inputs]).wait()
    if judge_end(case, run):
        return
    judge_files(case, run, before, watch, lambda p: c.durations[c.fixtures["tiny.mp4"]])
    judge_status(case, run)
    tally = counts(run.err)
    if tally and tally[0] > len(good):
        case.fault("lie", f"{tally[0]} converted of {len(good)} video inputs")
    if bad and run.status == 0:
        case.fault("lie", "exit 0 with inputs that are no videos")


# --- matrix -----------------------------------------------------------------


def matrix_combinations(c) -> list[tuple[str, str, str]]:
    """Each format with every audio encoder, then with every video encoder,
    then the rest of the product; seeded order within each tier."""
    rng = random.Random(f"{c.seed}/matrix-order")
    tiers = [[(f, rng.choice(c.video_encoders), a) for f in c.formats for a in c.audio_encoders],
             [(f, v, rng.choice(c.audio_encoders)) for f in c.formats for v in c.video_encoders],
             [(f, v, a) for f in c.formats for v in c.video_encoders for a in c.audio_encoders]]
    order, seen = [], set()
    for tier in tiers:
        rng.shuffle(tier)
        for combo in tier:
            if combo not in seen:
                seen.add(combo)
                order.append(combo)
    return order


# Sizes no encoder takes come first: the first absurd cases try one each.
ABSURD_SIZES = ["99999x99999", "65536x2", "2x65536", "99999x1", "1x99999", "65535x65535", "1x1",
                "2x2", "3x3", "7x5", "0x0", "100000x1"]
ABSURD = [
    ("--resolution", ABSURD_SIZES),
    ("--video-bitrate", ["1", "2147483647", "99999999999", "64"]),
    ("--audio-bitrate", ["1", "2147483647", "9999"]),
    ("--sample-rate", ["8000", "11025"]),
    ("--channels", ["5.1", "mono"]),
    ("--aspect", ["47:20", "37:20"]),
    ("--volume", ["0", "255"]),
]


def family_matrix(c, case: Case):
    rng = case.rng
    absurd = case.index % 3 == 2 or case.index - (case.index + 1) // 3 >= len(c.matrix)
    if absurd:
        fmt, video, audio = rng.choice(c.formats), rng.choice(c.video_encoders), rng.choice(c.audio_encoders)
        round_one = case.index // 3
        if round_one < len(ABSURD_SIZES):
            # The size alone, with the format's own encoders: nothing else to refuse.
            video, audio = c.video_encoders[0], c.audio_encoders[0]
            options = ["--resolution", ABSURD_SIZES[round_one]]
        else:
            options = []
            for name, values in rng.sample(ABSURD, rng.randint(1, 3)):
                options += [name, rng.choice(values)]
            if rng.random() < 0.3:
                options += ["--frame-rate", rng.choice(c.frame_rates)]
    else:
        fmt, video, audio = c.matrix[case.index - (case.index + 1) // 3]
        options = []
    out = case.folder("out")
    source = c.fixtures["tiny.mp4"]
    args = ["convert", "--format", fmt, "--video-encoder", video, "--audio-encoder", audio,
            *options, "--to", out, "--", source]
    case.what.append(" ".join([fmt, video, audio, *options]))
    watch = [out, source]
    before = snapshot(watch)
    run = Batch(c, case, args).wait()
    if judge_end(case, run):
        return
    reported = judge_files(case, run, before, watch, lambda p: c.durations[source])
    judge_status(case, run)
    if run.status == 0 and not reported:
        case.fault("lie", "exit 0 without a reported output")
    if run.status == 2 and "--" not in run.err:
        case.fault("lie", f"refused without naming the option: {last_line(run.err)}")


# ---------------------------------------------------------------------------
# The campaign


@dataclass
class Family:
    name: str
    run: object
    weight: float
    slots: int = 1
    skipped: str | None = None
    started: int = 0
    spent: float = 0.0
    cases: list = field(default_factory=list)


def help_list(text: str, option: str) -> list[str]:
    """The choices `tessaly-batch --help` lists after an option."""
    m = re.search(re.escape(option) + r"\s+(?:[A-Z]\s+)?([\w.:]+(?:\|[\w.:]+)+)", text)
    if not m:
        raise SystemExit(f"hostile: --help names no choices for {option}")
    return m.group(1).split("|")


class Campaign:
    def __init__(self, options, batch: str, work: str):
        self.seed = options.seed
        self.batch = batch
        self.work = work
        self.case_timeout = options.case_timeout
        self.fixtures: dict[str, str] = {}
        self.durations: dict[str, float | None] = {}
        self.lock = threading.Lock()
        self.live: set = set()
        self.env = dict(os.environ)
        self.env.update(
            QT_QPA_PLATFORM="offscreen",
            ASAN_OPTIONS=f"detect_leaks=1:abort_on_error=1:hard_rss_limit_mb={options.rss_limit}",
            UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1",
            LSAN_OPTIONS=f"suppressions={REPO}/tools/lsan.supp:print_suppressions=0")
        with open(batch, "rb") as f:
            self.sanitized = b"__asan_init" in f.read()
        # Without AddressSanitizer's limit a runaway allocation would take the
        # machine; an address-space limit stands in for it.
        limit = options.rss_limit << 20
        self.preexec = None if self.sanitized else (
            lambda: __import__("resource").setrlimit(__import__("resource").RLIMIT_AS, (limit, limit)))
        help_text = subprocess.run([batch, "--help"], env=self.env, capture_output=True,
                                   text=True, timeout=120).stdout
        self.formats = help_list(help_text, "--format")
        self.video_encoders = help_list(help_text, "--video-encoder")
        self.audio_encoders = help_list(help_text, "--audio-encoder")
        self.frame_rates = help_list(help_text, "--frame-rate")
        self.matrix = matrix_combinations(self)

    def track(self, proc):
        with self.lock:
            self.live.add(proc)

    def untrack(self, proc):
        with self.lock:
            self.live.discard(proc)

    def kill_all(self):
        with self.lock:
            for proc in self.live:
                try:
                    os.killpg(proc.pid, signal.SIGKILL)
                except OSError:
                    pass


def can_mount(work: str) -> str | None:
    """Why the full-disk family cannot run here; None when it can."""
    if os.geteuid() != 0:
        return "needs root for mount -t tmpfs"
    probe = os.path.join(work, "mount-probe")
    os.makedirs(probe)
    r = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=2m", "tmpfs", probe],
                       capture_output=True, text=True)
    if r.returncode != 0:
        return f"mount -t tmpfs is not permitted ({last_line(r.stderr)})"
    subprocess.run(["umount", probe], capture_output=True)
    return None


TEMPLATE_TOO_LARGE = re.compile(r"larger than the \d+ bytes a template may have")


def base_template_refusal(c: Campaign) -> str | None:
    """Why the build refuses the unmutated template; the template family
    would measure nothing then."""
    folder = os.path.join(c.work, "base")
    os.makedirs(folder)
    shutil.copy(c.fixtures["logo.png"], os.path.join(folder, "logo.png"))
    mark = os.path.join(folder, "mark.tessaly.json")
    Template().write(mark)
    r = subprocess.run([c.batch, "render", "--watermark", mark, c.fixtures["tiny.mp4"], "-o",
                        os.path.join(folder, "frame.png")], env=c.env, capture_output=True,
                       text=True, errors="replace", timeout=300)
    return None if r.returncode == 0 else f"exit {r.returncode}: {last_line(r.stderr)}"


def families() -> list[Family]:
    return [
        Family("template", family_template, 3),
        Family("media", family_media, 2),
        Family("live-cut", family_live_cut, 1),
        Family("concurrent", family_concurrent, 1, slots=2),
        Family("disk-full", family_disk_full, 1),
        Family("signals", family_signals, 1),
        Family("names", family_names, 1),
        Family("non-regular", family_non_regular, 1),
        Family("matrix", family_matrix, 3),
    ]


def run_case(c: Campaign, family: Family, index: int) -> Case:
    case = Case(c, family.name, index)
    start = time.monotonic()
    try:
        family.run(c, case)
    except Exception:  # a fault of this script: shown, never counted against the program
        case.error = traceback.format_exc()
    case.seconds = time.monotonic() - start
    with open(case.path("case.txt"), "w", errors="backslashreplace") as f:
        f.write(describe(case))
    return case


def describe(case: Case) -> str:
    lines = [f"{case.id}: {', '.join(sorted(case.kinds())) or 'ok'} ({case.seconds:.1f} s)"]
    lines += [f"  {kind}: {text}" for kind, text in case.faults]
    lines += [f"  case: {what}" for what in case.what]
    lines += [f"  $ {command}" for command in case.commands]
    return "\n".join(lines) + "\n"


class Scheduler:
    """Starts cases, at most `jobs` slots busy, giving each family time in
    proportion to its weight until the budget is spent."""

    def __init__(self, c: Campaign, fams: list[Family], jobs: int):
        self.c, self.families, self.jobs = c, fams, jobs
        self.busy = 0
        self.launched = 0
        self.running: dict[int, tuple[Family, float, int]] = {}
        self.done = threading.Condition()
        self.start = time.monotonic()

    def share(self, family: Family) -> float:
        now = time.monotonic()
        running = sum((now - t) * s for f, t, s in self.running.values() if f is family)
        return (family.spent + running) / family.weight

    def launch(self, family: Family, index: int, deadline: float | None = None):
        slots = min(family.slots, self.jobs)
        with self.done:
            while self.busy + slots > self.jobs:
                self.done.wait()
            if deadline is not None and time.monotonic() - self.start >= deadline:
                return
            self.busy += slots
            family.started += 1
            self.launched += 1
            key = self.launched
            self.running[key] = (family, time.monotonic(), slots)

        def work():
            case = run_case(self.c, family, index)
            with self.done:
                del self.running[key]
                self.busy -= slots
                family.spent += case.seconds * slots
                family.cases.append(case)
                self.show(case)
                self.done.notify_all()

        threading.Thread(target=work, daemon=True).start()

    def show(self, case: Case):
        verdict = ", ".join(sorted(case.kinds())) or ("SCRIPT ERROR" if case.error else "ok")
        print(f"[{time.monotonic() - self.start:6.0f} s] {case.id:<16} {verdict} "
              f"({case.seconds:.1f} s)", file=sys.stderr, flush=True)

    def run_budget(self, seconds: float):
        active = [f for f in self.families if not f.skipped]
        while active and time.monotonic() - self.start < seconds:
            with self.done:
                family = min(active, key=self.share)
            self.launch(family, family.started, seconds)
        self.finish()

    def run_listed(self, ids: list[str]):
        by_name = {f.name: f for f in self.families}
        for case_id in ids:
            name, _, index = case_id.rpartition("-")
            family = by_name.get(name)
            if not family or not index.isdigit():
                raise SystemExit(f"hostile: no case {case_id}")
            if family.skipped:
                print(f"hostile: {case_id} skipped: {family.skipped}", file=sys.stderr)
                continue
            self.launch(family, int(index))
        self.finish()

    def finish(self):
        with self.done:
            while self.running:
                self.done.wait()


# ---------------------------------------------------------------------------
# Report


def report(c: Campaign, fams: list[Family], options, minutes_used: float) -> int:
    print(f"\ntessaly-batch hostile campaign: seed {c.seed}, {minutes_used:.1f} min, "
          f"{c.batch}{'' if c.sanitized else ' (no AddressSanitizer in this build)'}")
    header = f"{'family':<12} {'cases':>6} {'crashes':>8} {'hangs':>6} {'lies':>5} {'overwrites':>11}"
    print(header)
    print("-" * len(header))
    totals = {k: 0 for k in ("cases",) + KINDS}
    for f in fams:
        row = {"cases": len(f.cases)}
        for kind in KINDS:
            row[kind] = sum(kind in case.kinds() for case in f.cases)
        for k in totals:
            totals[k] += row[k]
        note = f"  skipped: {f.skipped}" if f.skipped else ""
        print(f"{f.name:<12} {row['cases']:>6} {row['crash']:>8} {row['hang']:>6} {row['lie']:>5} "
              f"{row['overwrite']:>11}{note}")
    print("-" * len(header))
    print(f"{'all':<12} {totals['cases']:>6} {totals['crash']:>8} {totals['hang']:>6} "
          f"{totals['lie']:>5} {totals['overwrite']:>11}")

    failing = [case for f in fams for case in sorted(f.cases, key=lambda k: k.index) if case.faults]
    errors = [case for f in fams for case in f.cases if case.error]
    script = os.path.join(REPO, "tools", "hostile.sh")
    shown_script = os.path.relpath(script) if os.getcwd() == REPO else script
    if failing:
        env = " ".join(f"{k}={quote(c.env[k])}" for k in
                       ("QT_QPA_PLATFORM", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"))
        print(f"\nFailing cases. Rerun one with: {shown_script} --seed {c.seed} --case ID --keep "
              f"{quote(c.batch)}\n(cases with signals, cuts or two runs depend on timing too). "
              f"Commands below ran with:\n  {env}")
        for case in failing:
            print("\n" + describe(case), end="")
    for case in errors:
        print(f"\n{case.id}: the campaign script failed (not counted):\n{case.error}")
    if errors:
        return 2
    return 1 if any(totals[k] for k in KINDS) else 0


# ---------------------------------------------------------------------------


def parse_options(argv):
    p = argparse.ArgumentParser(
        prog="tools/hostile.sh",
        description="Hostile-input campaign against tessaly-batch (seeded, time-bounded).")
    p.add_argument("batch", nargs="?", default=os.path.join(REPO, "build/test/bin/tessaly-batch"),
                   help="tessaly-batch to test (default: build/test/bin/tessaly-batch of this checkout)")
    p.add_argument("--seed", type=int, default=1, help="seed of every case (default 1)")
    p.add_argument("--minutes", type=float, default=10, help="time budget for starting cases (default 10)")
    p.add_argument("--work", help="work folder (default: a new temporary folder)")
    p.add_argument("--keep", action="store_true", help="keep the work folder")
    p.add_argument("--case", action="append", default=[], metavar="ID",
                   help="run only this case, e.g. template-7 (repeatable; no time budget)")
    p.add_argument("--family", action="append", default=[], metavar="NAME",
                   help="run only these families (repeatable)")
    p.add_argument("--case-timeout", type=int, default=60, help="seconds a case may run (default 60)")
    p.add_argument("--jobs", type=int, choices=(1, 2), default=2,
                   help="conversions at once (default 2)")
    p.add_argument("--rss-limit", type=int, default=2048,
                   help="MB a run may hold before it counts as a crash (default 2048)")
    return p.parse_args(argv)


def main(argv) -> int:
    sys.stdout.reconfigure(errors="backslashreplace")
    sys.stderr.reconfigure(errors="backslashreplace")
    options = parse_options(argv)
    batch = os.path.abspath(options.batch)
    if not os.access(batch, os.X_OK):
        print(f"hostile: {batch} is no program (build it first)", file=sys.stderr)
        return 2
    for tool in ("ffmpeg", "ffprobe", "timeout"):
        if not shutil.which(tool):
            print(f"hostile: {tool} is missing (apt-get install ffmpeg coreutils)", file=sys.stderr)
            return 2
    work = os.path.abspath(options.work) if options.work else tempfile.mkdtemp(prefix="hostile.")
    os.makedirs(work, exist_ok=True)
    if os.listdir(work):
        print(f"hostile: the work folder {work} is not empty", file=sys.stderr)
        return 2
    print(f"hostile: work folder {work}", file=sys.stderr)
    campaign = None
    try:
        campaign = Campaign(options, batch, work)
        fams = families()
        names = {f.name for f in fams}
        for wanted in options.family:
            if wanted not in names:
                print(f"hostile: no family {wanted} ({', '.join(sorted(names))})", file=sys.stderr)
                return 2
        for f in fams:
            if options.family and f.name not in options.family:
                f.skipped = "not chosen"
        disk = next(f for f in fams if f.name == "disk-full")
        disk.skipped = disk.skipped or can_mount(work)
        make_fixtures(campaign)
        refusal = base_template_refusal(campaign)
        if refusal:
            print(f"hostile: the build refuses the unmutated template ({refusal})", file=sys.stderr)
            return 2
        print(f"hostile: seed {options.seed}, {options.minutes:g} min, formats "
              f"{'|'.join(campaign.formats)}", file=sys.stderr)
        scheduler = Scheduler(campaign, fams, options.jobs)
        if options.case:
            scheduler.run_listed(options.case)
        else:
            scheduler.run_budget(options.minutes * 60)
        used = (time.monotonic() - scheduler.start) / 60
        shown = [f for f in fams if f.cases or not (options.case or f.skipped == "not chosen")]
        return report(campaign, shown, options, used)
    except KeyboardInterrupt:
        print("hostile: interrupted", file=sys.stderr)
        return 2
    finally:
        if campaign:
            campaign.kill_all()
        unmount_under(work)
        if options.keep:
            print(f"hostile: kept {work}", file=sys.stderr)
        else:
            shutil.rmtree(work, ignore_errors=True)


def unmount_under(work: str):
    with open("/proc/mounts") as f:
        points = [line.split()[1] for line in f]
    for point in points:
        path = point.encode().decode("unicode_escape")
        if path.startswith(work + os.sep):
            subprocess.run(["umount", "-l", path], capture_output=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
