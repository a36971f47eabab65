#!/usr/bin/env bash
# Runs a test with its output going to a file, then prints that file.
# Helpers the toolkit starts on its own (efreetd) outlive a test and would
# keep ctest's output pipe open, stalling the run until the test's timeout;
# a file has no such reader to wait for.
# In the sanitized build the leak checker reports at exit without changing
# the exit status; the test fails if any leak was made by the program's own
# code (see leak_filter.awk).
here=$(cd "$(dirname "$0")" && pwd)
log=$(mktemp /tmp/orvane-test-XXXXXX.log)
"$@" >"$log" 2>&1
rc=$?
cat "$log"
if grep -q "ERROR: LeakSanitizer" "$log"; then
  if ! awk -v src="$(dirname "$here")" -f "$here/leak_filter.awk" "$log"; then
    rc=1
  fi
fi
rm -f "$log"
exit $rc
