#!/usr/bin/env bash
# Builds the release tree and list benchmark (and varnel, which runs its
# script half) and runs it (RUNS runs, default 5) on the display, or on an
# Xvfb of its own when there is none.
exec "$(dirname "${BASH_SOURCE[0]}")/../run-on-display.sh" treelistbench 5
