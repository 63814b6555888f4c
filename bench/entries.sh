# Sourced by the benchmark runners: an entry of their command line is NAME
# or NAME:ARGS (ARGS comma-separated, handed to every runner of NAME).
# split_entry ENTRY WORK sets name, args (an array) and out (a file stem
# below WORK for the entry's outputs).
split_entry() {
  name="${1%%:*}"
  args=()
  [[ "$1" != *:* ]] || IFS=, read -ra args <<<"${1#*:}"
  out="$2/$(printf %s "$1" | tr -c 'A-Za-z0-9_.-' _)"
}
