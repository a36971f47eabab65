# Reads a leak checker report and keeps the leaks the program's own code
# made: those whose first frame past the allocator (malloc and friends,
# operator new, the C and C++ runtime's copies) lies in the source tree.
# The toolkit and the other libraries keep some memory at exit by design;
# their leaks are counted and left out, even when the program's code is
# further down their stack (a widget made by the program and kept by the
# toolkit is the toolkit's).
#   awk -v src=SOURCE_DIR -f leak_filter.awk LOG
# Prints the program's leaks and a summary line; exits 1 if there are any.
function allocator(frame) {
    return frame ~ /__interceptor_|__asan_|in operator new|in malloc |in calloc |in realloc |in strdup |in strndup |libasan\.so|libstdc\+\+\.so|\/libc\.so/
}
function decide() {
    if (!inleak) return
    if (mine) { own++; print block } else { theirs++ }
    inleak = 0
}
/^(Direct|Indirect) leak of [0-9]+ byte/ {
    decide()
    inleak = 1; decided = 0; mine = 0; block = $0
    next
}
inleak && /^ +#[0-9]+ / {
    block = block "\n" $0
    if (!decided && !allocator($0)) {
        decided = 1
        mine = index($0, src "/") > 0
    }
    next
}
inleak { decide() }
END {
    decide()
    if (own + theirs > 0)
        printf "leak check: %d leak(s) made by orvane's own code, %d of the libraries' own left out\n", own, theirs
    exit own > 0 ? 1 : 0
}
