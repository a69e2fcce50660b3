// OpenAL Soft hands source updates to its mixer thread through atomics in its own,
// uninstrumented code, which ThreadSanitizer cannot see, so it would report the library's
// copies as races (and stall every thread while it does). The library's calls go unchecked;
// everything on our side of it stays checked.
#if defined(__SANITIZE_THREAD__)
#define OPENAL_RACE_SUPPRESSIONS
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define OPENAL_RACE_SUPPRESSIONS
#endif
#endif

#ifdef OPENAL_RACE_SUPPRESSIONS
extern "C" const char *__tsan_default_suppressions()
{
	return "called_from_lib:libopenal.so.1\n";
}
#endif
