#!/usr/bin/env bash
# End to end, the application installed with damaged pictures: in every picture archive one member has its
# first byte changed (the first knob strip, where the archive has one: in the common archive the strip of
# the footer's knobs, the cabinet page and the input panel) and another member is cut to half its length.
# The window must start as usual, show the pedal board, the cabinet page and the tuner, and quit with
# "Save"; a picture that cannot be read is drawn as nothing.
#
# Usage: pictures_e2e.sh <application> <xdriver> <ui_probe.py>
# Exit 77 (skipped) when Xvfb or jackd cannot start here.
set -u
APP=$1
XDRIVER=$2
UI=$3
source "$(dirname "$0")/e2e_lib.sh"
e2e_setup pictures
source "$(dirname "$0")/probe_lib.sh"

# The application finds its archives beside its executable: a copy of it beside a folder like the
# installed one, with every archive damaged.
INSTALLED="$(dirname "$(readlink -f "$APP")")/Resources"
mkdir -p "$WORK/app/Resources"
cp "$(readlink -f "$APP")" "$WORK/app/" || fail "cannot copy the application"
APP="$WORK/app/$(basename "$(readlink -f "$APP")")"
python3 - "$INSTALLED" "$WORK/app/Resources" <<'PY' || fail "cannot damage the archives"
import os, sys, zipfile
installed, target = sys.argv[1:3]
archives = 0
for name in sorted(os.listdir(installed)):
    source = os.path.join(installed, name)
    if not name.endswith(".rsc"):
        os.symlink(source, os.path.join(target, name))
        continue
    archives += 1
    with zipfile.ZipFile(source) as zin:
        members = [(info.filename, zin.read(info)) for info in zin.infolist()]
    names = [m[0] for m in members]
    strip = next((n for n in names if n.startswith("Knob")), names[0])
    cut = next(n for n in names if n != strip)
    with zipfile.ZipFile(os.path.join(target, name), "w", zipfile.ZIP_STORED) as zout:
        for member, data in members:
            if member == strip:
                data = bytes([data[0] ^ 0x5A]) + data[1:]
            elif member == cut:
                data = data[: len(data) // 2]
            zout.writestr(member, data)
    print(f"{name}: first byte of {strip} changed, {cut} cut short")
sys.exit(0 if archives == 10 else 1)
PY

step "start with damaged pictures"
start_app
kill -0 "$APP_PID" 2>/dev/null || fail "the application ended at start: $(tail -3 "$WORK/app.log")"

step "the pedal board, the cabinet page and the tuner show"
for page in "Pedals View" "Cabinet View" "Tuner View"; do
    click_on class=FilmStripToggleButton "title=$page"
    sleep 1
    kill -0 "$APP_PID" 2>/dev/null || fail "the application ended on showing the $page: $(tail -3 "$WORK/app.log")"
done
wait_for 5 ui at name=TunerView || fail "the tuner did not open"
wait_for 5 ui at name=CabinetView || fail "the cabinet page did not show"

step "quit with Save"
"$XDRIVER" key Escape # closes the tuner
quit_with_save
echo "PASS: the window started, showed its pages and quit with damaged pictures"
