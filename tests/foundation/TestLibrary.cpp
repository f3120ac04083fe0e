// A tiny library for the library-loading tests.
#ifdef _WIN32
#define QXTEST_EXPORT extern "C" __declspec(dllexport)
#else
#define QXTEST_EXPORT extern "C" __attribute__((visibility("default")))
#endif

QXTEST_EXPORT int qxtest_answer() { return 42; }
