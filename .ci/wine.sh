# Sourced by .ci/windows, .ci/differential and .ci/package:
#   start_wine PREFIX
# makes a wine prefix in PREFIX and starts its server for the runs of
# brevlix.exe that follow, and fails when wine cannot run a program there,
# after the end of wineboot's log, which says why; stop_wine ends the
# server again.
start_wine() {
  export WINEPREFIX=$1
  # Without these wine writes hints to stderr on every run, and offers to
  # install Mono and Gecko.
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  mkdir -p "$WINEPREFIX"
  # A server and a prefix made before the first run: started by the first
  # test instead, they keep CTest waiting.
  local log=$WINEPREFIX/wineboot.log
  if ! wineserver -p >"$log" 2>&1; then
    wine_failed "$log"
    return 1
  fi
  wineboot -i </dev/null >>"$log" 2>&1 || true
  # A program's own exit status, which a wine that only looks installed
  # does not give.
  local status=0
  "$(dirname "${BASH_SOURCE[0]}")/../cmake/wine-fixed-layout.sh" cmd /c exit 7 </dev/null >>"$log" 2>&1 || status=$?
  if [[ $status -ne 7 ]]; then
    echo "wine cmd /c exit 7 gave status $status" >>"$log"
    wine_failed "$log"
    return 1
  fi
}

# wine_failed LOG: the last lines of LOG on stderr.
wine_failed() {
  echo "== wine does not start; the end of $1:" >&2
  tail -n 20 "$1" >&2
}

stop_wine() {
  if [[ -n ${WINEPREFIX:-} ]]; then
    wineserver -k 2>/dev/null || true
  fi
}
