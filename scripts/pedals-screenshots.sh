#!/usr/bin/env bash
# Draws the pedal board in the window (overdrive and delay on, the delay following the tempo) and the delay
# pedal close up in both time modes, with the generated picture archives, and copies the pictures to
# docs/pedals/.
# Usage: scripts/pedals-screenshots.sh [build dir]
exec "$(dirname "$0")/snapshots-to-docs.sh" 'PedalsSnapshots.*' pedals- pedals "$@"
