// Shared fixture: the test's thread is the GUI thread; every test gets a fresh queue.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "demo/demo_resources.h"
#include "pm/pm.h"
#include "pm/pmtest.h"

class PmTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hab = WinInitialize(0);
        ASSERT_NE(hab, 0u);
        hmq = WinCreateMsgQueue(hab, 0);
        ASSERT_NE(hmq, 0u);
        demo::RegisterResources();
    }
    void TearDown() override
    {
        PmTestSetMessageBoxHook(nullptr, nullptr);
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
    }

    // Keeps the GUI thread working until pred() holds (10 s at most).
    template <class Pred>
    bool PumpUntil(Pred pred)
    {
        return PmTestPumpUntil([](void* p) { return (*static_cast<Pred*>(p))(); }, &pred, 10000);
    }

    HAB hab = 0;
    HMQ hmq = 0;
};

// Records what a window procedure saw.
struct Seen {
    HWND hwnd;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
};

struct Recorder {
    std::mutex mu;
    std::vector<Seen> seen;
    void Add(HWND h, ULONG m, MPARAM a, MPARAM b)
    {
        std::lock_guard<std::mutex> lock(mu);
        seen.push_back({h, m, a, b});
    }
    std::vector<Seen> Of(ULONG msg)
    {
        std::lock_guard<std::mutex> lock(mu);
        std::vector<Seen> out;
        for (const Seen& s : seen)
            if (s.msg == msg)
                out.push_back(s);
        return out;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mu);
        seen.clear();
    }
};
