#!/usr/bin/env bash
# Builds the release lists benchmark and runs it (RUNS runs, default 5) on
# the display, or on an Xvfb of its own when there is none; an argument
# runs only the cases whose name holds it (bench/lists/run.sh memo).
exec "$(dirname "${BASH_SOURCE[0]}")/../run-on-display.sh" listsbench 5 "$@"
