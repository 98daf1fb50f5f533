#!/usr/bin/env bash
# The fine analysis on instrument notes that FluidSynth renders from the General MIDI sound font
# (bench/RenderedAccuracy.cpp): installs FluidSynth's headers and the font when they are missing,
# builds the program in Release and runs it. Arguments go to the program: --notes prints every
# note's row too; a path names another sound font.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

vey_rendered_bench vey_rendered_accuracy "$@"
