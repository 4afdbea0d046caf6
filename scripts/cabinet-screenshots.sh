#!/usr/bin/env bash
# Draws the cabinet view (one slot on a built-in cabinet, the other on a user impulse response; then a
# stored file gone missing) with the generated picture archives and copies the pictures to docs/cabinet/.
# Usage: scripts/cabinet-screenshots.sh [build dir]
exec "$(dirname "$0")/snapshots-to-docs.sh" 'CabinetSnapshots.*' cabinet- cabinet "$@"
