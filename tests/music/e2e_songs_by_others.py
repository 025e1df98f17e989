#!/usr/bin/python3
"""Songs a player brings, written by others (Debian's openttd-openmsx, read where the package
installed them), each in the songs folder of a copy of the real program, played into a sound
server of the test's own (PulseAudio, or PipeWire with BRIVANDO_SOUND_SERVER=pipewire) and
recorded from its sink's monitor:

- a song that was not shipped starts from silence straight into its own first note, at
  start-up and after Audio > Play/Restart Default Song: nothing of the loudness measure before
  it, and no first sample that jumps;
- Audio > Stop Song and a switch of songs fade the song out: nothing loud in the last
  millisecond before the silence, no step larger than the music's own;
- shipped songs and songs by others play equally loud, both channels' power over the first
  twenty seconds after start-up, as a player hears them;
- an RMID copy (Windows' RIFF form, made here in a temporary folder) plays as the song does;
- an empty file, a text file and a file too large to be a song, named .mid, are listed but
  never named as playing, whether start-up draws one or the player picks one from Select
  Song..., and the player who picks one is told the file and why (read through AT-SPI, as a
  screen reader reads the dialogs).

    e2e_songs_by_others.py PROGRAM SHIPPED_SONGS_FOLDER transitions|loudness

"transitions" runs the first two and the last (the start, the fades and the files that are no
songs), "loudness" the two between.
"""

import array
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from xsession import XSession  # noqa: E402

OPENMSX = "/usr/share/games/openttd/baseset/openmsx"
# Silent for its first second and a half: whatever sounds before its first note is not its own.
QUIET_START = "moo_redfarn.mid"
LOUDNESS_SONGS = [("shipped", "Turkish March.mid"), ("openmsx", "city_blues_redfarn.mid"),
                  ("shipped", "Ode to Joy.mid"), ("shipped", "Scarborough Fair.mid"),
                  ("openmsx", "keep_on_rolling.mid"), ("openmsx", "flying_scotsman.mid")]
RMID_SONG = "city_blues_redfarn.mid"

RATE = 44100
AUDIBLE = 1e-3  # -60 dBFS
SILENT_RMS = 1e-4  # -80 dBFS
LAST_MILLISECOND_PEAK = 0.03
FIRST_SAMPLE_PEAK = 0.03
MOST_DECIBELS_APART = 3.0
RMID_MOST_DECIBELS_APART = 1.0
LOUDNESS_FROM, LOUDNESS_TO = 3.0, 23.0
# What sounded before the song's own first note was followed by silence before the song (850 ms
# of it in moo_redfarn); a busy machine may drop a period of the stream, a tenth of a second
# or two, which is no such silence.
LEFTOVER_GAP = 0.3
SAME_SOUND = 0.8  # correlation of the same notes, rendered twice and recorded
LIMIT = 60  # seconds for anything awaited; far above what a busy machine needs
TOO_LARGE = 17 * 1024 * 1024

failures = []


def check(condition, message):
    print(("ok: " if condition else "FAIL: ") + message, flush=True)
    if not condition:
        failures.append(message)
    return condition


def frames(seconds):
    return int(seconds * RATE)


class Monitor:
    """What reaches the sink, recorded from its monitor for the whole test: both channels, as
    floats. A stream of zeros keeps the sink running, so the recording goes on in step with
    the clock and a frame's index tells when it reached the sink."""

    def __init__(self, env):
        self.zeros = subprocess.Popen(
            ["pacat", "--latency-msec=10", "--raw", "--format=s16le", "--rate=44100", "--channels=2"],
            stdin=open("/dev/zero", "rb"), env=env)
        self.parec = subprocess.Popen(
            ["parec", "--latency-msec=10", "-d", env["SOUND_SINK"] + ".monitor", "--raw",
             "--format=float32le", f"--rate={RATE}", "--channels=2"],
            stdout=subprocess.PIPE, env=env)
        self.data = bytearray()
        self.lock = threading.Lock()
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()

    def read(self):
        while True:
            chunk = os.read(self.parec.stdout.fileno(), 65536)
            if not chunk:
                return
            with self.lock:
                self.data += chunk

    def frames(self):
        with self.lock:
            return len(self.data) // 8

    def wait_for(self, frame):
        deadline = time.monotonic() + LIMIT
        while self.frames() < frame:
            if time.monotonic() > deadline:
                raise RuntimeError(f"the recording stopped at frame {self.frames()}")
            time.sleep(0.02)

    def samples(self, start, end):
        """Interleaved left and right samples of frames start to end."""
        self.wait_for(end)
        with self.lock:
            chunk = bytes(self.data[start * 8:end * 8])
        values = array.array("f")
        values.frombytes(chunk)
        return values

    def end(self):
        for process in (self.parec, self.zeros):
            process.kill()
            process.wait()


def peak(samples):
    return max((abs(x) for x in samples), default=0.0)


def rms(samples):
    return math.sqrt(sum(x * x for x in samples) / len(samples)) if samples else 0.0


def decibels(value):
    return 20 * math.log10(value) if value > 0 else -200.0


def first_audible(samples, offset=0):
    """Index of the first frame at or past offset with a sample above AUDIBLE; None for none."""
    for i in range(offset * 2, len(samples)):
        if abs(samples[i]) > AUDIBLE:
            return i // 2
    return None


def first_quiet(samples, offset, window=frames(0.05)):
    """The first frame at or past offset that begins a stretch of window frames with nothing
    audible; None for none."""
    run = 0
    for frame in range(offset, len(samples) // 2):
        loud = abs(samples[2 * frame]) > AUDIBLE or abs(samples[2 * frame + 1]) > AUDIBLE
        run = 0 if loud else run + 1
        if run == window:
            return frame - window + 1
    return None


def longest_gap(samples, start, seconds, window=frames(0.1)):
    """The longest stretch, in seconds, of tenths of a second in a row in which nothing is
    audible, from start on."""
    longest = run = 0
    for at in range(start, start + frames(seconds) - window + 1, window):
        run = run + 1 if rms(samples[2 * at:2 * (at + window)]) <= AUDIBLE else 0
        longest = max(longest, run)
    return longest * window / RATE


def likeness(samples, at, reference, reach=frames(0.002)):
    """How alike the left channel from frame at on is to the reference (left samples), shifted
    by up to reach frames either way: the best normalised correlation, 1 for the same sound."""
    best = 0.0
    norm = math.sqrt(sum(x * x for x in reference))
    for shift in range(-reach, reach + 1):
        part = [samples[2 * (at + shift + i)] for i in range(len(reference))]
        scale = norm * math.sqrt(sum(x * x for x in part))
        if scale > 0:
            best = max(best, sum(a * b for a, b in zip(part, reference)) / scale)
    return best


def largest_step(samples, start, end):
    step = 0.0
    for channel in (0, 1):
        for frame in range(max(start, 1), end):
            step = max(step, abs(samples[2 * frame + channel] - samples[2 * frame - 2 + channel]))
    return step


def wait_for_focus(session, window):
    """Waits until the window has the keyboard, so that the keys sent next reach it."""
    deadline = time.monotonic() + LIMIT
    while session.run("xdotool", "getwindowfocus").strip() != window:
        if time.monotonic() > deadline:
            raise RuntimeError(f"window {window} did not get the keyboard")
        time.sleep(0.05)


class Game:
    """A copy of the program with the given songs beside it, running in the session."""

    def __init__(self, session, program, songs, work):
        self.folder = tempfile.mkdtemp(dir=work)
        os.makedirs(os.path.join(self.folder, "Canciones"))
        shutil.copy(program, os.path.join(self.folder, "brivando"))
        for name, source in songs.items():
            target = os.path.join(self.folder, "Canciones", name)
            if callable(source):
                source(target)
            else:
                shutil.copy(source, target)
        self.session = session
        self.process = session.start([os.path.join(self.folder, "brivando")],
                                     {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
        self.window = session.wait_for_window("Brivando")
        x, y, _, _ = session.geometry(self.window)
        self.menu_bar = (x + 12, y + 10)

    def audio(self, steps_up):
        """Opens the Audio menu and highlights the item that many steps up from its top (going
        up wraps round to the bottom): 1 Select Song..., 2 Stop Song, 3 Play Random Song,
        4 Play/Restart Default Song. Return then chooses it."""
        self.session.open_menu(*self.menu_bar)
        before = self.session.program_windows()
        self.session.key("Right")
        deadline = time.monotonic() + LIMIT
        while self.session.program_windows() == before:
            if time.monotonic() > deadline:
                raise RuntimeError("the Audio menu did not open")
            time.sleep(0.05)
        self.session.key(*["Up"] * steps_up)

    def choose(self, steps_up):
        self.audio(steps_up)
        self.session.key("Return")

    def end(self):
        self.process.kill()
        self.process.wait()
        shutil.rmtree(self.folder)


def start_up_and_restart(session, monitor, program, work):
    """A song not shipped, at start-up and after Play/Restart Default Song; then Stop Song."""
    print(f"-- {QUIET_START} alone: start-up, Play/Restart Default Song, Stop Song", flush=True)
    launched = monitor.frames()
    game = Game(session, program, {QUIET_START: os.path.join(OPENMSX, QUIET_START)}, work)
    try:
        deadline = time.monotonic() + LIMIT
        start = None
        while start is None and time.monotonic() < deadline:
            listened = monitor.frames()
            start = first_audible(monitor.samples(launched, listened))
        if not check(start is not None, "the song sounds after start-up"):
            return
        start += launched
        after = monitor.samples(start, start + frames(1.5))
        onset = next(i for i, x in enumerate(after) if abs(x) > AUDIBLE)
        print(f"first sound {(start - launched) / RATE:.2f} s after the launch; its first "
              f"audible sample {abs(after[onset]):.3f}, then peak {peak(after[:frames(0.0005) * 2]):.3f}"
              f" in half a millisecond")
        check(abs(after[onset]) < FIRST_SAMPLE_PEAK, "the first sound starts without a jump")
        gap = longest_gap(monitor.samples(start, start + frames(1.0)), 0, 1.0)
        check(gap < LEFTOVER_GAP, f"the first sound is the song's own first note, going on: no "
                                  f"silence after it (the longest lasts {gap:.1f} s)")
        first_note = [after[2 * i] for i in range(frames(0.1))]

        # Play/Restart Default Song, once the song has played a while.
        monitor.wait_for(start + frames(3.0))
        music = monitor.frames() - frames(2.0)
        game.audio(4)
        chosen = monitor.frames()
        session.key("Return")
        samples_from = music
        recorded = monitor.samples(samples_from, chosen + frames(6.0))
        own_step = largest_step(recorded, 0, chosen - samples_from)
        # The song's rest after the fade, longer than any period a busy machine drops.
        faded = first_quiet(recorded, chosen - samples_from, frames(LEFTOVER_GAP))
        if not check(faded is not None, "the song stops for the restart"):
            return
        last = max(i for i in range(2 * faded) if abs(recorded[i]) > AUDIBLE) // 2
        tail = recorded[2 * (last - frames(0.001)):2 * (last + 1)]
        switch_step = largest_step(recorded, last - frames(0.01), last + 1)
        print(f"restart: the music's own largest step {own_step:.3f}; at its end {switch_step:.3f},"
              f" peak of its last millisecond {peak(tail):.3f}")
        check(peak(tail) < LAST_MILLISECOND_PEAK, "the song fades out at the restart")
        check(switch_step <= own_step, "the restart makes no step larger than the music's own")
        again = first_audible(recorded, faded)
        if not check(again is not None, "the song sounds again after the restart"):
            return
        alike = likeness(recorded, again, first_note)
        print(f"restart: silence for {(again - faded) / RATE:.2f} s, then a sound {alike:.2f} alike"
              " to the song's first note at start-up")
        check(alike > SAME_SOUND, "after the restart the first sound is the song's first note")
        gap = longest_gap(recorded, again, 1.0)
        check(gap < LEFTOVER_GAP, f"after the restart the song goes on from its first sound (the "
                                  f"longest silence lasts {gap:.1f} s)")
        check(abs(recorded[2 * again]) < FIRST_SAMPLE_PEAK or abs(recorded[2 * again + 1]) < FIRST_SAMPLE_PEAK,
              "after the restart the first sound starts without a jump")

        # Stop Song, while the song plays.
        restarted = samples_from + again
        monitor.wait_for(restarted + frames(2.0))
        game.audio(2)
        chosen = monitor.frames()
        session.key("Return")
        recorded = monitor.samples(chosen - frames(2.0), chosen + frames(3.0))
        at = frames(2.0)
        sounding = [i // 2 for i in range(2 * at, len(recorded)) if abs(recorded[i]) > AUDIBLE]
        if not check(bool(sounding), "the song was playing when Stop Song came"):
            return
        last = sounding[-1]
        tail = recorded[2 * (last - frames(0.001)):2 * (last + 1)]
        own_step = largest_step(recorded, 0, at)
        stop_step = largest_step(recorded, last - frames(0.01), last + 1)
        print(f"Stop Song: the last sound {(last - at) / RATE * 1000:.0f} ms after the key; "
              f"peak of its last millisecond {peak(tail):.3f}; step {stop_step:.3f} against "
              f"the music's {own_step:.3f}")
        check(peak(tail) < LAST_MILLISECOND_PEAK, "Stop Song fades the song out")
        check(stop_step <= own_step, "Stop Song makes no step larger than the music's own")
        check(rms(recorded[2 * (last + 1):]) < SILENT_RMS, "silence after Stop Song")
    finally:
        game.end()


def loudness(session, monitor, program, work, name, source):
    """Both channels' RMS at the sink from LOUDNESS_FROM to LOUDNESS_TO seconds after start-up,
    in dBFS."""
    launched = monitor.frames()
    game = Game(session, program, {name: source}, work)
    try:
        samples = monitor.samples(launched + frames(LOUDNESS_FROM), launched + frames(LOUDNESS_TO))
        return decibels(rms(samples))
    finally:
        game.end()


def write_rmid(source):
    """Writes source's song wrapped as Windows writes an RMID file, with a title first."""
    def write(target):
        with open(source, "rb") as song:
            midi = song.read()
        title = b"INFOINAM" + struct.pack("<I", 7) + b"a song\0"

        def chunk(kind, contents):
            return kind + struct.pack("<I", len(contents)) + contents + b"\0" * (len(contents) % 2)
        body = b"RMID" + chunk(b"LIST", title) + chunk(b"data", midi)
        with open(target, "wb") as rmid:
            rmid.write(b"RIFF" + struct.pack("<I", len(body)) + body)
    return write


def equal_loudness(session, monitor, program, work, shipped):
    print("-- loudness, each song alone, both channels' RMS 3-23 s after start-up", flush=True)
    levels = {}
    for origin, name in LOUDNESS_SONGS:
        source = os.path.join(shipped if origin == "shipped" else OPENMSX, name)
        levels[name] = loudness(session, monitor, program, work, name, source)
        print(f"{name:28} {levels[name]:6.1f} dBFS ({origin})", flush=True)
    spread = max(levels.values()) - min(levels.values())
    check(spread <= MOST_DECIBELS_APART,
          f"{spread:.1f} dB from the quietest song to the loudest (at most {MOST_DECIBELS_APART})")
    rmid = loudness(session, monitor, program, work, "rmid.mid", write_rmid(os.path.join(OPENMSX, RMID_SONG)))
    print(f"{'RMID copy of ' + RMID_SONG:28} {rmid:6.1f} dBFS")
    check(abs(rmid - levels[RMID_SONG]) <= RMID_MOST_DECIBELS_APART,
          f"the RMID copy plays as loud as the song ({rmid - levels[RMID_SONG]:+.1f} dB)")


def unplayable_songs(session, monitor, program, work):
    """Files that are no songs: never named as playing; the player who picks one is told why."""
    print("-- an empty file, a text file and a file too large, named .mid", flush=True)

    def empty(target):
        open(target, "wb").close()

    def text(target):
        with open(target, "w") as readme:
            readme.write("These are my songs.\n")

    def too_large(target):
        with open(target, "wb") as huge:
            huge.write(b"MThd")
            huge.truncate(TOO_LARGE)
    files = {"empty.mid": (empty, "the file is empty"),
             "huge.mid": (too_large, "the file is too large to be a song"),
             "readme.mid": (text, "it is not a MIDI file")}
    launched = monitor.frames()
    game = Game(session, program, {name: make for name, (make, _) in files.items()}, work)
    import pyatspi  # reaches the bus of the session's environment, set in main()
    try:
        def application():
            for app in pyatspi.Registry.getDesktop(0):
                if app is not None and app.get_process_id() == game.process.pid:
                    return app
            return None

        def wait_for_node(condition):
            deadline = time.monotonic() + LIMIT
            while time.monotonic() < deadline:
                app = application()
                found = pyatspi.findAllDescendants(app, lambda node: node is not None and condition(node)) \
                    if app is not None else []
                if found:
                    return found[0]
                time.sleep(0.05)
            return None

        def wait_for_text(pattern):
            node = wait_for_node(lambda node: pattern in (node.name or ""))
            return node.name if node is not None else None

        samples = monitor.samples(launched + frames(1.0), launched + frames(4.0))
        print(f"start-up: RMS {rms(samples):.2g} at the sink")
        check(rms(samples) < SILENT_RMS, "start-up draws a file that is no song: silence")

        def select_song():
            game.choose(1)
            wait_for_focus(session, session.wait_for_window("Select Song"))
            return wait_for_text("Now playing")

        status = select_song()
        check(status == "Now playing: (none)", f"after start-up Select Song... says '{status}'")
        for name, (_, why) in sorted(files.items()):
            # A double click on the row plays it, where the screen shows it.
            row = wait_for_node(lambda node: node.getRole() == pyatspi.ROLE_LIST_ITEM
                                and node.name == name[:-len(".mid")])
            if not check(row is not None, f"the dialog lists {name}"):
                continue
            extents = row.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            session.run("xdotool", "mousemove", str(extents.x + extents.width // 2),
                        str(extents.y + extents.height // 2), "click", "--repeat", "2", "--delay", "80", "1")
            try:
                wait_for_focus(session, session.wait_for_window("Cannot Play Song", timeout=LIMIT))
            except RuntimeError:
                check(False, f"picking {name} tells the player why it does not play")
                status = select_song()
                continue
            message = wait_for_text("cannot be played")
            check(message == f"The song \u201c{name}\u201d cannot be played: {why}.",
                  f"picking {name}, the player is told: '{message}'")
            session.key("Return")
            check(session.window_gone("Cannot Play Song", timeout=LIMIT), "the message closes")
            status = select_song()
            check(status == "Now playing: (none)", f"after picking {name} Select Song... says '{status}'")
    finally:
        game.end()


def main():
    program, shipped, part = sys.argv[1], sys.argv[2], sys.argv[3]
    if part not in ("transitions", "loudness"):
        sys.exit(__doc__)
    if not os.path.isdir(OPENMSX):
        sys.exit(f"FAIL: no songs by others at {OPENMSX}: install openttd-openmsx")
    session = XSession(session_bus=True, sound=True)
    work = tempfile.mkdtemp(prefix="brivando-songs-by-others.")
    monitor = None
    try:
        os.environ.update(session.env)
        monitor = Monitor(session.env)
        monitor.wait_for(frames(0.5))
        if part == "transitions":
            start_up_and_restart(session, monitor, program, work)
            unplayable_songs(session, monitor, program, work)
        else:
            equal_loudness(session, monitor, program, work, shipped)
    finally:
        if monitor:
            monitor.end()
        session.close()
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print(f"{len(failures)} failed: " + "; ".join(failures))
        sys.exit(1)
    print("PASS")


if __name__ == "__main__":
    main()
