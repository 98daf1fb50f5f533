# Sourced by the project's scripts: installs what the build needs, finds JUCE and sets up ccache.
# shellcheck shell=bash

VEY_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
VEY_JUCE_VERSION=8.0.4

# Debian packages the build and the tests need (a font too: the framework cannot paint text without one;
# ALSA's and JACK's headers for the live input, libFLAC's for reading FLAC files).
VEY_PACKAGES=(cmake ninja-build g++ pkgconf git
    libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev libfreetype-dev libfontconfig1-dev libpng-dev
    fonts-dejavu-core libgtest-dev libgmock-dev libbenchmark-dev ccache
    libasound2-dev libjack-jackd2-dev libsndfile1-dev libfftw3-dev)

# Commands to run when the script exits, last added first. Scripts add to this one trap rather
# than set their own, which would replace whatever another sourced script had set.
VEY_EXIT_HOOKS=()
vey_on_exit()
{
    VEY_EXIT_HOOKS+=("$1")
    trap vey_run_exit_hooks EXIT
}
vey_run_exit_hooks()
{
    local i
    for ((i = ${#VEY_EXIT_HOOKS[@]} - 1; i >= 0; i--)); do
        eval "${VEY_EXIT_HOOKS[i]}" || true
    done
}

# Another apt (unattended upgrades) may hold its lock: apt-get waits for it rather than fail.
VEY_APT_WAIT=(-o DPkg::Lock::Timeout=600)

vey_install_packages()
{
    local missing=()
    local package
    for package in "${VEY_PACKAGES[@]}" "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    echo "Installing missing packages: ${missing[*]}"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "error: missing packages (${missing[*]}) and not root; install them first" >&2; return 1; }
        sudo=sudo
    fi
    $sudo apt-get "${VEY_APT_WAIT[@]}" update -qq || return 1
    DEBIAN_FRONTEND=noninteractive $sudo apt-get "${VEY_APT_WAIT[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null || return 1
}

VEY_PLUGINVAL_VERSION=1.0.3

# JUCE: JUCE_DIR if set, else the local copy in ~/.cache when there is one, else CMake fetches the
# tag. pluginval the same way: PLUGINVAL_DIR, else ~/.cache/pluginval-1.0.3, else its tag.
# (Printed one argument per line: the folders may hold spaces.)
vey_juce_args()
{
    if [ -n "${JUCE_DIR:-}" ]; then
        echo "-DFETCHCONTENT_SOURCE_DIR_JUCE=$JUCE_DIR"
    elif [ -f "$HOME/.cache/juce-$VEY_JUCE_VERSION/CMakeLists.txt" ]; then
        echo "-DFETCHCONTENT_SOURCE_DIR_JUCE=$HOME/.cache/juce-$VEY_JUCE_VERSION"
    fi
    if [ -n "${PLUGINVAL_DIR:-}" ]; then
        echo "-DPLUGINVAL_DIR=$PLUGINVAL_DIR"
    elif [ -f "$HOME/.cache/pluginval-$VEY_PLUGINVAL_VERSION/CMakeLists.txt" ]; then
        echo "-DPLUGINVAL_DIR=$HOME/.cache/pluginval-$VEY_PLUGINVAL_VERSION"
    fi
}

# ccache through the environment, so that the framework's nested helper build uses it too; a
# clone in another folder still hits the cache.
if command -v ccache >/dev/null; then
    export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
    export CCACHE_BASEDIR="$VEY_ROOT" CCACHE_NOHASHDIR=1
fi

# configure DIR BUILD_TYPE [cmake args...]
vey_configure()
{
    local dir=$1 type=$2
    shift 2
    local sources=()
    mapfile -t sources < <(vey_juce_args)
    cmake -S "$VEY_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "${sources[@]}" "$@"
}

vey_jobs() { nproc 2>/dev/null || echo 2; }

# rendered_bench TARGET [program args...]: a benchmark that renders notes with FluidSynth from the
# General MIDI sound font (installs both when missing), built in Release and run.
vey_rendered_bench()
{
    local target=$1
    shift
    vey_install_packages libfluidsynth-dev fluid-soundfont-gm
    local build="$VEY_ROOT/build/bench"
    vey_configure "$build" Release
    cmake --build "$build" --target "$target" -j "$(vey_jobs)"
    "$build/bench/$target" "$@"
}
