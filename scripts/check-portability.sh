#!/bin/sh
# Lists the Linux-only includes and calls in the code (not the comments) of the sources the
# macOS build compiles that no platform test guards: each must sit under #ifndef __APPLE__,
# #ifdef __linux__ or __GLIBC__, or in the #else branch of #ifdef __APPLE__ (with the macOS
# way in the other).
# Exits non-zero when it lists any.
# usage: check-portability.sh [file ...]  (default: the tracked sources of libs/, src/ and
#        tools/, without src/capture/ and src/studio/, which are Linux-only)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -eq 0 ]; then
    cd "$root"
    # one word per tracked name: none has a blank in it
    # shellcheck disable=SC2046
    set -- $(git ls-files 'libs/*.cc' 'libs/*.h' 'src/*.cc' 'src/*.h' 'tools/*.cc' 'tools/*.h' |
        grep -v '^src/capture/\|^src/studio/')
fi

awk '
function guarded(  i) {
    for(i = 1; i <= depth; i++) if(linux_only[i]) return 1
    return 0
}
# The line without its comments; a /* comment may go on over lines (in_comment). Quoted
# text is kept, so that a "/*" or "//" in a string hides nothing.
function code_of(text,  out, c, quote, i) {
    out = ""
    quote = ""
    for(i = 1; i <= length(text); i++) {
        c = substr(text, i, 1)
        if(in_comment) {
            if(substr(text, i, 2) == "*/") { in_comment = 0; i++; out = out " " }
        } else if(quote != "") {
            out = out c
            if(c == "\\") { out = out substr(text, i + 1, 1); i++ }
            else if(c == quote) quote = ""
        } else if(substr(text, i, 2) == "//") {
            break
        } else if(substr(text, i, 2) == "/*") {
            in_comment = 1
            i++
        } else {
            if(c == "\"" || c == "\047") quote = c
            out = out c
        }
    }
    return out
}
FNR == 1 { depth = 0; in_comment = 0 }
{ line = code_of($0) }
line ~ /^[ \t]*#[ \t]*if/ {
    depth++
    apple[depth] = line ~ /^[ \t]*#[ \t]*(ifdef[ \t]+__APPLE__|if[ \t]+defined[ \t(]*__APPLE__)/
    linux_only[depth] = line ~ /^[ \t]*#[ \t]*(ifdef[ \t]+(__linux__|__GLIBC__)|ifndef[ \t]+__APPLE__|if[ \t]+(defined[ \t(]*(__linux__|__GLIBC__)|![ \t]*defined[ \t(]*__APPLE__))/
    next
}
line ~ /^[ \t]*#[ \t]*elif/ { linux_only[depth] = 0; apple[depth] = 0; next }
line ~ /^[ \t]*#[ \t]*else/ { linux_only[depth] = apple[depth]; apple[depth] = 0; next }
line ~ /^[ \t]*#[ \t]*endif/ { if(depth > 0) depth--; next }
{
    what = ""
    if(match(line, /#[ \t]*include[ \t]*<(GL\/(freeglut|glut|gl|glu|glx)|AL\/(al|alc)|EGL\/[a-z]+|malloc|endian|byteswap|features|sys\/(prctl|epoll|sysinfo|signalfd|eventfd|inotify)|linux\/[a-z_\/]+)\.h>/))
        what = substr(line, RSTART, RLENGTH)
    else if(match(line, /(^|[^A-Za-z0-9_])(mallopt|malloc_trim|feenableexcept|fedisableexcept|clock_gettime|pipe2|prctl|sigtimedwait|memrchr|strchrnul|get_nprocs|sched_getaffinity|pthread_setname_np|egl[A-Z][A-Za-z]*|glX[A-Z][A-Za-z]*)[ \t]*\(/))
        what = substr(line, RSTART, RLENGTH)
    else if(match(line, /(^|[^A-Za-z0-9_])(CLOCK_MONOTONIC|F_SETPIPE_SZ|O_TMPFILE|M_TRIM_THRESHOLD|M_MMAP_THRESHOLD)([^A-Za-z0-9_]|$)/))
        what = substr(line, RSTART, RLENGTH)
    if(what != "" && !guarded()) {
        gsub(/^[^#A-Za-z_]+|[^A-Za-z0-9_>]+$/, "", what)
        printf "%s:%d: unguarded Linux-only %s\n", FILENAME, FNR, what
        found = 1
    }
}
END { exit found ? 1 : 0 }
' "$@"
