#!/usr/bin/env bash
# Black-box test of the game beside a sprite decoder that misbehaves
# (woldrun_misbehaving_decoder, named by KAVRIN_GFX_SPRITE_DECODER): in
# place of packaged sprites, files that have it spin, grow without end,
# crash, open a socket, write a file, signal the game, run a program,
# never answer, and answer short, long or wrong. Each sprite is refused
# with its word within its limit, the game draws exactly what it draws
# when those files are missing, nothing is written, and the game goes on to
# its menu and exits as usual. Under the sanitizers a decoder's own report
# (a write past a heap block) reaches the game's log, where every test
# that runs the game looks for one.
# game runs: 3
set -u
exe="$1"
src="$2"
. "$src/tests/support/asset_swap.sh"
export KAVRIN_GFX_SPRITE_DECODER="$(cd "$(dirname "$exe")" && pwd)/woldrun_misbehaving_decoder"
# The decoder runs where the game runs: a file it wrote would be here.
mkdir -p "$work/cwd"
cd "$work/cwd" || exit 1

# MODE FILE WORD: what the decoder does with the file put in place of the
# packaged sprite FILE (under generated/), and the word it is refused with.
cases=(
    "spin dog.png decoder-time"
    "grow sheep.png decoder-memory"
    "crash dog-run-1.png decoder-crashed"
    "socket dog-run-2.png decoder-syscall"
    "write-file dog-run-3.png decoder-syscall"
    "signal sheep-walk-1.png decoder-syscall"
    "exec sheep-walk-2.png decoder-syscall"
    "silent fence-timber-post.png decoder-timeout"
    "short-answer fence-timber-gate.png decoder-answer-short"
    "long-answer fence-timber-rail.png decoder-answer-long"
    "short-pixels obstacle-hay-bales-v1.png decoder-answer-short"
    "long-pixels obstacle-fieldstone-v1.png decoder-answer-long"
    "wrong-size obstacle-timber-stack-v1.png decoder-answer-wrong"
    "wrong-text obstacle-water-trough-v1.png decoder-answer-wrong"
    "wrong-source hud-digits.svg decoder-answer-wrong"
)

for entry in "${cases[@]}"; do
    read -r mode file word <<<"$entry"
    rm "$assets/generated/$file"
done
checked_run missing "$work/missing.bmp" || exit 1

for entry in "${cases[@]}"; do
    read -r mode file word <<<"$entry"
    printf 'misbehave:%s\n' "$mode" >"$assets/generated/$file"
done
if checked_run misbehaving "$work/misbehaving.bmp"; then
    for entry in "${cases[@]}"; do
        read -r mode file word <<<"$entry"
        path="$assets/generated/$file"
        line="$(grep -F "Kavrin resource preparation: kind=sprite event=refused status=decoder-refused path=$path reason=$word " "$err")"
        if [[ -z "$line" ]] || ! grep -qF "gfx_load_sprite: failed to bake $path " "$err"; then
            fail "$mode: no refusal of $file naming $word"
            continue
        fi
        # Within its limit: the hard CPU limit is a second past the soft
        # one; the watch looks every few milliseconds, and a step of growth
        # is 16 MiB.
        value() { sed -n "s/.* $1=\([0-9]*\).*/\1/p" <<<"$line"; }
        within=1
        case "$word" in
            decoder-time) (($(value cpu_ms) <= $(value limit_ms) + 1500)) || within=0 ;;
            decoder-timeout) (($(value wall_ms) <= $(value limit_ms) + 2000)) || within=0 ;;
            decoder-memory) (($(value peak_kb) <= $(value limit_kb) + 128 * 1024)) || within=0 ;;
        esac
        if [[ $within == 1 ]]; then
            passes=$((passes + 1))
        else
            fail "$mode: refused past its limit: $line"
        fi
    done
    if cmp -s "$work/missing.bmp" "$work/misbehaving.bmp"; then
        passes=$((passes + 1))
    else
        fail "the menu differs from the one without the refused files"
    fi
    if [[ -e "$work/cwd/misbehaving-decoder-output" ]]; then
        fail "the decoder wrote a file"
    else
        passes=$((passes + 1))
    fi
fi

if [[ $sanitized == 1 ]]; then
    printf 'misbehave:overflow\n' >"$assets/generated/dog.png"
    run_menu "$work/overflow.bmp"
    if grep -qE 'ERROR: AddressSanitizer: heap-buffer-overflow' "$err" &&
        grep -qF "path=$assets/generated/dog.png reason=decoder-crashed " "$err"; then
        passes=$((passes + 1))
    else
        fail "overflow: no sanitizer's report from the decoder in the game's log"
    fi
fi

echo "$passes passed, $failures failed"
[[ $failures == 0 ]]
