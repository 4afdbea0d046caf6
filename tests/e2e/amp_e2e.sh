#!/usr/bin/env bash
# End to end on the amplifier page: for each of the six models, open the model selector with the model
# button, click the model's cell, then turn that face's master knob by dragging its centre (before the
# last one, open the selector once more and leave it with Escape). The tone
# through the application must change with every knob turn, and the settings saved on quitting must hold
# the last model and every turned knob's new value.
#
# Usage: amp_e2e.sh <application> <xdriver> <check_e2e.py>
# Exit 77 (skipped) when Xvfb or jackd cannot start here.
set -u
APP=$1
XDRIVER=$2
CHECK=$3
source "$(dirname "$0")/e2e_lib.sh"
e2e_setup amp

# Window positions: reference pixels × 0.75 (the window opens at three quarters); the amplifier page
# fills the window from its top-left corner.
at() { echo $((WX + $1 * 3 / 4)) $((WY + $2 * 3 / 4)); }
MODEL_BUTTON=(800 165)
# The selector's grid starts 99 window pixels down and shows rows of 107 pixels (143 × 0.75); Amp 5's row
# is cut by the grid's foot and Amp 6's lies below it until the grid is scrolled to its end, where Amp 6's
# row is centred 400 pixels down.
GRID_X=600
ROW_Y=(152 259 366 473 543 400)

# Each face's master knob: reference centre, and the name a stored preset gives its parameter (host
# parameters 30, 37, 44, 51, 58 and 67).
KNOB_X=(1132 1044 1033 1127 1097 996)
KNOB_Y=(603 610 622 412 672 349)
KNOB_PARAM=("Amp1 Volume" "Amp2 Volume" "Amp3 Volume" "Amp4 Volume" "Amp5 Volume" "Amp6 Volume")
# A knob turns through its whole range in 250 of its own pixels, and its pixels are its face's control
# scale (the window's ratio sizes the knob but not its coordinates): on screen 250 × scale pixels.
KNOB_SCALE=(0.62 0.6 0.6667 0.62 0.667 0.61)
DRAG_PIXELS=50

# The window maps before the editor gives it its size; on a loaded machine that takes seconds.
start_app_laid_out()
{
    start_app
    wait_for 60 sh -c "'$XDRIVER' find '$TITLE' | awk '{ exit !(\$5 > 600) }'" || fail "the window never took its size"
    sleep 1
    read -r _ WX WY WW WH < <("$XDRIVER" find "$TITLE")
}

stored_params() { python3 "$CHECK" params "$SETTINGS" "$@"; }

step "first start: unmute the input and store the starting values"
start_app_laid_out
unmute_input
quit_with_save
SETTINGS=$(find "$HOME" -name "$TITLE.settings" | head -1)
[ -n "$SETTINGS" ] || fail "no settings file under $HOME"
read -r -a BEFORE < <(stored_params "${KNOB_PARAM[@]}") || fail "the knob parameters were not stored"
echo "master knobs before: ${BEFORE[*]}"

step "second start: pick each model and turn its master knob"
start_app_laid_out
start_tone
DRAG=()
for m in 0 1 2 3 4 5; do
    read -r BX BY < <(at "${MODEL_BUTTON[@]}")
    "$XDRIVER" click "$BX" "$BY"
    sleep 0.7
    if [ $m -eq 5 ]; then
        "$XDRIVER" wheel $((WX + GRID_X)) $((WY + 300)) 15 # scroll the grid to its end
        sleep 0.3
    fi
    "$XDRIVER" click $((WX + GRID_X)) $((WY + ${ROW_Y[m]}))
    sleep 1
    measure_gain
    GAIN_MODEL=$GAIN

    if [ $m -eq 5 ]; then
        # Escape closes the selector opened again without a choice. Were it still open, the drag below
        # would land on its grid and pick Amp 2, which the saved preset would show.
        "$XDRIVER" click "$BX" "$BY"
        sleep 0.7
        "$XDRIVER" key Escape
        sleep 0.5
    fi
    # Up from a low value, down from a high one.
    read -r KX KY < <(at "${KNOB_X[m]}" "${KNOB_Y[m]}")
    if python3 -c "import sys; sys.exit(0 if ${BEFORE[m]} < 0.5 else 1)"; then DY=-$DRAG_PIXELS; else DY=$DRAG_PIXELS; fi
    DRAG+=($DY)
    "$XDRIVER" drag "$KX" "$KY" "$KX" $((KY + DY))
    sleep 0.5
    measure_gain
    echo "Amp $((m + 1)): gain $GAIN_MODEL -> $GAIN after the master knob"
    near "$GAIN" "$GAIN_MODEL" 0.05 && fail "Amp $((m + 1)): turning the master knob did not change the sound"
done
quit_with_save

step "the saved preset holds the last model and every turned knob"
read -r MODEL < <(stored_params "Amp Model") || fail "Amp Model was not stored"
near "$MODEL" 0.9166667 0.0001 || fail "Amp Model is $MODEL, not Amp 6's 0.9166667"
read -r -a AFTER < <(stored_params "${KNOB_PARAM[@]}")
for m in 0 1 2 3 4 5; do
    EXPECTED=$(python3 -c "print(round(${BEFORE[m]} - ${DRAG[m]} / (250 * ${KNOB_SCALE[m]}), 4))")
    echo "${KNOB_PARAM[m]}: ${BEFORE[m]} -> ${AFTER[m]} (dragged ${DRAG[m]} pixels, expected about $EXPECTED)"
    python3 -c "import sys; sys.exit(0 if abs(${AFTER[m]} - $EXPECTED) < 0.03 else 1)" \
        || fail "${KNOB_PARAM[m]} did not follow the drag"
done

echo "PASS"
