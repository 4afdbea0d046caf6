#!/usr/bin/env bash
# End to end for the usage reports: a loopback service, a test account in the service settings and ten
# closed usage rows of that account already in the enciphered database. The application signs in, plays on
# a dummy JACK server past the first upload (360 s after start on the usage handler's clock, which
# ARDMOOR_TEST_CLOCK_SCALE runs four times faster here), and quits. The service must have received the
# sign-in and the ten rows; the database must then hold one closed row of this run whose length matches
# the time played. A first run without an account measures start and quit with no network; two last runs
# quit while a sign-in, then a token renewal, trickles in from a service that sends a byte every half second.
#
# Usage: usage_e2e.sh <application> <xdriver> <usage_service.py>
# Exit 77 (skipped) when Xvfb or jackd cannot start here.
set -u
APP=$1
XDRIVER=$2
SERVICE=$3
EMAIL="e2e@example.com"
# The passphrase older versions used for every installation: the seeded database is keyed with it and the
# application must re-key it to the installation's own passphrase (given in the settings file here).
OLD_PASSPHRASE="3f9a1c27d84e6b05a2c7e91f40d8b36e5c12a7f9e04b8d63c1f5a92e7b04d86c"
PASSPHRASE=$(python3 -c 'import secrets; print(secrets.token_hex(32))')
source "$(dirname "$0")/e2e_lib.sh"
command -v sqlcipher >/dev/null || skip "sqlcipher is not installed"
e2e_setup usage_e2e
# The usage handler's schedule (periodic writes, upload and check intervals) runs four times faster: 90 s of
# playing to the first upload. The rows count real time, so the checks below are unchanged; the row's length
# bounds (10 %) still cover the few seconds between the ports appearing and the first counted block.
export ARDMOOR_TEST_CLOCK_SCALE=4
quit_app() { quit_with_save; }
# An account access token (unsigned) that expires the given number of seconds from now.
access_token()
{
    python3 -c 'import base64,json,sys,time
b=lambda d: base64.urlsafe_b64encode(d).decode().rstrip("=")
print(b(b"{}")+"."+b(json.dumps({"sub":"acct","exp":int(time.time())+int(sys.argv[1])}).encode())+".c2ln")' "$1"
}
# The service settings: the service on a loopback port, an account with its access token, this
# installation's database passphrase and, with a fourth argument, the renewal address and credentials.
# Usage: write_account_settings <port> <e-mail> <token> [with-renewal]
write_account_settings()
{
    {
        echo '<?xml version="1.0" encoding="UTF-8"?>'
        echo '<PROPERTIES>'
        echo "  <VALUE name=\"productionBaseUrl\" val=\"http://127.0.0.1:$1\"/>"
        echo "  <VALUE name=\"accountEmail\" val=\"$2\"/>"
        echo "  <VALUE name=\"accountAccessToken\" val=\"$3\"/>"
        echo "  <VALUE name=\"usageDatabasePassphrase\" val=\"$PASSPHRASE\"/>"
        if [ -n "${4:-}" ]; then
            echo "  <VALUE name=\"accountRenewalUrl\" val=\"http://127.0.0.1:$1/renew\"/>"
            echo '  <VALUE name="accountRenewalToken" val="renewal"/>'
        fi
        echo '</PROPERTIES>'
    } >"$SETTINGS_DIR/Service.settings"
}

SETTINGS_DIR="$HOME/.config/QRV Velmora - Ardmoor"
SHARED="$HOME/.local/share/QRV/Velmora/Ardmoor"
DB="$SHARED/.dbob"

step "no account, no network: start and quit"
mkdir -p "$SETTINGS_DIR"
cat >"$SETTINGS_DIR/Service.settings" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES><VALUE name="productionBaseUrl" val="https://10.255.255.1"/></PROPERTIES>
XML
chmod 0755 "$SETTINGS_DIR"; chmod 0644 "$SETTINGS_DIR/Service.settings"
start_app
quit_app
echo "measured: window after ${WINDOW_MS} ms, quit ${QUIT_MS} ms after the save answer (no account, no network)"
[ "$QUIT_MS" -lt 1500 ] || fail "quitting took ${QUIT_MS} ms"
mode_of() { stat -c %a "$1"; }
[ "$(mode_of "$SETTINGS_DIR")" = 700 ] || fail "settings folder mode $(mode_of "$SETTINGS_DIR")"
[ "$(mode_of "$SETTINGS_DIR/Service.settings")" = 600 ] || fail "settings file mode $(mode_of "$SETTINGS_DIR/Service.settings")"
grep -q 'name="usageDatabasePassphrase" val="[0-9a-f]\{64\}"' "$SETTINGS_DIR/Service.settings" \
    || fail "no passphrase of this installation was made"
[ "$(mode_of "$SHARED")" = 700 ] && [ "$(mode_of "$DB")" = 600 ] || fail "usage database folder or file not private"

step "a test account, the loopback service and ten waiting rows"
"$SERVICE" "$WORK/service.log" >"$WORK/service.port" 2>"$WORK/service.err" &
PIDS+=($!)
wait_for 10 test -s "$WORK/service.port" || fail "the loopback service did not start"
PORT=$(head -1 "$WORK/service.port")
ACCESS=$(access_token 7200)
write_account_settings "$PORT" "$EMAIL" "$ACCESS"
rm -f "$DB"
SEED="PRAGMA key = '$OLD_PASSPHRASE'; CREATE TABLE \"report\" (\"mPrimaryId\" INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, \"mUserEmail\" TEXT NOT NULL, \"mTotalUsec\" INTEGER NOT NULL, \"mSamplerate\" INTEGER NOT NULL, \"mTotalNumSamples\" INTEGER NOT NULL, \"mPluginInstanceId\" INTEGER NOT NULL, \"mInitialTstamp\" INTEGER NOT NULL, \"mLastCallTstamp\" INTEGER NOT NULL, \"mEntryState\" INTEGER NOT NULL);"
for i in $(seq 1 10); do
    SEED="$SEED INSERT INTO report (mUserEmail, mTotalUsec, mSamplerate, mTotalNumSamples, mPluginInstanceId, mInitialTstamp, mLastCallTstamp, mEntryState) VALUES ('$EMAIL', $((7000 + i)), 48000, 1, 1, $((1700000000000 + i)), $((1700000000500 + i)), 2);"
done
sqlcipher "$DB" "$SEED" >/dev/null || fail "could not seed the database"

start_app
wait_for 10 grep -q login_v2 "$WORK/service.log" || fail "no sign-in reached the service"
grep login_v2 "$WORK/service.log" | grep -q "\"authorization\": \"Bearer $ACCESS\"" || fail "the sign-in did not carry the account's token"
step "playing until the first upload (360 s after start on the handler's clock)"
wait_for 420 grep -q usage_reports "$WORK/service.log" || fail "no usage upload within 420 s"
sleep 3
quit_app
PLAYED_MS=$(( $(now_ms) - PLAY_MS ))

python3 - "$WORK/service.log" "$EMAIL" <<'PY' || fail "the service did not receive the expected rows"
import json, sys
uploads = [json.loads(l) for l in open(sys.argv[1]) if '"/v1/usage_reports"' in l]
assert len(uploads) == 1, f"{len(uploads)} uploads"
up = uploads[0]
assert up["headers"]["content-type"] == "application/json"
assert up["headers"]["authorization"].startswith("Bearer ") and len(up["headers"]["authorization"]) > 20
rows = json.loads(up["body"])
assert sorted(r["total_usec"] for r in rows) == list(range(7001, 7011)), rows
assert all(list(r.keys()) == ["product_type", "total_usec", "initial_tstamp", "last_call_tstamp"] for r in rows)
assert all(r["product_type"] == "velmora_ardmoor" for r in rows)
print(f"the service received {len(rows)} rows in one upload")
PY
ROWS=$(sqlcipher "$DB" "PRAGMA key = '$PASSPHRASE'; SELECT mUserEmail, mTotalUsec, mSamplerate, mEntryState FROM report WHERE mUserEmail = '$EMAIL';" | grep -v '^ok$')
echo "database after quitting: $ROWS"
[ "$(echo "$ROWS" | grep -c .)" -eq 1 ] || fail "expected one row of the account left (this run's), found: $ROWS"
IFS='|' read -r R_EMAIL R_USEC R_RATE R_STATE <<<"$ROWS"
[ "$R_EMAIL" = "$EMAIL" ] && [ "$R_RATE" = 48000 ] && [ "$R_STATE" = 2 ] || fail "unexpected row $ROWS"
python3 -c "import sys; u=$R_USEC/1000; p=$PLAYED_MS; print(f'row: {u:.0f} ms processed, {p} ms played'); sys.exit(0 if 0.9*p < u < 1.02*p + 2000 else 1)" \
    || fail "the row's length does not match the time played"
sqlite3 "$DB" "SELECT count(*) FROM report;" 2>&1 | grep -q "file is not a database" || fail "plain SQLite could read the database"
sqlcipher "$DB" "PRAGMA key = '$OLD_PASSPHRASE'; SELECT count(*) FROM report;" 2>&1 | grep -q "is not a database" \
    || fail "the database still opens with the old shared passphrase"
[ "$(mode_of "$DB")" = 600 ] && [ "$(mode_of "$SETTINGS_DIR/Service.settings")" = 600 ] || fail "files not private after the run"
[ ! -e "$SHARED/.ob" ] || [ "$(mode_of "$SHARED/.ob")" = 600 ] || fail "session file not private"

for CASE in sign-in renewal; do
    step "quitting during a trickled $CASE"
    "$SERVICE" "$WORK/trickle-$CASE.log" --trickle >"$WORK/trickle-$CASE.port" 2>>"$WORK/service.err" &
    PIDS+=($!)
    wait_for 10 test -s "$WORK/trickle-$CASE.port" || fail "the trickling service did not start"
    TPORT=$(head -1 "$WORK/trickle-$CASE.port")
    LIFETIME=7200
    EXPECTED=/v1/login_v2
    if [ "$CASE" = renewal ]; then LIFETIME=60; EXPECTED=/renew; fi # a token this close to expiry is renewed first
    TOKEN=$(access_token "$LIFETIME")
    write_account_settings "$TPORT" "trickle@example.com" "$TOKEN" with-renewal
    start_app
    wait_for 15 grep -q "\"$EXPECTED\"" "$WORK/trickle-$CASE.log" || fail "no $CASE reached the trickling service"
    quit_app
    echo "measured: quit ${QUIT_MS} ms after the save answer during a trickled $CASE"
    [ "$QUIT_MS" -lt 1500 ] || fail "quitting during a trickled $CASE took ${QUIT_MS} ms"
done
echo "PASS"
