// Linked into the test programs that start an embedded JVM. At exit the JVM's own threads and
// allocations are still live, and LeakSanitizer's scan of them trips over the JVM's guard pages
// (a crash after every test passed); the sanitizer's leak check is turned off for these programs.
// Address errors are still caught while they run.

extern "C" int __lsan_is_turned_off() { return 1; }
