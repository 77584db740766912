#!/usr/bin/env bash
# ctest-timeout: 300
# Hostile set-ups: each gives a clear message and loses nothing.
#  - a data folder the game may not write (its Settings.txt and old Log.txt stay as they were);
#  - Config.txt that is a folder (the game starts with the default switches and says so);
#  - a Players folder with a symlink loop and a 1 GB sparse "Big.Plr" beside a real profile (each
#    named in the log and left alone; the real profile is the current player; nothing read whole);
#  - an archive whose table claims 2 GB, in a sparse file that large (refused from its header).
# $1: the build folder (holding zandor and Zandor.lmo).
set -euo pipefail
build=$(cd "$1" && pwd)
run=$(mktemp -d /tmp/zandor-e2e-hostile.XXXX)
trap '[ -n "${KEEP:-}" ] || { chmod -R u+w "$run" 2>/dev/null; rm -rf "$run"; }' EXIT
printf 'wait 30\nquit\n' > "$run/quit.txt"

# $1: install folder, $2: home; the rest: a command prefix (e.g. to run as another user).
play() {
  local inst=$1 home=$2 rc=0
  shift 2
  (cd "$inst" && env HOME="$home" XDG_DATA_HOME= XDG_CONFIG_HOME= SDL_AUDIODRIVER=dummy \
      ZANDOR_SCRIPT="$run/quit.txt" ZANDOR_FIXED_STEP_MS=10 \
      timeout 120 xvfb-run -a -s "-screen 0 1280x1024x24" "$@" ./zandor > "$run/stdout" 2>&1) || rc=$?
  echo "$rc"
}
fail() { echo "$1"; echo "--- stdout:"; cat "$run/stdout"; exit 1; }

# -- A read-only data folder. Root may write anywhere, so as root the game runs as "nobody".
inst="$run/ro-inst" home="$run/ro-home"
data="$home/.local/share/Taglum Games/Zandor"
mkdir -p "$inst" "$data"
cp "$build/zandor" "$build/Zandor.lmo" "$inst/"
printf '#WINDOWED(1)\n#WIDTH(800)\n#HEIGHT(600)\n' > "$data/Settings.txt"
echo "the log of an earlier run" > "$data/Log.txt"
chmod -R a+rX "$run"
chmod a+w "$home" "$home/.local" "$home/.local/share"
chmod 555 "$data" && chmod 444 "$data"/*
prefix=()
if [ "$(id -u)" = 0 ]; then
  command -v setpriv > /dev/null || { echo "setpriv missing: read-only case skipped"; prefix=(skip); }
  [ "${prefix[0]:-}" = skip ] || prefix=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
if [ "${prefix[0]:-}" != skip ]; then
  rc=$(play "$inst" "$home" "${prefix[@]}")
  [ "$rc" -ne 0 ] || fail "read-only data folder: the game ran as if it could keep its log"
  grep -qF "Can't open the log file : LG0" "$run/stdout" || fail "read-only data folder: no LG0 report"
  [ "$(cat "$data/Log.txt")" = "the log of an earlier run" ] || fail "read-only data folder: the old log changed"
  grep -qF '#WIDTH(800)' "$data/Settings.txt" || fail "read-only data folder: Settings.txt changed"
  [ "$(ls "$data" | wc -l)" = 2 ] || fail "read-only data folder: files appeared: $(ls "$data")"
  echo "read-only data folder: LG0 report, nothing changed"
fi

# -- Config.txt as a folder.
inst="$run/cfg-inst" home="$run/cfg-home"
mkdir -p "$inst/Config.txt/inside" "$home"
ln -s "$build/zandor" "$inst/zandor"
ln -s "$build/Zandor.lmo" "$inst/Zandor.lmo"
rc=$(play "$inst" "$home")
[ "$rc" -eq 0 ] || fail "Config.txt as a folder: the game did not run (exit $rc)"
log="$home/.local/share/Taglum Games/Zandor/Log.txt"
grep -qF "Config.txt is a folder; the default switches are used" "$log" || fail "Config.txt as a folder: not in the log"
[ -d "$inst/Config.txt/inside" ] || fail "Config.txt as a folder: the folder was touched"
echo "Config.txt as a folder: named in the log, the game ran"

# -- A Players folder with a symlink loop and a 1 GB file named like a profile.
inst="$run/plr-inst" home="$run/plr-home"
players="$home/.local/share/Taglum Games/Zandor/Players"
mkdir -p "$inst" "$players"
ln -s "$build/zandor" "$inst/zandor"
ln -s "$build/Zandor.lmo" "$inst/Zandor.lmo"
printf 'VER 1 PUB 1 NAM ""65 100 97 " END\n' > "$players/Ada.Plr"
ln -s Loop.Plr "$players/Loop.Plr"
ln -s . "$players/Here.Plr"
truncate -s 1G "$players/Big.Plr"
rc=$(play "$inst" "$home")
[ "$rc" -eq 0 ] || fail "hostile Players folder: the game did not run (exit $rc)"
log="$home/.local/share/Taglum Games/Zandor/Log.txt"
for line in "Loop.Plr cannot be read (Too many levels of symbolic links), skipped" \
            "Big.Plr is 1073741824 bytes, more than a player file may hold (65536); not read" \
            'PLAYER_LoadAll : 1 players, current "Ada"'; do
  grep -qF "$line" "$log" || fail "hostile Players folder: not in the log: $line"
done
[ "$(stat -c %s "$players/Big.Plr")" = 1073741824 ] && [ -L "$players/Loop.Plr" ] && [ -L "$players/Here.Plr" ] \
  || fail "hostile Players folder: an entry was changed"
[ -s "$players/Ada.Plr" ] || fail "hostile Players folder: Ada.Plr lost"
echo "hostile Players folder: the loop and the 1 GB file named in the log and left, Ada kept"

# -- An archive whose table claims 2 GB (a sparse file of that size costs no disk).
inst="$run/big-inst" home="$run/big-home"
mkdir -p "$inst" "$home"
ln -s "$build/zandor" "$inst/zandor"
python3 - "$inst/Zandor.lmo" <<'PY'
import struct, sys
count = 7254000                       # 20 + count * 296 = 2,147,184,020 bytes of table
head = bytearray(b"LMO\0" + struct.pack("<ii", count, 20 + count * 296) + bytes(8))
key = b"Tqmw4Hxe"
for i in range(20):
    head[i] ^= key[i % 8]
with open(sys.argv[1], "wb") as f:
    f.write(head)
    f.truncate(20 + count * 296 + 4096)
PY
start=$(date +%s)
rc=$(play "$inst" "$home")
took=$(( $(date +%s) - start ))
grep -qF "LMO file is damaged : Zandor.lmo" "$run/stdout" || fail "2 GB table: no damaged-archive report (exit $rc)"
log="$home/.local/share/Taglum Games/Zandor/Log.txt"
grep -qF "entry count out of range" "$log" || fail "2 GB table: the log does not say why"
echo "2 GB table: refused from its header in ${took} s"
echo "hostile set-ups e2e: ok"
