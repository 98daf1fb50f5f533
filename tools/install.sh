#!/usr/bin/env bash
# Builds the plug-in in Release and installs "VEY TUNER.vst3" into ~/.vst3.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

vey_install_packages
build="$VEY_ROOT/build/release"
vey_configure "$build" Release -DVEY_BUILD_TESTS=OFF
cmake --build "$build" --target VeyTuner_VST3 -j "$(vey_jobs)"

bundle="$build/plugin/VeyTuner_artefacts/Release/VST3/VEY TUNER.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/VEY TUNER.vst3"
cp -R "$bundle" "$HOME/.vst3/"
echo "Installed: $HOME/.vst3/VEY TUNER.vst3"
