#!/usr/bin/env bash
# Installs what is missing, builds, and then either starts the program
# ("run", Release tree), runs every test ("test", sanitizer tree) or makes
# the Debian package of the Release tree ("package", build/package/).
set -euo pipefail

mode=${1:-run}
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

packages=(
    cmake g++ ninja-build pkg-config
    qt6-base-dev qt6-image-formats-plugins
    fonts-liberation fonts-dejavu-core
    libavformat-dev libavcodec-dev libavfilter-dev libswscale-dev libswresample-dev libavutil-dev
    libsdl2-dev libsodium-dev zlib1g-dev
    libgtest-dev libbenchmark-dev
    ffmpeg xvfb xauth dbus-daemon strace
    clang-format
    desktop-file-utils appstream libxml2-utils shared-mime-info libglib2.0-bin help2man
    dpkg-dev file
)

install_missing() {
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
    done
    if ((${#missing[@]})); then
        echo "setup: installing ${missing[*]}"
        local sudo=()
        [ "$(id -u)" -eq 0 ] || sudo=(sudo)
        "${sudo[@]}" apt-get update -qq
        DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

configure_and_build() {
    local dir=$1
    shift
    # A compiler cache, when installed, makes rebuilds of other checkouts cheap.
    local launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    cmake -S "$root" -B "$dir" -G Ninja "${launcher[@]}" "$@"
    cmake --build "$dir" -j "$jobs"
}

install_missing

case "$mode" in
run)
    configure_and_build "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DTESSALY_TESTS=OFF
    program="$root/build/release/bin/tessaly"
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
        echo "setup: no display found; starting on a virtual X display (xvfb-run)"
        exec xvfb-run -a -s "-screen 0 1280x800x24" "$program"
    fi
    exec "$program"
    ;;
test)
    # The source layout is part of the test: a file that differs from
    # .clang-format fails the run before anything is built.
    "$root/tools/check_format.sh"
    configure_and_build "$root/build/test" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALY_SANITIZE=ON
    export QT_QPA_PLATFORM=offscreen
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    export LSAN_OPTIONS=suppressions=$root/tools/lsan.supp:print_suppressions=0
    cd "$root/build/test"
    ctest --output-on-failure -j "$jobs"
    ;;
package)
    configure_and_build "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DTESSALY_TESTS=OFF
    rm -f "$root"/build/package/tessaly_*.deb
    (cd "$root/build/release" && cpack -G DEB -B "$root/build/package")
    deb=$(ls "$root"/build/package/tessaly_*.deb)
    echo "setup: made $deb; install it with: sudo apt-get install $deb"
    ;;
*)
    echo "usage: $0 run|test|package" >&2
    exit 2
    ;;
esac
