#!/usr/bin/env bash
# Validates the built plug-in with pluginval (Tracktion's validator, 1.0.3, built against this
# project's JUCE) at strictness level 10, its editor tests included (on a private display when
# there is no display). Its whole report goes to the log when it fails.
set -euo pipefail
tools="$(dirname "${BASH_SOURCE[0]}")"
source "$tools/env.sh"
source "$tools/xvfb.sh"

# pluginval hosts LADSPA and talks to audio devices: their headers.
vey_install_packages ladspa-sdk libasound2-dev
build="$VEY_ROOT/build/release"
vey_configure "$build" Release -DVEY_BUILD_TESTS=OFF -DVEY_PLUGINVAL=ON >/dev/null
cmake --build "$build" --target VeyTuner_VST3 pluginval -j "$(vey_jobs)"

validator=$(find "$build" -type f -name pluginval -perm -u+x -path '*artefacts*' | head -n 1)
bundle="$build/plugin/VeyTuner_artefacts/Release/VST3/VEY TUNER.vst3"
vey_start_display

report="$build/pluginval-report.txt"
echo "== pluginval --strictness-level 10 $bundle"
if "$validator" --strictness-level 10 --validate-in-process --timeout-ms 300000 --validate "$bundle" >"$report" 2>&1; then
    grep -E "^Starting tests in" "$report" | sed 's/^Starting tests in: /  /'
    echo "pluginval: passed at strictness level 10, $(grep -c '^Completed tests in' "$report") test groups (report: $report)"
else
    cat "$report"
    echo "error: pluginval failed (report above)" >&2
    exit 1
fi
