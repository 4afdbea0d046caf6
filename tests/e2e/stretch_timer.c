/* Preloaded into the application by the stall test: times every stretch the main thread spends between two
   calls of the event loop's poll (the application's own, not those the X library makes while it waits for a
   reply: a round trip to the X server is part of a stretch). Each stretch longer than 20 ms appends a line
   "<monotonic ns at its end> <ms>" to the file named by ARDMOOR_STRETCHES. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <link.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

static int (*realPoll) (struct pollfd*, nfds_t, int);
static pid_t mainThread;
static uintptr_t programStart, programEnd; /* the program's own code, where the event loop lives */
static long long stretchBegan;             /* 0 while in the loop's poll */
static FILE* out;

static long long nowNs (void)
{
    struct timespec t;
    clock_gettime (CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

static int findProgram (struct dl_phdr_info* info, size_t size, void* data)
{
    (void) size;
    (void) data;
    /* The first object is the program itself. */
    for (int i = 0; i < info->dlpi_phnum; ++i)
        if (info->dlpi_phdr[i].p_type == PT_LOAD && (info->dlpi_phdr[i].p_flags & PF_X))
        {
            programStart = info->dlpi_addr + info->dlpi_phdr[i].p_vaddr;
            programEnd = programStart + info->dlpi_phdr[i].p_memsz;
        }
    return 1;
}

__attribute__ ((constructor)) static void begin (void)
{
    realPoll = (int (*) (struct pollfd*, nfds_t, int)) dlsym (RTLD_NEXT, "poll");
    mainThread = getpid();
    const char* path = getenv ("ARDMOOR_STRETCHES");
    if (path != NULL && *path != '\0')
        out = fopen (path, "a");
    dl_iterate_phdr (findProgram, NULL);
}

int poll (struct pollfd* fds, nfds_t count, int timeout)
{
    const uintptr_t caller = (uintptr_t) __builtin_return_address (0);
    if (out == NULL || caller < programStart || caller >= programEnd || syscall (SYS_gettid) != mainThread)
        return realPoll (fds, count, timeout);
    const long long now = nowNs();
    if (stretchBegan != 0 && now - stretchBegan > 20000000LL)
    {
        fprintf (out, "%lld %.1f\n", now, (double) (now - stretchBegan) / 1e6);
        fflush (out);
    }
    stretchBegan = 0;
    const int result = realPoll (fds, count, timeout);
    stretchBegan = nowNs();
    return result;
}
