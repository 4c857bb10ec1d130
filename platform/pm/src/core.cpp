// Anchor blocks, message queues, the GUI thread and message delivery.
//
// The GUI thread is the thread that created the first message queue; it owns the QApplication.
// Work for the GUI thread (a message sent from another thread, any call that touches a widget)
// travels as a Qt event to the courier object and runs in whatever event loop the GUI thread is
// in, modal loops included, while the calling thread waits on its own condition variable.
// Posted messages live in the GUI queue; a Qt event wakes the innermost waiting loop.
#include "core.h"
#include "app_style.h"
#include "mapped_report.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtGui/QSessionManager>
#include <QtWidgets/QApplication>

#include <atomic>
#include <chrono>
#include <clocale>

namespace pmq {
namespace {

const QEvent::Type CallEventType = static_cast<QEvent::Type>(QEvent::User + 101);
const QEvent::Type WakeEventType = static_cast<QEvent::Type>(QEvent::User + 102);

struct PendingCall {
    const std::function<void()>* fn = nullptr;
    std::mutex mu;
    std::condition_variable cv;
    bool finished = false;
    bool ran = false;  // false when the GUI went away before the call could run
};

// Carries one call to the GUI thread; whether it ran or was dropped (GUI gone), the waiting
// thread is released when the event is deleted.
class CallEvent : public QEvent {
public:
    explicit CallEvent(PendingCall* call) : QEvent(CallEventType), call_(call) {}
    ~CallEvent() override
    {
        std::lock_guard<std::mutex> lock(call_->mu);
        call_->finished = true;
        call_->cv.notify_all();
    }
    void run()
    {
        (*call_->fn)();
        call_->ran = true;
    }

private:
    PendingCall* call_;
};

class Courier : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() == CallEventType) {
            static_cast<CallEvent*>(e)->run();
            return true;
        }
        if (e->type() == WakeEventType) {
            WakeLoops();
            return true;
        }
        return QObject::event(e);
    }
};

struct GuiState {
    std::mutex mu;  // guards courier, queues and the GUI thread id across threads
    std::thread::id guiThread;
    bool guiExists = false;
    QApplication* app = nullptr;
    bool ownsApp = false;
    Courier* courier = nullptr;
    std::shared_ptr<Queue> guiQueue;
    HAB guiAnchor = 0;
    // Shared with posting threads for the length of a post, so a queue destroyed meanwhile
    // goes only when the last poster is done with it.
    std::map<HMQ, std::shared_ptr<Queue>> queues;
    HMQ nextQueue = 0x10;
    std::vector<QEventLoop*> loops;                    // GUI thread only
    std::map<std::pair<HWND, ULONG>, QTimer*> timers;  // GUI thread only, children of the courier
};

GuiState& S()
{
    static GuiState* state = new GuiState;  // lives for the whole process, used at exit too
    return *state;
}

std::atomic<ULONG> nextAnchor{0x100};
thread_local HAB threadAnchor = 0;
thread_local Queue* threadQueue = nullptr;

int qtArgc = 1;
char qtArg0[] = "burndeck";
char* qtArgv[] = {qtArg0, nullptr};

void PostWake()
{
    std::lock_guard<std::mutex> lock(S().mu);
    if (S().courier)
        QCoreApplication::postEvent(S().courier, new QEvent(WakeEventType));
}

bool Matches(const QMSG& m, HWND filter, ULONG first, ULONG last)
{
    if (filter && m.hwnd != filter)
        return false;
    if (first == 0 && last == 0)
        return true;
    return m.msg >= first && m.msg <= last;
}

ULONG NowMs()
{
    using namespace std::chrono;
    return static_cast<ULONG>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool PostTo(Queue* q, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    {
        std::lock_guard<std::mutex> lock(q->mu);
        QMSG m{hwnd, msg, mp1, mp2, NowMs(), {0, 0}, 0};
        q->messages.push_back(m);
    }
    q->cv.notify_all();
    if (q->isGui)
        PostWake();
    return true;
}

}  // namespace

bool IsGuiThread()
{
    std::lock_guard<std::mutex> lock(S().mu);
    return S().guiExists && S().guiThread == std::this_thread::get_id();
}

bool GuiExists()
{
    std::lock_guard<std::mutex> lock(S().mu);
    return S().guiExists;
}

bool ThreadHasQueue() { return threadQueue != nullptr; }

std::shared_ptr<Queue> GuiQueue()
{
    std::lock_guard<std::mutex> lock(S().mu);
    return S().guiQueue;
}

bool RunOnGui(const std::function<void()>& fn)
{
    if (IsGuiThread()) {
        fn();
        return true;
    }
    PendingCall call;
    call.fn = &fn;
    {
        std::lock_guard<std::mutex> lock(S().mu);
        if (!S().courier)
            return false;
        QCoreApplication::postEvent(S().courier, new CallEvent(&call));
    }
    std::unique_lock<std::mutex> lock(call.mu);
    call.cv.wait(lock, [&] { return call.finished; });
    return call.ran;
}

void WakeLoops()
{
    // Every waiting loop re-checks its condition: one further out may be the one that is done,
    // and it resumes only once the inner ones have returned.
    for (QEventLoop* loop : S().loops)
        loop->quit();
}

void WaitUntil(const std::function<bool()>& cond, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!cond()) {
        if (timeoutMs >= 0 && clock.elapsed() >= timeoutMs)
            return;
        QEventLoop loop;
        QTimer timer;
        if (timeoutMs >= 0) {
            timer.setSingleShot(true);
            QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
            timer.start(static_cast<int>(std::max<qint64>(1, std::min<qint64>(20, timeoutMs - clock.elapsed()))));
        }
        S().loops.push_back(&loop);
        if (!cond())
            loop.exec();
        S().loops.pop_back();
    }
}

bool PopPosted(Queue* q, QMSG* out, HWND filter, ULONG first, ULONG last, bool remove)
{
    std::lock_guard<std::mutex> lock(q->mu);
    for (auto it = q->messages.begin(); it != q->messages.end(); ++it) {
        // WM_QUIT passes every filter, as the loop that waits must see it.
        if (it->msg == WM_QUIT || Matches(*it, filter, first, last)) {
            *out = *it;
            if (remove)
                q->messages.erase(it);
            return true;
        }
    }
    return false;
}

bool ModalLoop(const std::function<bool()>& done, int timeoutMs)
{
    std::shared_ptr<Queue> shared = GuiQueue();
    Queue* q = shared.get();
    QElapsedTimer clock;
    clock.start();
    auto queueHasMessage = [q] {
        std::lock_guard<std::mutex> lock(q->mu);
        return !q->messages.empty();
    };
    while (!done()) {
        QMSG m;
        if (q && PopPosted(q, &m, 0, 0, 0, true)) {
            if (m.msg == WM_QUIT) {
                // Back to the head of the queue, for the loop outside this one.
                {
                    std::lock_guard<std::mutex> lock(q->mu);
                    q->messages.push_front(m);
                }
                PostWake();
                return false;
            }
            WinDispatchMsg(threadAnchor, &m);
            continue;
        }
        int left = -1;
        if (timeoutMs >= 0) {
            left = timeoutMs - static_cast<int>(clock.elapsed());
            if (left <= 0)
                return true;
        }
        WaitUntil([&] { return done() || (q && queueHasMessage()); }, left);
    }
    return true;
}

void SystemShutdown()
{
    // As when the desktop session ends: every queue that did not cancel shutdown gets WM_QUIT.
    std::vector<std::shared_ptr<Queue>> targets;
    {
        std::lock_guard<std::mutex> lock(S().mu);
        for (auto& [hmq, q] : S().queues)
            targets.push_back(q);
    }
    for (const std::shared_ptr<Queue>& q : targets) {
        bool cancelled = false;
        {
            std::lock_guard<std::mutex> lock(q->mu);
            cancelled = q->cancelShutdown;
        }
        if (!cancelled)
            PostTo(q.get(), 0, WM_QUIT, nullptr, nullptr);
    }
}

BoxObserver& BoxObserverRef()
{
    static BoxObserver observer;
    return observer;
}
void SetBoxObserver(BoxObserver observer) { BoxObserverRef() = std::move(observer); }
const BoxObserver& GetBoxObserver() { return BoxObserverRef(); }

}  // namespace pmq

using namespace pmq;

HAB WinInitialize(ULONG)
{
    if (!threadAnchor)
        threadAnchor = nextAnchor++;
    return threadAnchor;
}

BOOL WinTerminate(HAB hab)
{
    if (!hab || hab != threadAnchor)
        return FALSE;
    if (threadQueue)
        WinDestroyMsgQueue(threadQueue->hmq);
    threadAnchor = 0;
    return TRUE;
}

HMQ WinCreateMsgQueue(HAB hab, LONG)
{
    if (!hab || hab != threadAnchor || threadQueue)
        return NULLHANDLE;
    auto queue = std::make_shared<Queue>();
    queue->thread = std::this_thread::get_id();
    bool becomeGui = false;
    {
        std::lock_guard<std::mutex> lock(S().mu);
        queue->hmq = S().nextQueue++;
        becomeGui = !S().guiExists;
        if (becomeGui) {
            S().guiExists = true;
            S().guiThread = queue->thread;
            queue->isGui = true;
            S().guiQueue = queue;
            S().guiAnchor = hab;
        }
        threadQueue = queue.get();
        S().queues[queue->hmq] = std::move(queue);
    }
    if (becomeGui) {
        QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        bool owns = false;
        if (!app) {
            app = new QApplication(qtArgc, qtArgv);
            owns = true;
            // Qt has set the process to the user's locale. Numbers written and read with the C
            // library (the tools' arguments, their output, the settings) keep the decimal point;
            // shown texts take the user's forms from the locale themselves.
            std::setlocale(LC_NUMERIC, "C");
            app->setStyle(NewApplicationStyle());
        }
        app->setQuitOnLastWindowClosed(false);
        InstallToolkitTranslator();
#ifndef QT_NO_SESSIONMANAGER
        QObject::connect(app, &QGuiApplication::commitDataRequest, app, [](QSessionManager&) { SystemShutdown(); });
#endif
        auto* courier = new Courier;
        std::lock_guard<std::mutex> lock(S().mu);
        S().app = app;
        S().ownsApp = owns;
        S().courier = courier;
        InstallKeyFilter();
        MappedReport::InstallIfAsked();
    }
    return threadQueue->hmq;
}

BOOL WinDestroyMsgQueue(HMQ hmq)
{
    if (!threadQueue || threadQueue->hmq != hmq)
        return FALSE;
    if (threadQueue->isGui) {
        DestroyAllWindows();
        Courier* courier = nullptr;
        QApplication* app = nullptr;
        bool owns = false;
        {
            std::lock_guard<std::mutex> lock(S().mu);
            courier = S().courier;
            S().courier = nullptr;
            app = S().app;
            owns = S().ownsApp;
            S().app = nullptr;
        }
        S().timers.clear();  // they go with the courier
        delete courier;      // drops pending calls: their senders return with failure
        QCoreApplication::removePostedEvents(nullptr);
        if (owns)
            delete app;
        std::lock_guard<std::mutex> lock(S().mu);
        S().guiExists = false;
        S().guiQueue = nullptr;
        S().guiAnchor = 0;
        S().guiThread = std::thread::id();
    }
    std::lock_guard<std::mutex> lock(S().mu);
    S().queues.erase(hmq);
    threadQueue = nullptr;
    return TRUE;
}

BOOL WinCancelShutdown(HMQ hmq, BOOL cancelAlways)
{
    std::lock_guard<std::mutex> lock(S().mu);
    auto it = S().queues.find(hmq);
    if (it == S().queues.end())
        return FALSE;
    std::lock_guard<std::mutex> queueLock(it->second->mu);
    it->second->cancelShutdown = cancelAlways != FALSE;
    return TRUE;
}

HAB WinQueryAnchorBlock(HWND hwnd)
{
    if (!WinIsWindow(0, hwnd))
        return 0;
    std::lock_guard<std::mutex> lock(S().mu);
    return S().guiAnchor;
}

BOOL WinGetMsg(HAB, QMSG* qmsg, HWND filter, ULONG first, ULONG last)
{
    Queue* q = threadQueue;
    if (!q || !qmsg)
        return FALSE;
    if (!q->isGui) {
        std::unique_lock<std::mutex> lock(q->mu);
        for (;;) {
            for (auto it = q->messages.begin(); it != q->messages.end(); ++it) {
                if (it->msg == WM_QUIT || Matches(*it, filter, first, last)) {
                    *qmsg = *it;
                    q->messages.erase(it);
                    return qmsg->msg != WM_QUIT;
                }
            }
            q->cv.wait(lock);
        }
    }
    while (!PopPosted(q, qmsg, filter, first, last, true)) {
        WaitUntil([&] {
            QMSG probe;
            return PopPosted(q, &probe, filter, first, last, false);
        });
    }
    return qmsg->msg != WM_QUIT;
}

BOOL WinPeekMsg(HAB, QMSG* qmsg, HWND filter, ULONG first, ULONG last, ULONG remove)
{
    Queue* q = threadQueue;
    if (!q || !qmsg)
        return FALSE;
    if (q->isGui)
        QCoreApplication::processEvents();
    return PopPosted(q, qmsg, filter, first, last, remove == PM_REMOVE) ? TRUE : FALSE;
}

MRESULT WinDispatchMsg(HAB, const QMSG* qmsg)
{
    if (!qmsg || !qmsg->hwnd)
        return nullptr;
    return WinSendMsg(qmsg->hwnd, qmsg->msg, qmsg->mp1, qmsg->mp2);
}

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    std::shared_ptr<Queue> q = GuiQueue();
    if (!q)
        return FALSE;
    if (hwnd && !WinIsWindow(0, hwnd))
        return FALSE;
    return PostTo(q.get(), hwnd, msg, mp1, mp2) ? TRUE : FALSE;
}

BOOL WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    std::shared_ptr<Queue> q;
    {
        std::lock_guard<std::mutex> lock(S().mu);
        auto it = S().queues.find(hmq);
        if (it != S().queues.end())
            q = it->second;
    }
    if (!q)
        return FALSE;
    return PostTo(q.get(), 0, msg, mp1, mp2) ? TRUE : FALSE;
}

ULONG WinStartTimer(HAB, HWND hwnd, ULONG id, ULONG timeoutMs)
{
    ULONG started = 0;
    RunOnGui([&] {
        if (!S().courier || !WinIsWindow(0, hwnd))
            return;
        QTimer*& timer = S().timers[{hwnd, id}];
        if (!timer) {
            timer = new QTimer(S().courier);
            QObject::connect(timer, &QTimer::timeout, timer, [hwnd, id] {
                if (!WinIsWindow(0, hwnd)) {
                    WinStopTimer(0, hwnd, id);
                    return;
                }
                if (std::shared_ptr<Queue> q = GuiQueue())
                    PostTo(q.get(), hwnd, WM_TIMER, MPFROMLONG(static_cast<LONG>(id)), nullptr);
            });
        }
        timer->start(static_cast<int>(timeoutMs));
        started = id;
    });
    return started;
}

BOOL WinStopTimer(HAB, HWND hwnd, ULONG id)
{
    BOOL stopped = FALSE;
    RunOnGui([&] {
        auto it = S().timers.find({hwnd, id});
        if (it == S().timers.end())
            return;
        it->second->deleteLater();  // it may be the one whose signal runs now
        it->second->stop();
        S().timers.erase(it);
        stopped = TRUE;
    });
    return stopped;
}

MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (IsGuiThread())
        return CallProc(hwnd, msg, mp1, mp2);
    // A thread must own a message queue before it may address windows.
    if (!ThreadHasQueue())
        return nullptr;
    MRESULT result = nullptr;
    RunOnGui([&] { result = CallProc(hwnd, msg, mp1, mp2); });
    return result;
}
