#ifndef THREAD_POSIX_H
#define THREAD_POSIX_H

// Registers the POSIX thread hooks with Thread: only the naming hook.
// Called once while the OS layer initialises, before any engine thread
// starts.
void init_thread_posix();

#endif // THREAD_POSIX_H
