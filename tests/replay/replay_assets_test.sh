#!/usr/bin/env bash
# A recording is bound to the packaged sprites and fonts it was made with:
# in a copy of the executable and its asset root, the unchanged package
# verifies it, and the same package with one font or one PNG replaced
# refuses it at load (exit 255, identity_mismatch naming the asset digest)
# instead of playing it into a divergence.
# game runs: 3
set -u
exe="$1"
src="$2"
source "$src/tests/support/replay_session.sh"

# Past the loading screen, whose end measures the texts again with the
# fonts: five seconds of the menu.
printf 'wait 300\n' >"$work/menu.script"
if ! "$bin/woldrun_replay_record" "$bin/woldrun.replay-identity.json" "$work/menu.script" "$work/menu.json" \
    >"$work/record.log" 2>&1; then
    cat "$work/record.log"
    echo "0 passed, 1 failed"
    exit 1
fi

# package NAME: a copy of the executable beside a copy of its asset root
package() {
    mkdir -p "$work/$1"
    cp "$exe" "$work/$1/woldrun"
    cp "$bin/woldrun_sprite_decoder" "$work/$1/"
    cp -r "$bin/app" "$work/$1/app"
}
package same
package font
cp "$work/font/app/assets/cinzel.ttf" "$work/font/app/assets/woldrun_font.ttf"
package png
cp "$work/png/app/assets/generated/sheep.png" "$work/png/app/assets/generated/dog.png"

for name in same font png; do
    ( timeout 300 "$work/$name/woldrun" --replay "$work/menu.json" >/dev/null 2>"$work/$name.log"
      echo "$?" >"$work/$name.status" ) &
done
wait

check() {  # check NAME STATUS TEXT
    local got
    got="$(cat "$work/$1.status")"
    err="$work/$1.log"
    if [[ "$got" != "$2" ]] || ! grep -qF -- "$3" "$err"; then
        fail "$1: status $got (want $2) and '$3'"
    else
        passes=$((passes + 1))
    fi
}
check same 0 "Kavrin replay receipt: code=replay_complete tick=300 interval_start=0 verified=1 completed=1 diagnostic="
recorded="$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["identity"]["compatibility"]["asset_manifest_sha256"])' "$work/menu.json")"
for name in font png; do
    check "$name" 255 "Kavrin replay receipt: code=identity_mismatch tick=0 interval_start=0 verified=0 completed=0 diagnostic=portable replay asset identity differs (package "
    # The package's digest is that of its own files, not the recording's.
    if grep -qF -- "recording $recorded)" "$work/$name.log" && ! grep -qF -- "(package $recorded," "$work/$name.log"; then
        passes=$((passes + 1))
    else
        err="$work/$name.log"
        fail "$name: the diagnostic names the package's own digest and the recording's $recorded"
    fi
done

echo "$passes passed, $failures failed"
[[ "$failures" == 0 ]]
