# Sourced by .ci/windows and .ci/package:
#   start_wine PREFIX
# makes a wine prefix in PREFIX and starts its server for the runs of
# brevlix.exe that follow, and fails when wine cannot run a program there;
# stop_wine ends the server again.
start_wine() {
  export WINEPREFIX=$1
  # Without these wine writes hints to stderr on every run, and offers to
  # install Mono and Gecko.
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  mkdir -p "$WINEPREFIX"
  # A server and a prefix made before the first run: started by the first
  # test instead, they keep CTest waiting.
  wineserver -p || return 1
  wineboot -i </dev/null >"$WINEPREFIX/wineboot.log" 2>&1 || true
  # A program's own exit status, which a wine that only looks installed
  # does not give.
  local status=0
  wine cmd /c exit 7 </dev/null >/dev/null 2>&1 || status=$?
  [[ $status -eq 7 ]]
}

stop_wine() {
  if [[ -n ${WINEPREFIX:-} ]]; then
    wineserver -k 2>/dev/null || true
  fi
}
