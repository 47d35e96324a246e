#!/bin/sh
# Runs wine with its arguments and the address space laid out without
# randomisation, for the tests. Randomised, a mapping now and then (about
# once in 10,000 starts under load) takes the fixed address of a new
# process's shared user data: wine's loader then gives up before the
# program's first instruction, and the start fails (from Windows,
# CreateProcess with ERROR_INTERNAL_ERROR). The layout passes on to every
# program that wine starts in turn.
exec setarch "$(uname -m)" --addr-no-randomize wine "$@"
