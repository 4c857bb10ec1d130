// Keeps the desktop notices a test's program gives (PmTestSetNotifyHook, or the fake service of
// PmTestServeNotifications), so that no test reaches the desktop's own notification service.
// Plain C++: the hook has the window system's notice hook signature and needs nothing of it.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

struct NoticeRecorder {
    std::mutex mu;
    std::vector<std::string> texts;  // "title|text", in the order given

    static void Hook(const char* title, const char* text, void* user)
    {
        auto* self = static_cast<NoticeRecorder*>(user);
        std::lock_guard<std::mutex> lock(self->mu);
        self->texts.push_back(std::string(title) + "|" + text);
    }
    std::size_t Count()
    {
        std::lock_guard<std::mutex> lock(mu);
        return texts.size();
    }
    // The notices so far; the recorder starts empty again.
    std::vector<std::string> Taken()
    {
        std::lock_guard<std::mutex> lock(mu);
        std::vector<std::string> out;
        out.swap(texts);
        return out;
    }
};

}  // namespace testsupport
