#!/usr/bin/env bash
# Draws the widget gallery (knobs, toggles, a switch, a level meter, the tuner meter) with the generated
# picture archives and copies it to docs/widgets/widget-gallery.png. Usage: scripts/widget-gallery.sh [build dir]
exec "$(dirname "$0")/snapshots-to-docs.sh" 'WidgetGallery.*' widget-gallery widgets "$@"
