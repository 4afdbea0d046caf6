# Window side of the end-to-end scripts: the application describes its windows for scripted runs
# (ARDMOOR_TEST_PROBE, ui.jsonl: every showing component with its screen bounds and texts) and takes
# MIDI lines there (midi.in). Source it after e2e_lib.sh with UI set to ui_probe.py, before start_app.

export ARDMOOR_TEST_PROBE=$WORK/probe
DUMP=$ARDMOOR_TEST_PROBE/ui.jsonl

ui() { python3 "$UI" "$1" "$DUMP" "${@:2}"; }
# The preset selector: the editor's own selectors sit at depth 3 (window, content, editor), the preset
# selector before the routing selector; selectors inside the views lie deeper.
PRESET_SELECTOR=(class=ComboBoxWithClickCallback depth=3)
# "x y", the centre of the matching component in the topmost window that shows one, within 5 s.
where() { wait_for 5 ui at "$@" && ui at "$@"; }
# A field of the matching component, within 5 s.
field_of() { wait_for 5 ui get "$@" && ui get "$@"; }
# Whether the matching component's field has the value: field_is <field> <value> <filters>...
field_is() { [ "$(ui get "$1" "${@:3}")" = "$2" ]; }
wait_field() { local seconds=$1; shift; wait_for "$seconds" field_is "$@"; }
click_on() { local at; at=$(where "$@") || fail "nothing to click: $*"; "$XDRIVER" click $at; }

# Opens the preset menu and follows a path of item titles as a user does with the pointer: hovering an
# item highlights it and opens its submenu; the last item, once highlighted, is chosen with Return. (A
# button press on a menu window moves the X focus to it; under Xvfb without a window manager about one
# click in six on a menu item is then not taken, while Return on the highlighted item always is.)
menu()
{
    click_on "${PRESET_SELECTOR[@]}"
    local at
    while [ $# -gt 0 ]; do
        if [ $# -eq 1 ]; then
            at=$(where "class~ItemComponent" "title=$1" pressable=True) || fail "menu item '$1' is not there or disabled"
        else
            at=$(where "class~ItemComponent" "title=$1") || fail "no menu item '$1'"
        fi
        "$XDRIVER" hover $at
        wait_field 5 highlighted True "class~ItemComponent" "title=$1" || fail "menu item '$1' is not highlighted"
        shift
        [ $# -eq 0 ] || where "class~ItemComponent" "title=$1" >/dev/null || fail "the submenu holding '$1' did not open"
    done
    "$XDRIVER" key Return
    wait_for 5 sh -c "! python3 '$UI' at '$DUMP' 'class~ItemComponent'" || fail "the menu did not close"
}

# Sends one short MIDI message to the application, as bytes in hexadecimal ("B0 07 64").
send_midi()
{
    mkdir -p "$ARDMOOR_TEST_PROBE"
    echo "$*" >"$ARDMOOR_TEST_PROBE/midi.tmp" && mv "$ARDMOOR_TEST_PROBE/midi.tmp" "$ARDMOOR_TEST_PROBE/midi.in"
    wait_for 5 sh -c "[ ! -e '$ARDMOOR_TEST_PROBE/midi.in' ]" || fail "the application did not take the MIDI message"
}
