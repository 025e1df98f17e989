#!/bin/bash
# How soon the program ends after File > Exit or its close box while its sound server does not
# answer: one that accepts the connection and never says a word, and one stopped in the middle
# of a song. tests/music/e2e_exit.sh closes the program in each of these ways, each round in a
# session of its own; the median of every close over the rounds is printed beside its target,
# with the slowest, and the exit status is 1 when it is missed.
#
# Usage: exit_time.sh <path of the brivando program> [rounds, 3 by default] [target in ms]
set -euo pipefail

program=$1
rounds=${2:-3}
target_ms=${3:-1000}
[[ -x $program ]] || { echo "no program at $program" >&2; exit 1; }

times=()
for ((round = 1; round <= rounds; ++round)); do
    output=$("$(dirname "$0")/../../tests/music/e2e_exit.sh" "$program") ||
        { echo "$output" >&2; echo "round $round of the exit test failed" >&2; exit 1; }
    echo "$output" | grep "ended after"
    while read -r elapsed; do
        times+=("$elapsed")
    done < <(echo "$output" | sed -n 's/.*: ended after \([0-9]*\) ms .*/\1/p')
done

python3 - "$target_ms" "${times[@]}" <<'PYTHON'
import statistics, sys

target, times = int(sys.argv[1]), [int(value) for value in sys.argv[2:]]
median = statistics.median(times)
verdict = "met" if median <= target else "MISSED"
print(f"slowest of the {len(times)} closes: {max(times)} ms")
print(f"exit with a sound server that does not answer, median {median:.0f} ms "
      f"(target <= {target} ms: {verdict})")
sys.exit(0 if verdict == "met" else 1)
PYTHON
