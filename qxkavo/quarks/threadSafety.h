// Which lock guards which member, and which function takes or releases which
// lock, written where the compiler can check it: Clang's thread-safety
// analysis reads these attributes (the thread-safety build turns its
// warnings into errors); other compilers see nothing.
#pragma once

#if defined(__clang__)
#define QX_THREAD_ANNOTATION(attribute) __attribute__((attribute))
#else
#define QX_THREAD_ANNOTATION(attribute)
#endif

// A class whose objects are locks.
#define QX_CAPABILITY(kind) QX_THREAD_ANNOTATION(capability(kind))
// A class whose objects hold a lock for their lifetime.
#define QX_SCOPED_CAPABILITY QX_THREAD_ANNOTATION(scoped_lockable)

// A member read and written only while the lock is held.
#define QX_GUARDED_BY(lock) QX_THREAD_ANNOTATION(guarded_by(lock))

// A function that takes the lock (exclusively or shared), or releases it.
#define QX_ACQUIRE(...) QX_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define QX_ACQUIRE_SHARED(...) QX_THREAD_ANNOTATION(acquire_shared_capability(__VA_ARGS__))
#define QX_RELEASE(...) QX_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define QX_RELEASE_SHARED(...) QX_THREAD_ANNOTATION(release_shared_capability(__VA_ARGS__))

// A function that its caller calls with the lock held (exclusively or
// shared), or without it.
#define QX_REQUIRES(...) QX_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define QX_REQUIRES_SHARED(...) QX_THREAD_ANNOTATION(requires_shared_capability(__VA_ARGS__))
#define QX_EXCLUDES(...) QX_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))

// A function whose locking the analysis cannot follow (a lock kept across
// calls, or taken only on some paths); its comment says why it is right.
#define QX_NO_THREAD_SAFETY_ANALYSIS QX_THREAD_ANNOTATION(no_thread_safety_analysis)
