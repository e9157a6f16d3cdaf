#!/usr/bin/env bash
# The set-up's look at what is there: with nothing missing it succeeds as
# any user and never reaches apt-get, npm or sudo; with something missing,
# a user who is not root is sent through sudo where there is one, and
# otherwise told the one command to run as root, with status 1. Everything
# it looks at is made here: a prefix of its own that holds what a finished
# set-up leaves, a package query that answers for the packages this test
# names absent, and stand-ins for every tool that would change the machine,
# each of which only writes down that it was called.
# game runs: 0
set -u
src="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
chmod 0755 "$work"
# The cases run as another user when this runs as root (below), and that
# user must reach the folder: a private temporary folder (a TMPDIR inside a
# folder only root may enter) gives way to a fresh one in /tmp.
if [[ $EUID -eq 0 ]] && ! setpriv --reuid=65534 --regid=65534 --clear-groups -- test -x "$work"; then
    rm -rf "$work"
    work="$(mktemp -d -p /tmp woldrun-setup-test.XXXXXX)"
    chmod 0755 "$work"
fi
passes=0
failures=0
fail() {
    echo "FAIL $*"
    failures=$((failures + 1))
}
pass() { passes=$((passes + 1)); }

# A copy of the scripts and the font lock, which any user can read.
repo="$work/repo"
mkdir -p "$repo/assets"
cp -r "$src/scripts" "$repo/scripts"
cp -r "$src/assets/fonts" "$repo/assets/fonts"
setup="$repo/scripts/setup.sh"

# The tools: every command of the machine but sudo, then the stand-ins.
bin="$work/bin"
fake="$work/fake"
mkdir -p "$bin" "$fake"
for tool in /usr/bin/* /bin/*; do
    name="${tool##*/}"
    [[ $name == sudo || -e $bin/$name ]] || ln -s "$tool" "$bin/$name"
done
calls="$work/calls"
for tool in apt-get apt npm cmake dpkg chown; do
    printf '#!/bin/sh\necho "%s $*" >>"%s"\nexit 1\n' "$tool" "$calls" >"$fake/$tool"
done
# The package query answers as dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n'
# does: every package it is asked about is installed, but those in ABSENT.
cat >"$fake/dpkg-query" <<'EOF'
#!/bin/sh
for a in "$@"; do
    case "$a" in -*) continue ;; esac
    case " ${ABSENT:-} " in *" $a "*) ;; *) printf '%s ii \n' "$a" ;; esac
done
EOF
# sudo, where a case puts it on the path: it writes down what it would run.
sudo_dir="$work/sudo"
mkdir -p "$sudo_dir"
printf '#!/bin/sh\necho "sudo $*" >>"%s"\nexit 0\n' "$calls" >"$sudo_dir/sudo"
chmod 0755 "$fake"/* "$sudo_dir/sudo"
touch "$calls"
chmod 0666 "$calls"
mkdir -p "$work/tmp"
chmod 1777 "$work/tmp"
chmod -R a+rX "$work"

# A prefix as a finished set-up leaves it: SDL3 and SDL3_image whose CMake
# files declare the versions the stamp names, built by today's recipe, and
# the heading font with its lock's stamp.
prefix="$work/prefix"
make_prefix() {
    rm -rf "$prefix"
    mkdir -p "$prefix/lib/cmake/SDL3" "$prefix/lib/cmake/SDL3_image" "$prefix/share/fonts/cinzel"
    local recipe cinzel_want
    # shellcheck source=scripts/deps_recipe.sh
    read -r recipe cinzel_want < <(PREFIX="$prefix" bash -c '. "$1"; echo "$recipe $cinzel_want"' _ \
        "$repo/scripts/deps_recipe.sh")
    printf 'libsdl3=3.2.10+ds-1\nlibsdl3-image=1:3.2.4+ds-1+deb13u1\nrecipe=%s\nsuite=trixie\n' "$recipe" \
        >"$prefix/woldrun-deps.stamp"
    touch "$prefix/lib/cmake/SDL3/SDL3Config.cmake" "$prefix/lib/cmake/SDL3_image/SDL3_imageConfig.cmake"
    echo 'set(PACKAGE_VERSION "3.2.10")' >"$prefix/lib/cmake/SDL3/SDL3ConfigVersion.cmake"
    echo 'set(PACKAGE_VERSION "3.2.4")' >"$prefix/lib/cmake/SDL3_image/SDL3_imageConfigVersion.cmake"
    touch "$prefix/lib/libSDL3.so.0.2.10" "$prefix/lib/libSDL3_image.so.0.2.4"
    touch "$prefix/share/fonts/cinzel/cinzel.ttf" "$prefix/share/fonts/cinzel/OFL.txt"
    echo "$cinzel_want" >"$prefix/share/fonts/cinzel/lock.stamp"
    chmod -R a+rX "$prefix"
}

# The user the cases run as: nobody when this runs as root, else whoever
# runs it.
as_user=()
if [[ $EUID -eq 0 ]]; then as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --); fi

# run WHO PATH-HEAD [VAR=VALUE...]: the set-up in a clean environment, its
# status in $status and its output in $work/out.
run() {
    local who="$1" head="$2"
    shift 2
    : >"$calls"
    local -a prefix_cmd=()
    [[ $who == user ]] && prefix_cmd=("${as_user[@]}")
    rm -rf "${work:?}/tmp"/*
    (cd "$work" && "${prefix_cmd[@]}" env -i HOME="$work" TMPDIR="$work/tmp" PATH="$head:$fake:$bin" \
        WOLDRUN_DEPS_PREFIX="$prefix" "$@" bash "$setup" >"$work/out" 2>&1)
    status=$?
}

expect() {
    local what="$1" want_status="$2"
    if [[ $status != "$want_status" ]]; then
        fail "$what: status $status, want $want_status: $(cat "$work/out")"
        return 1
    fi
    return 0
}

# Nothing missing: as this user (root, when this runs as root) and as the
# user the cases run as, done without a call to anything that installs or
# fetches, and without making a scratch folder.
make_prefix
for who in self user; do
    run "$who" /nonexistent
    if expect "nothing missing ($who)" 0; then
        if [[ -s $calls ]]; then
            fail "nothing missing ($who): called $(tr '\n' ';' <"$calls")"
        elif ! grep -q "SDL3 3.2.10+ds-1 + SDL3_image 1:3.2.4+ds-1+deb13u1 already in $prefix" "$work/out" ||
            ! grep -q "Cinzel already in $prefix/share/fonts/cinzel" "$work/out"; then
            fail "nothing missing ($who): $(cat "$work/out")"
        elif [[ -n $(ls -A "$work/tmp") ]]; then
            fail "nothing missing ($who): it made $(ls -A "$work/tmp")"
        else
            pass
        fi
    fi
done

# Something missing, as a user who is not root: each case names what is
# missing, and the one command to run as root. What a stamp says must agree
# with what the prefix holds.
as_root="WOLDRUN_DEPS_PREFIX=$prefix bash $setup"
cases=(
    "a package|ABSENT=xvfb|packages xvfb"
    "two packages|ABSENT=libgtest-dev xvfb|packages libgtest-dev xvfb"
    "no stamp|rm:woldrun-deps.stamp|SDL3 and SDL3_image in $prefix"
    "a build left partial|touch:.woldrun-deps-partial|SDL3 and SDL3_image in $prefix"
    "another recipe|sed:s/^recipe=.*/recipe=0123456789abcdef/:woldrun-deps.stamp|SDL3 and SDL3_image in $prefix"
    "SDL3 of another version|sed:s/3.2.10/3.2.8/:lib/cmake/SDL3/SDL3ConfigVersion.cmake|SDL3 and SDL3_image in $prefix"
    "SDL3_image unstamped|sed:/^libsdl3-image=/d:woldrun-deps.stamp|SDL3 and SDL3_image in $prefix"
    "no SDL3 library|rm:lib/libSDL3.so.0.2.10|SDL3 and SDL3_image in $prefix"
    "the font of another lock|sed:s/^/x/:share/fonts/cinzel/lock.stamp|the Cinzel font in $prefix/share/fonts/cinzel"
    "an empty prefix|rm:.|SDL3 and SDL3_image in $prefix; the Cinzel font in $prefix/share/fonts/cinzel"
)
for c in "${cases[@]}"; do
    IFS='|' read -r what change want <<<"$c"
    make_prefix
    vars=()
    case "$change" in
    ABSENT=*) vars=("$change") ;;
    rm:.) rm -rf "${prefix:?}"/* ;;
    rm:*) rm -f "$prefix/${change#rm:}" ;;
    touch:*) touch "$prefix/${change#touch:}" ;;
    sed:*)
        rest="${change#sed:}"
        sed -i "${rest%%:*}" "$prefix/${rest#*:}"
        ;;
    esac
    run user /nonexistent "${vars[@]}"
    expect "$what" 1 || continue
    if [[ -s $calls ]]; then
        fail "$what: called $(tr '\n' ';' <"$calls")"
    elif ! grep -qxF "[setup] missing: $want" "$work/out"; then
        fail "$what: no line '[setup] missing: $want' in: $(cat "$work/out")"
    elif [[ $(tail -n 1 "$work/out") != "$as_root" ]]; then
        fail "$what: the last line is '$(tail -n 1 "$work/out")', not '$as_root'"
    else
        pass
    fi
done

# With sudo on the path, the same user's run goes on through it, with the
# settings it was given.
make_prefix
run user "$sudo_dir" ABSENT=xvfb WOLDRUN_DEPS_VERIFY=1
if expect "through sudo" 0; then
    want="sudo env WOLDRUN_DEPS_PREFIX=$prefix WOLDRUN_DEPS_VERIFY=1 bash $setup"
    if [[ $(cat "$calls") == "$want" ]] && grep -q "missing: packages xvfb; running again as root through sudo" "$work/out"; then
        pass
    else
        fail "through sudo: called '$(cat "$calls")', want '$want': $(cat "$work/out")"
    fi
fi

echo "$passes passed, $failures failed"
[[ $failures == 0 ]]
