// The bindings and host tests load the Firebird client into their own
// process (the IBX extraction, cached updates and sort hooks).  The sanitizer
// runtime of g++ 12 misreads a block of dynamic thread-local storage that
// starts 16 bytes into a page, and the leak checker's tracer then dies with
// signal 11 at the program's end, as the IBX script runs did (see
// ibx_scripts_test.cpp): these programs run with that interception off and
// the leak check on.  (A program has one set of default options: the host
// tests give theirs in boundclasses_test.cpp.)
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif
