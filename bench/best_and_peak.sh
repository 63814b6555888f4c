# Sourced by the benchmark scripts that compare a program of ours with a
# peer's: measure CMD... runs CMD three times (it prints its milliseconds)
# and prints "best ms | peak MB", the best time and the largest resident
# set (/usr/bin/time).  Needs the folder $work.
measure() {
  local best="" peak=0 out ms
  for _ in 1 2 3; do
    out=$( { /usr/bin/time -f "%M" "$@" >"$work/ms"; } 2>&1 | tail -1)
    ms=$(cat "$work/ms")
    [ -z "$best" ] || [ "$ms" -lt "$best" ] && best=$ms
    [ "$out" -gt "$peak" ] && peak=$out
  done
  echo "$best ms | $((peak / 1024)) MB"
}
