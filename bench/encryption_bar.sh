#!/usr/bin/env bash
# The encryption bars, each against the plain journal in the same run: the program's login
# (the key derivation reported on its own), a day move with the sealed recovery append, the
# close with one change, and `quillmere-tool search` (the key derivation taken off).
# Usage: bench/encryption_bar.sh [BUILD_DIR] [BENCH_APP_CSV]   (a Release build; bars.sh
# passes the bench_app figures it has measured already)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-rel}
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLMERE_TESTS=OFF >/dev/null
cmake --build "$build" --target quillmere-tool quillmere-genjournal bench_app >/dev/null
app=${2:-$("$build/bench/bench_app" --benchmark_format=csv 2>/dev/null)}
app_ms() { echo "$app" | awk -F, -v name="$1" 'index($1, name) {printf "%.1f", $3}'; }
ratio() { awk "BEGIN{printf \"%.2f\", $1/$2}"; }

data=$build/bench-data
plain=$data/journal-20y-pictures.cds
sealed=$data/encrypted/Journal.cds
mkdir -p "$data/encrypted"
[ -f "$plain" ] || "$build/bench/quillmere-genjournal" "$plain" --days 7300 --picture-every 10 --end 2026-12-10
echo "correct horse battery staple" >"$data/password"
[ -f "$sealed" ] || "$build/bench/quillmere-genjournal" "$sealed" --days 7300 --picture-every 10 --end 2026-12-10 \
  --password-file "$data/password"

median_ms() {
  local times=()
  for _ in $(seq 7); do
    local start end
    start=$(date +%s%N)
    "$@" >"$data/out.txt"
    end=$(date +%s%N)
    times+=($(( (end - start) / 1000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n 4p | awk '{printf "%.1f", $1 / 1000}'
}

kdf=$(app_ms BM_KeyDerivation)
login0=$(app_ms BM_StartUpUntilTodaysEntryIsShown/0/)
login1=$(app_ms BM_StartUpUntilTodaysEntryIsShown/1/)
move0=$(app_ms BM_NextDayStoringAModifiedEntry/0/)
move1=$(app_ms BM_NextDayStoringAModifiedEntry/1/)
close0=$(app_ms BM_CloseWithOneChangedEntry/0/)
close1=$(app_ms BM_CloseWithOneChangedEntry/1/)
search0=$(median_ms "$build/bin/quillmere-tool" search "$plain" garden)
search1=$(median_ms "$build/bin/quillmere-tool" search "$sealed" garden --password-file "$data/password")
echo "key derivation:          $kdf ms"
echo "login, encrypted:        $login1 ms   (plain $login0 ms; $(awk "BEGIN{printf \"%.1f\", $login1-$login0-$kdf}") ms more besides the key)"
echo "day move, encrypted:     $move1 ms   (plain $move0 ms; $(ratio "$move1" "$move0")x; bar 1.2x)"
echo "close, encrypted:        $close1 ms   (plain $close0 ms; $(ratio "$close1" "$close0")x; bar 1.3x)"
echo "search, encrypted:       $search1 ms   (plain $search0 ms; less the key $(ratio "$(awk "BEGIN{print $search1-$kdf}")" "$search0")x; bar 1.5x)"
