#!/bin/bash
# File pages of 100, 1,000 and 10,000 entries (half G-code, a tenth
# directories): build time, stat calls and peak memory of each.
#   bench/run_file_list.sh BUILD_DIR
# stat calls are counted twice: by the file browser itself (entries whose
# kind needed a stat) and by strace over the whole run of the page (every
# stat-family system call of the process, toolkit start-up included, and of
# the same program opening an empty folder, to show what the page adds).
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR}
bench=$build/bench/file_list_bench
export ELM_ENGINE=buffer ECORE_NO_SYSTEM_MODULES=1 EINA_LOG_BACKTRACE=0
work=$(mktemp -d /tmp/orvane-file-list.XXXXXX)
trap 'rm -rf "$work"' EXIT
stat_calls() {   # total stat-family calls in an strace -c summary
    awk '$NF ~ /^(stat|lstat|fstat|newfstatat|statx|fstatat64|stat64|lstat64)$/ { n += $4 } END { print n + 0 }' "$1"
}
mkdir -p "$work/empty"
strace -f -c -o "$work/empty.trace" "$bench" --dir "$work/empty" >/dev/null 2>&1 || true
floor=$(stat_calls "$work/empty.trace")
for n in 100 1000 10000; do
    dir=$work/d$n
    "$bench" --entries "$n" --keep "$dir" >/dev/null 2>&1    # makes the folder
    for i in 1 2 3; do "$bench" --dir "$dir" 2>/dev/null; done | sed "s/^/run: /"
    strace -f -c -o "$work/t$n" "$bench" --dir "$dir" >/dev/null 2>&1 || true
    total=$(stat_calls "$work/t$n")
    echo "entries=$n strace_stat_calls=$total empty_folder_stat_calls=$floor page_stat_calls=$((total - floor))"
done
