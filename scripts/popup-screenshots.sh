#!/usr/bin/env bash
# Draws every pop-up panel (tuner, tuner over the dimmed editor, mini tuner, input level, MIDI bindings on
# both tabs) with the generated picture archives and copies the pictures to docs/popups/.
# Usage: scripts/popup-screenshots.sh [build dir]
exec "$(dirname "$0")/snapshots-to-docs.sh" 'PopupSnapshots.*' popup- popups "$@"
