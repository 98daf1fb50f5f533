#!/usr/bin/env bash
# The main job: builds the plug-in, the desktop app and the command-line tuner in Release, installs
# "VEY TUNER.vst3" into ~/.vst3 and the app into ~/.local/bin with its desktop entry in
# ~/.local/share/applications, then runs the tuner's demonstration (an A string) and writes the
# tuner's window for its last reading as a PNG.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

vey_install_packages
build="$VEY_ROOT/build/release"
vey_configure "$build" Release -DVEY_BUILD_TESTS=OFF
cmake --build "$build" --target VeyTuner_VST3 vey_tuner_cli VeyTunerApp -j "$(vey_jobs)"

bundle="$build/plugin/VeyTuner_artefacts/Release/VST3/VEY TUNER.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/VEY TUNER.vst3"
cp -R "$bundle" "$HOME/.vst3/"
echo "Installed the plug-in: $HOME/.vst3/VEY TUNER.vst3"

# The app, and its entry in the desktop's menus (pointing at where it was installed).
mkdir -p "$HOME/.local/bin" "$HOME/.local/share/applications"
install -m 755 "$build/app/vey-tuner-app" "$HOME/.local/bin/vey-tuner-app"
sed "s|^Exec=.*|Exec=\"$HOME/.local/bin/vey-tuner-app\"|" "$VEY_ROOT/app/vey-tuner.desktop" \
    >"$HOME/.local/share/applications/vey-tuner.desktop"
echo "Installed the desktop app: $HOME/.local/bin/vey-tuner-app (menu entry: VEY TUNER)"
echo "The command-line tuner: $build/cli/vey-tuner (--help for its options)"
echo

"$build/cli/vey-tuner" --png "$build/vey-tuner-demo.png"
