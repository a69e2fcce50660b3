// Linked into every program of the leak-checked builds. The GL driver is unloaded at exit
// before the leak check runs, which would leave the driver's own allocations with no module
// name that a suppression could match; keeping shared objects loaded keeps the name.
extern "C" int dlclose(void *)
{
	return 0;
}
