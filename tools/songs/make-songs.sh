#!/usr/bin/env bash
# Turns every ABC arrangement in tools/songs/ into songs/<Title>.mid and
# checks each result: a Standard MIDI File, 60-180 s of music when rendered
# with the General MIDI soundfont, audible, and free of clipping.
#
# Usage: tools/songs/make-songs.sh [--check]
#   --check  only verify that the committed .mid files match their sources.
#
# Needs Debian's abcmidi, fluidsynth, sox, fluid-soundfont-gm and python3.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
readonly here root
readonly out_dir="$root/songs"
readonly soundfont="${SOUNDFONT:-/usr/share/sounds/sf2/default-GM.sf2}"

# The game loops each song, so a song should be long enough not to repeat
# every few seconds and short enough that the list changes now and then.
readonly min_seconds=60
readonly max_seconds=180
# A rendering quieter than this is taken for silence (sox RMS, full scale 1.0).
readonly min_rms=0.005
readonly sample_rate=44100

check_only=false
case "${1:-}" in
    "") ;;
    --check) check_only=true ;;
    *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac

die() { echo "make-songs: $*" >&2; exit 1; }

for tool in abc2midi fluidsynth sox soxi python3; do
    command -v "$tool" >/dev/null || die "$tool not found (apt-get install abcmidi fluidsynth sox)"
done
[[ -r "$soundfont" ]] || die "soundfont $soundfont not found (apt-get install fluid-soundfont-gm)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

shopt -s nullglob
sources=("$here"/*.abc)
(( ${#sources[@]} > 0 )) || die "no .abc files in $here"

# Pulls one numeric field out of `sox -n stat` output.
stat_field() { awk -F: -v key="$1" '$1 ~ key { gsub(/ /, "", $2); print $2 }' "$2"; }

failures=0
summary=()
for abc in "${sources[@]}"; do
    title="$(basename "$abc" .abc)"
    [[ "$title" =~ ^[A-Za-z][A-Za-z\ ]*$ ]] || die "\"$title\": song titles use plain letters and blanks only"
    built="$work/$title.mid"
    log="$work/$title.log"

    # -NCOM keeps the source comments out of the MIDI file.
    if ! abc2midi "$abc" 1 -NCOM -o "$built" >"$log" 2>&1; then
        cat "$log" >&2
        die "$title: abc2midi failed"
    fi
    # abc2midi reports problems on stdout and still exits 0: treat any
    # error or warning as a failure so the sources stay clean.
    if grep -Ei '^(error|warning)' "$log" >&2; then
        die "$title: abc2midi reported problems"
    fi

    [[ "$(head -c 4 "$built")" == "MThd" ]] || die "$title: output is not a Standard MIDI File"
    # The drum kit would cost the game 11 MB of samples: light percussion instead.
    python3 "$here/light-percussion.py" "$built" || die "$title: could not move the drums"
    if command -v file >/dev/null; then
        file -b "$built" | grep -q '^Standard MIDI data' || die "$title: file(1) does not see Standard MIDI data"
    fi

    wav="$work/$title.wav"
    fluidsynth -q -ni -F "$wav" -r "$sample_rate" "$soundfont" "$built" >/dev/null 2>&1 \
        || die "$title: fluidsynth could not render it"
    seconds="$(soxi -D "$wav")"
    sox "$wav" -n stat 2>"$work/stat.txt"
    rms="$(stat_field '^RMS +amplitude' "$work/stat.txt")"
    peak_max="$(stat_field '^Maximum amplitude' "$work/stat.txt")"
    peak_min="$(stat_field '^Minimum amplitude' "$work/stat.txt")"

    problems=""
    awk -v s="$seconds" -v lo="$min_seconds" -v hi="$max_seconds" 'BEGIN { exit !(s >= lo && s <= hi) }' \
        || problems+=" duration ${seconds}s outside ${min_seconds}-${max_seconds}s;"
    awk -v r="$rms" -v lo="$min_rms" 'BEGIN { exit !(r > lo) }' \
        || problems+=" RMS $rms too quiet;"
    awk -v a="$peak_max" -v b="$peak_min" 'BEGIN { exit !(a < 1.0 && b > -1.0) }' \
        || problems+=" clipping (peaks $peak_min/$peak_max);"

    target="$out_dir/$title.mid"
    if $check_only; then
        cmp -s "$built" "$target" || problems+=" songs/$title.mid is missing or out of date;"
    elif ! cmp -s "$built" "$target"; then
        # Only touch files whose bytes change, so rebuilds do not re-copy.
        cp "$built" "$target"
    fi

    if [[ -n "$problems" ]]; then
        echo "FAIL $title:$problems" >&2
        failures=$((failures + 1))
    fi
    summary+=("$(printf '%-20s %6.1f s  RMS %.3f  peak %.3f' "$title" "$seconds" "$rms" \
        "$(awk -v a="$peak_max" -v b="$peak_min" 'BEGIN { print (a > -b ? a : -b) }')")")
done

# A .mid without a source would linger in the game's list forever.
for mid in "$out_dir"/*.mid; do
    title="$(basename "$mid" .mid)"
    if [[ ! -f "$here/$title.abc" ]]; then
        if $check_only; then
            echo "FAIL songs/$title.mid has no source in tools/songs/" >&2
            failures=$((failures + 1))
        else
            rm -- "$mid"
            echo "removed songs/$title.mid (no source)"
        fi
    fi
done

printf '%s\n' "${summary[@]}"
(( failures == 0 )) || die "$failures song(s) failed the checks"
