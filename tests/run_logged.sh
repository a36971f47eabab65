#!/usr/bin/env bash
# Runs a test with its output going to a file, then prints that file.
# Helpers the toolkit starts on its own (efreetd) outlive a test and would
# keep ctest's output pipe open, stalling the run until the test's timeout;
# a file has no such reader to wait for.
log=$(mktemp /tmp/orvane-test-XXXXXX.log)
"$@" >"$log" 2>&1
rc=$?
cat "$log"
rm -f "$log"
exit $rc
