// Base of the window-system test fixtures: the test's thread is the GUI thread, and every test
// gets a fresh anchor block and message queue (destroying the queue destroys every window left
// over). Kept apart from temp_dir.h: only tests that link the window system may include it.
#pragma once

#include <gtest/gtest.h>

#include "pm/pm.h"
#include "pm/pmtest.h"

namespace testsupport {

class GuiTest : public ::testing::Test {
protected:
    // `registerResources` registers the suite's resources; it runs in every SetUp, so it must
    // register them only the first time.
    explicit GuiTest(void (*registerResources)()) : registerResources_(registerResources) {}

    void SetUp() override
    {
        hab = WinInitialize(0);
        ASSERT_NE(hab, 0u);
        hmq = WinCreateMsgQueue(hab, 0);
        ASSERT_NE(hmq, 0u);
        registerResources_();
    }
    void TearDown() override
    {
        PmTestSetMessageBoxHook(nullptr, nullptr);
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
    }

    // Keeps the GUI thread working until pred() holds (20 s at most, for slow machines).
    template <class Pred>
    bool PumpUntil(Pred pred)
    {
        return PmTestPumpUntil([](void* p) { return (*static_cast<Pred*>(p))(); }, &pred, 20000);
    }

    // The colour (0xRRGGBB) at x, y of the window as it is drawn now; a failure and 0xDEAD when
    // it cannot be read.
    static ULONG Pixel(HWND hwnd, LONG x, LONG y)
    {
        ULONG rgb = 0xDEAD;
        EXPECT_TRUE(PmTestPixel(hwnd, x, y, &rgb)) << x << "," << y;
        return rgb;
    }

    HAB hab = 0;
    HMQ hmq = 0;

private:
    void (*registerResources_)();
};

}  // namespace testsupport
