#!/usr/bin/env bash
# Brivando's one entry point for players and developers on Debian 12:
#   ./dev.sh play       install what is missing, build (Release) and start the game
#   ./dev.sh test       install what is missing, build and run every test
#   ./dev.sh sanitize   the same tests in an AddressSanitizer + UBSan build
#   ./dev.sh fuzz       build the fuzzers with clang and run each for a while
#   ./dev.sh bench      build (Release) and run the benchmarks; fails when a target is missed
#   ./dev.sh gate       the short start-up, music and exit benchmarks CI runs, wide margins
#   ./dev.sh package    build the Debian package into build-deb/, check it with lintian
#   ./dev.sh check      the sources' own checks: formatting, the walls between the folders,
#                       and songs and artwork against what their sources make
# BRIVANDO_WERROR=ON in the environment turns compiler warnings into errors (CI does).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$here"

jobs="$(nproc)"

build_packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev libgl-dev libfluidsynth-dev libasound2-dev
    fluid-soundfont-gm fonts-dejavu-core
)
package_packages=(dpkg-dev file lintian)
check_packages=(
    clang-format
    abcmidi fluidsynth sox python3 fluid-soundfont-gm
    fonts-noto-color-emoji
)
test_packages=(
    googletest libgtest-dev libgmock-dev
    xvfb xauth xdotool x11-utils x11-apps imagemagick libxcb1-dev openbox wmctrl
    pulseaudio pulseaudio-utils sox fluidsynth abcmidi openttd-openmsx
    pipewire wireplumber pipewire-pulse dbus
    at-spi2-core python3-pyatspi orca speech-dispatcher speech-dispatcher-espeak-ng espeak-ng
    weston qt6-wayland
    desktop-file-utils appstream man-db dpkg-dev file python3
    clang libclang-rt-14-dev
)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing() {
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        as_root apt-get update
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
    fi
}

configure() {
    local dir="$1"
    shift
    cmake -S . -B "$dir" -G Ninja -DBRIVANDO_WERROR="${BRIVANDO_WERROR:-OFF}" "$@"
}

configure_and_build() {
    configure "$@"
    cmake --build "$1" --parallel "$jobs"
}

run_tests() {
    local dir="$1"
    ctest --test-dir "$dir" --output-on-failure --parallel "$jobs"
}

# Prints the includes in the given files that match pattern, after a message; fails if any.
no_includes() { # message, pattern, pathspec...
    local message="$1" pattern="$2" found
    shift 2
    found="$(git grep -n -E "^\s*#\s*include\s*[\"<]$pattern" -- "$@" || true)"
    [ -z "$found" ] || { echo "$message:" >&2; echo "$found" >&2; return 1; }
}

# The walls between the folders, as the includes spell them: across folders from the project's
# root ("platform/MemIniFile.h"), within one by the bare name. The compiler holds the wall
# between the logic and the windows: the logic libraries of game/, history/ and music/ link Qt
# Core alone, so a widget or GUI header included by its class name (<QWidget>) is not found
# there; what is checked here is that no header is included by its module's path
# (<QtWidgets/QWidget>), which Qt Core's include path would find.
check_walls() {
    local held=0
    no_includes "platform/ includes nothing of the folders that build on it" \
        '([^">]*/)?(\.\.|app|game|history|music|midi)/' platform/ || held=1
    no_includes "only the program's entry point, app/main.cpp, knows the MIDI engine in midi/" \
        '([^">]*/)?midi/' app game history music platform ':!app/main.cpp' || held=1
    no_includes "Qt's headers are included by their class names, so that the logic of game/, history/ and music/ cannot reach the widgets" \
        'Qt[A-Za-z0-9]*/' || held=1
    return "$held"
}

case "${1:-}" in
play)
    install_missing "${build_packages[@]}"
    configure_and_build build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
    exec build/app/brivando
    ;;
test)
    install_missing "${build_packages[@]}" "${test_packages[@]}"
    configure_and_build build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo
    run_tests build-test
    ;;
sanitize)
    install_missing "${build_packages[@]}" "${test_packages[@]}"
    configure_and_build build-asan -DCMAKE_BUILD_TYPE=Debug -DBRIVANDO_SANITIZE=ON
    ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$here/tests/lsan.supp:print_suppressions=0" \
        UBSAN_OPTIONS=print_stacktrace=1 run_tests build-asan
    ;;
fuzz)
    install_missing "${build_packages[@]}" "${test_packages[@]}"
    CXX=clang++ configure_and_build build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRIVANDO_FUZZ=ON -DBUILD_TESTING=OFF
    cmake --build build-fuzz --target fuzz-run
    ;;
bench)
    install_missing "${build_packages[@]}" "${test_packages[@]}"
    configure_and_build build-bench -DCMAKE_BUILD_TYPE=Release
    python3 bench/run_all.py build-bench
    ;;
gate)
    install_missing "${build_packages[@]}" "${test_packages[@]}"
    configure build-bench -DCMAKE_BUILD_TYPE=Release
    cmake --build build-bench --parallel "$jobs" --target brivando startup_bench minimal_window
    python3 bench/run_all.py build-bench --gate
    ;;
package)
    install_missing "${build_packages[@]}" "${package_packages[@]}"
    # Built with the flags Debian builds its own packages with: hardening, reproducible paths.
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    # One commit gives one package, byte for byte, wherever and whenever it is built: every time
    # recorded in it (the resources' in the program, rcc's; the files' in the archive, cpack's)
    # is the commit's, or the changelog's outside a git checkout.
    if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
        SOURCE_DATE_EPOCH="$(git log -1 --format=%ct 2>/dev/null ||
            dpkg-parsechangelog -l packaging/changelog -STimestamp)"
    fi
    export SOURCE_DATE_EPOCH
    # What was built for another time is built again.
    epoch_stamp=build-deb/source-date-epoch
    if [ -f "$epoch_stamp" ] && [ "$(cat "$epoch_stamp")" != "$SOURCE_DATE_EPOCH" ]; then
        cmake --build build-deb --target clean
    fi
    configure_and_build build-deb -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        -DBRIVANDO_DEBIAN_PACKAGE=ON \
        -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
        -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
    echo "$SOURCE_DATE_EPOCH" >"$epoch_stamp"
    (cd build-deb && cpack -G DEB)
    # Info tags are shown; any warning or error fails.
    lintian --fail-on error,warning --display-info build-deb/brivando_*.deb
    ;;
check)
    install_missing "${build_packages[@]}" "${check_packages[@]}"
    # Every tracked C++ file as clang-format writes it.
    git ls-files -z '*.c' '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
    check_walls
    # The committed songs and artwork are what their sources make.
    tools/songs/make-songs.sh --check
    cmake -S tools/artwork -B build-art -G Ninja
    cmake --build build-art --parallel "$jobs"
    QT_QPA_PLATFORM=offscreen build-art/brivando-artwork assets --compare
    ;;
*)
    sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac
