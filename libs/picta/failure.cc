// Per-thread failure reasons: each thread sees the reason of its own last failure only.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include "picta2.h"
#include "failure.h"

namespace {

thread_local char reason[256];
thread_local unsigned long count;

} // namespace

void picta_detail::img_fail(const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	vsnprintf(reason, sizeof reason, fmt, ap);
	va_end(ap);
	count++;
}

void picta_detail::img_fail_no_writer(const char *name)
{
	const char *suffix = name ? strrchr(name, '.') : nullptr;
	if(suffix) {
		img_fail("no writer for the suffix %s", suffix);
	} else {
		img_fail("no writer for a name without a suffix");
	}
}

unsigned long picta_detail::img_fail_count(void)
{
	return count;
}

const char *img_failure_reason(void)
{
	return reason;
}
