// Starts a member function of an object on a thread of its own. The starter may live on the
// caller's stack: Start returns only after the new thread has copied what it needs.
#pragma once

#include <cerrno>
#include <cstddef>
#include <pthread.h>
#include <semaphore.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

// Thread stacks below this are raised to it: the C library, the formatting buffers of the
// jobs and the sanitizers need far more than the 32 KiB the callers historically ask for.
constexpr std::size_t kMinThreadStack = 1024 * 1024;
constexpr int kPriorityUnchanged = 2;  // regular class, delta 0

template <class Target>
class CThreadStarter {
public:
    using Member = void (Target::*)();

    CThreadStarter() = default;
    virtual ~CThreadStarter() = default;
    CThreadStarter(const CThreadStarter&) = delete;
    CThreadStarter& operator=(const CThreadStarter&) = delete;

    // Returns the new thread's id, or -1 when no thread was started. A priority other than 2
    // gives the thread the class of its low 16 bits and the delta of its high 16 bits.
    int Start(Target* target, Member member, std::size_t stackSize, unsigned priority)
    {
        target_ = target;
        member_ = member;
        if (sem_init(&started_, 0, 0) != 0)
            return -1;
        threadId_ = -1;
        bool launched = Launch(stackSize < kMinThreadStack ? kMinThreadStack : stackSize);
        if (launched)
            while (sem_wait(&started_) != 0 && errno == EINTR) {
            }
        sem_destroy(&started_);
        int id = launched ? threadId_ : -1;
        if (id != -1 && priority != kPriorityUnchanged)
            ApplyPriority(id, priority);
        return id;
    }

private:
    static void* Entry(void* argument)
    {
        auto* starter = static_cast<CThreadStarter*>(argument);
        Target* target = starter->target_;
        Member member = starter->member_;
        starter->threadId_ = static_cast<int>(gettid());
        sem_post(&starter->started_);  // from here on the starter may be gone
        (target->*member)();
        return nullptr;
    }

    bool Launch(std::size_t stackSize)
    {
        pthread_attr_t attributes;
        if (pthread_attr_init(&attributes) != 0)
            return false;
        pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
        pthread_attr_setstacksize(&attributes, stackSize);
        pthread_t thread;
        int rc = pthread_create(&thread, &attributes, &Entry, this);
        pthread_attr_destroy(&attributes);
        return rc == 0;
    }

    // Class 1 (idle) is the lowest nice value; the others move by the delta.
    void ApplyPriority(int threadId, unsigned priority)
    {
        unsigned priorityClass = priority & 0xFFFF;
        auto delta = static_cast<short>(priority >> 16);
        int nice = 0;
        if (priorityClass == 1)
            nice = 19;
        else
            nice = getpriority(PRIO_PROCESS, static_cast<id_t>(threadId)) - delta;
        setpriority(PRIO_PROCESS, static_cast<id_t>(threadId), nice);
    }

    Target* target_ = nullptr;
    Member member_ = nullptr;
    sem_t started_;
    int threadId_ = -1;
};
