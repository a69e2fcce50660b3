#!/bin/sh
# The portability check: the tree has nothing unguarded, and on a fixture of guarded and
# unguarded Linux-only lines it lists exactly the unguarded ones: never a name in a comment,
# always one in code, also beside a comment or after a string that holds comment marks.
# usage: portability_test.sh <source dir> <work dir>
set -eu
src=$1 work=$2
rm -rf "$work"
mkdir -p "$work"
"$src/scripts/check-portability.sh"

cat >"$work/fixture.cc" <<'FIXTURE'
#include <GL/freeglut.h>
#ifdef __APPLE__
#include <GLUT/glut.h>
#else
#include <GL/freeglut.h>
#endif
#ifndef __APPLE__
	feenableexcept(FE_INVALID);
#endif
#ifdef __GLIBC__
	mallopt(M_TRIM_THRESHOLD, 1);
#endif
#ifdef __APPLE__
	mallopt(1, 2);
#endif
	// clock_gettime named in a comment
	now = clock_gettime(CLOCK_MONOTONIC, &t);
#if defined(__linux__)
	pipe2(fds, 0);
#elif defined(__APPLE__)
	pipe(fds);
#else
	prctl(1);
#endif
#ifdef HAVE_PRCTL
	prctl(PR_SET_NAME, "x");
#endif
	my_mallopt(1);
#include <malloc.h>
	/* prctl(1) in a comment */ x = 1;
	/* a comment over lines
	#include <malloc.h>
	   #ifndef __APPLE__
	   mallopt(1, 2); */
	pipe2(fds, 0); /* a comment after, prctl(1) */
	x = 1; /* ends */ memrchr(s, 0, 1); // pipe2(
	glob = "libs/*.cc"; malloc_trim(0);
	c = '"'; // a quote, then prctl(1)
#ifdef __linux__ /* the Linux way */
	get_nprocs();
#endif
FIXTURE
cat >"$work/expected.txt" <<EXPECTED
$work/fixture.cc:1: unguarded Linux-only #include <GL/freeglut.h>
$work/fixture.cc:14: unguarded Linux-only mallopt
$work/fixture.cc:17: unguarded Linux-only clock_gettime
$work/fixture.cc:23: unguarded Linux-only prctl
$work/fixture.cc:26: unguarded Linux-only prctl
$work/fixture.cc:29: unguarded Linux-only #include <malloc.h>
$work/fixture.cc:35: unguarded Linux-only pipe2
$work/fixture.cc:36: unguarded Linux-only memrchr
$work/fixture.cc:37: unguarded Linux-only malloc_trim
EXPECTED
status=0
"$src/scripts/check-portability.sh" "$work/fixture.cc" >"$work/listed.txt" || status=$?
test "$status" -eq 1
diff "$work/expected.txt" "$work/listed.txt"
