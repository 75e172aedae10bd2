#!/usr/bin/env bash
# The Windows stage of the tests: builds the .exe files with MinGW-w64, runs every test binary
# under Wine, and checks that re-vaz.exe prints what the Linux build prints for the same
# command lines. Expects scripts/setup.sh to have run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

echo "== windows build"
bash scripts/build.sh windows

# A Wine of our own: its prefix and the home folder it links Documents to live under build/,
# it prints no debug channels and opens no window. One persistent wineserver serves every test
# process (starting one per process costs seconds), and wineboot runs before ctest so that
# Wine's background programs do not inherit ctest's output pipe and hold it open.
export WINEPREFIX=$root/build/wine/prefix
export HOME=$root/build/wine/home
export WINEDEBUG=-all
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$WINEPREFIX" "$HOME"
stop_wine() { wineserver -k 2>/dev/null || true; wineserver -w 2>/dev/null || true; }
stop_wine  # a server an interrupted run left behind in this prefix
trap stop_wine EXIT
trap 'exit 130' INT TERM
wineserver -p
wine wineboot --init </dev/null >/dev/null 2>&1

echo "== windows tests"
ctest --test-dir build/windows --output-on-failure -j"$(nproc)" --timeout 300

# The same command lines through both builds: identical standard output, standard error and
# exit status. Only usage and help texts: messages that carry an OS error's text differ by
# design (Wine's system messages are not Linux's). Line ends are compared apart from a carriage
# return before a line feed, which the C runtime adds unless the program set its console up
# (the platform tests check that it then writes bare line feeds).
echo "== windows program output"
bash scripts/build.sh release >/dev/null
command_lines=(
  ""
  "--version"
  "-V"
  "--help"
  "help"
  "--no-such-option"
  "info"
  "record --hz 0"
  "analyze x.ibt --lang PT-BR"
  "recrod"
)
out=build/windows/output-check
mkdir -p "$out"
status=0
for line in "${command_lines[@]}"; do
  read -r -a args <<<"$line"
  linux_status=0
  (cd build/release && ./re-vaz "${args[@]}" >"$root/$out/linux.out" 2>"$root/$out/linux.err" </dev/null) \
    || linux_status=$?
  windows_status=0
  (cd build/windows && wine re-vaz.exe "${args[@]}" >"$root/$out/windows.out" 2>"$root/$out/windows.err" </dev/null) \
    || windows_status=$?
  for stream in out err; do
    if ! cmp -s "$out/linux.$stream" "$out/windows.$stream"; then
      name=output; [ $stream = err ] && name=error
      echo "re-vaz ${line}: standard $name differs between Linux (<) and Windows (>):"
      diff "$out/linux.$stream" "$out/windows.$stream" | head -20 || true
      status=1
    fi
  done
  if [ "$linux_status" != "$windows_status" ]; then
    echo "re-vaz ${line}: exit status $linux_status on Linux, $windows_status on Windows"
    status=1
  fi
done
[ $status -eq 0 ] && echo "re-vaz.exe prints what the Linux build prints for ${#command_lines[@]} command lines"
exit $status
