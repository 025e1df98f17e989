#!/usr/bin/env python3
"""Moves the drum part of a standard MIDI file from the General MIDI drum channel to three
light percussion instruments of the melodic bank, in place.

FluidSynth loads every sample of a drum kit as soon as the song selects it: each kit of
FluidR3_GM takes 11 MB, for the three or four drums a song of ours plays. A taiko drum, a
melodic tom and a woodblock take 0.4 MB together. abc2midi can only put a drum pattern on the
drum channel, so make-songs.sh moves it afterwards.

Usage: light-percussion.py <file.mid>
"""

import struct
import sys

DRUM_CHANNEL = 9
# The channel, General MIDI program and key each drum moves to; channels 0-2 carry the
# melody, the chords and the bass.
BASS_DRUM = (3, 116, 45)  # Taiko Drum
SNARE = (4, 117, 60)  # Melodic Tom
TICK = (5, 115, 76)  # Woodblock: hi-hats, cymbals, shakers, wood blocks
BY_DRUM = {35: BASS_DRUM, 36: BASS_DRUM, 37: SNARE, 38: SNARE, 39: SNARE, 40: SNARE}
INSTRUMENTS = (BASS_DRUM, SNARE, TICK)


def read_variable_length(data, position):
    value = 0
    while True:
        byte = data[position]
        position += 1
        value = (value << 7) | (byte & 0x7F)
        if not byte & 0x80:
            return value, position


def variable_length(value):
    groups = [value & 0x7F]
    while value > 0x7F:
        value >>= 7
        groups.append((value & 0x7F) | 0x80)
    return bytes(reversed(groups))


def read_track(data):
    """The events of a track as (tick, bytes with their status byte), and its end tick."""
    events, tick, position, running = [], 0, 0, 0
    while position < len(data):
        delta, position = read_variable_length(data, position)
        tick += delta
        start = position
        status = data[position]
        if status == 0xFF:
            kind = data[position + 1]
            length, position = read_variable_length(data, position + 2)
            position += length
            if kind == 0x2F:
                return events, tick
            events.append((tick, data[start:position]))
        elif status in (0xF0, 0xF7):
            length, position = read_variable_length(data, position + 1)
            position += length
            events.append((tick, data[start:position]))
            running = 0
        else:
            if status & 0x80:
                running = status
                position += 1
            elif not running:
                sys.exit("a data byte without a status")
            size = 1 if running & 0xF0 in (0xC0, 0xD0) else 2
            events.append((tick, bytes([running]) + data[position:position + size]))
            position += size
    return events, tick


def write_track(events, end_tick):
    out, tick = bytearray(), 0
    for event_tick, event in events:
        out += variable_length(event_tick - tick) + event
        tick = event_tick
    out += variable_length(max(end_tick, tick) - tick) + b"\xFF\x2F\x00"
    return b"MTrk" + struct.pack(">I", len(out)) + bytes(out)


def moved(event):
    """The event as the percussion instruments play it."""
    status = event[0]
    if status & 0x0F != DRUM_CHANNEL or status >= 0xF0:
        return [event]
    kind = status & 0xF0
    if kind in (0x80, 0x90):
        channel, _, key = BY_DRUM.get(event[1], TICK)
        return [bytes([kind | channel, key, event[2]])]
    # Controllers and the like apply to every percussion channel.
    return [bytes([kind | channel]) + event[1:] for channel, _, _ in INSTRUMENTS]


def main(path):
    with open(path, "rb") as file:
        data = file.read()
    if data[:4] != b"MThd":
        sys.exit(f"{path}: not a standard MIDI file")
    header_end = 8 + struct.unpack(">I", data[4:8])[0]
    out, position = bytearray(data[:header_end]), header_end
    while position < len(data):
        chunk_id = data[position:position + 4]
        length = struct.unpack(">I", data[position + 4:position + 8])[0]
        body = data[position + 8:position + 8 + length]
        position += 8 + length
        if chunk_id != b"MTrk":
            out += chunk_id + struct.pack(">I", length) + body
            continue
        events, end_tick = read_track(body)
        if any(e[0] < 0xF0 and e[0] & 0x0F == DRUM_CHANNEL for _, e in events):
            programs = [(0, bytes([0xC0 | channel, program])) for channel, program, _ in INSTRUMENTS]
            events = programs + [(tick, new) for tick, event in events for new in moved(event)]
        out += write_track(events, end_tick)
    with open(path, "wb") as file:
        file.write(out)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
