#!/usr/bin/env bash
# Builds the release forms benchmark and runs it (RUNS runs, default 50) on
# the display, or on an Xvfb of its own when there is none.
exec "$(dirname "${BASH_SOURCE[0]}")/../run-on-display.sh" formsbench 50
