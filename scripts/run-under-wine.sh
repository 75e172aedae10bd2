#!/usr/bin/env bash
# How ctest and test discovery start a Windows program: through Wine, with the program's
# standard output and standard error passed on as they are, and its exit status.
#
# Now and then a freshly started Wine process ends at once, with a failure status and without
# the program having printed a single byte: Wine could not start it, and nothing of the program
# ran. Every test program prints before it can fail, so only that case is started again (at
# most twice, and said on standard error); a program that printed anything keeps its result.
set -uo pipefail

out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

for attempt in 1 2 3; do
  status=0
  wine "$@" >"$out" 2>"$err" || status=$?
  if [[ $status -eq 0 || -s $out || -s $err ]]; then
    break
  fi
  echo "run-under-wine: $1 ended with status $status before printing anything (start $attempt of 3)" >&2
done

cat "$out"
cat "$err" >&2
exit "$status"
