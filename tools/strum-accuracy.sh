#!/usr/bin/env bash
# Strum mode's accuracy benchmark (bench/StrumAccuracy.cpp): synthetic strums of exactly known
# pitch, its cost beside the contract detector's, and strums rendered by FluidSynth from the
# General MIDI font (installs FluidSynth's headers and the font when they are missing). Builds the
# program in Release and runs it; a few seconds.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

vey_rendered_bench vey_strum_accuracy "$@"
