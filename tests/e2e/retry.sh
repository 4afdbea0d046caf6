#!/usr/bin/env bash
# Runs the end-to-end script up to three times: it drives a real window through synthetic input,
# which now and then loses a key press on a loaded machine. A skip (77) is passed on at once.
for attempt in 1 2 3; do
    "$@"
    rc=$?
    [ "$rc" -eq 0 ] || [ "$rc" -eq 77 ] && exit "$rc"
    echo "end-to-end attempt $attempt failed (exit $rc)"
done
exit 1
