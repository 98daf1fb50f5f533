#!/usr/bin/env bash
# Builds the packages from a Release build, with CMake's own packaging (CPack):
#   build/release/packages/vey-tuner_<version>_<arch>.deb
#   build/release/packages/vey-tuner-<version>-Linux-<arch>.tar.gz
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

# dpkg-shlibdeps works out the .deb's dependencies; CPack uses `file` to find the binaries.
vey_install_packages dpkg-dev file
build="$VEY_ROOT/build/release"
vey_configure "$build" Release -DVEY_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target VeyTuner_VST3 vey_tuner_cli VeyTunerApp vey_package_docs -j "$(vey_jobs)"

rm -rf "$build/packages"
(cd "$build" && cpack -G "DEB;TGZ" -B "$build/packages" >/dev/null)
rm -rf "$build/packages/_CPack_Packages"
ls -1 "$build"/packages/*.deb "$build"/packages/*.tar.gz
