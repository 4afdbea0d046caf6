#!/usr/bin/env bash
# Draws the amplifier page with the generated picture archives, each of the six faces and the model
# selector open over it, and copies the pictures to docs/amp/.
# Usage: scripts/amp-screenshots.sh [build dir]
exec "$(dirname "$0")/snapshots-to-docs.sh" 'AmpSnapshots.*' amp-view- amp "$@"
