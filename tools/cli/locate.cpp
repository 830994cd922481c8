// SPDX-License-Identifier: GPL-3.0-or-later
#include "locate.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "app/Looper.h"
#include "app/Message.h"
#include "locale/Translate.h"
#include "settings/WLocator.h"

namespace
{

// The locator answers from its own thread to a looper; the command waits
// for that answer here.
class Answer : public BLooper
{
public:
    Answer()
        : BLooper("locate answer")
    {
    }

    // Runs on the looper's thread while the command's thread sits in Wait(), so the fields are
    // written under fLock. Messages other than the two answers go on to BLooper.
    void MessageReceived(BMessage* message) override
    {
        if (message->what != kMsgLocated && message->what != kMsgLocateFailed) {
            BLooper::MessageReceived(message);
            return;
        }
        std::lock_guard<std::mutex> lock(fLock);
        fLocated = message->what == kMsgLocated;
        (void)message->FindDouble("latitude", &fWhere.latitude);
        (void)message->FindDouble("longitude", &fWhere.longitude);
        (void)message->FindDouble("accuracy", &fAccuracy);
        (void)message->FindString("text", &fFailure);
        // Set under the lock after the other fields, so a waiter that sees it also sees a complete
        // answer.
        fAnswered = true;
        fChanged.notify_all();
    }

    // False when no answer came within `wait`.
    bool Wait(std::chrono::microseconds wait, WCoordinates* where, double* accuracy,
              std::string* failure, bool* located)
    {
        std::unique_lock<std::mutex> lock(fLock);
        // The predicate covers an answer that came before the wait began, as well as spurious
        // wakeups. On a timeout the caller's variables are left untouched.
        if (!fChanged.wait_for(lock, wait, [this] { return fAnswered; }))
            return false;
        *where = fWhere;
        *accuracy = fAccuracy;
        *failure = fFailure;
        *located = fLocated;
        return true;
    }

private:
    std::mutex fLock;
    std::condition_variable fChanged;
    bool fAnswered = false;
    bool fLocated = false;
    WCoordinates fWhere{};
    // Negative stands for an unknown accuracy.
    double fAccuracy = -1.0;
    std::string fFailure;
};

} // namespace

bool find_my_position(WCoordinates* where, double* accuracy, std::string* failure)
{
    // On the heap because a running BLooper deletes itself in Quit(). Plain delete is right only
    // while Run() has not succeeded.
    Answer* answer = new Answer();
    if (answer->Run() < 0) {
        delete answer;
        *failure = _("cannot start a thread");
        return false;
    }
    bool located = false;
    bool answered = false;
    {
        // The inner block ends the locator's life before the looper it reports to is told to quit.
        WLocator locator{BMessenger(answer)};
        // If the start fails, `answered` stays false and the command reports it like a missing
        // answer, without waiting.
        if (locator.Start() == B_OK) {
            // The locator answers within its limit; the margin only keeps
            // a stuck machine from holding the command for ever.
            answered =
                answer->Wait(std::chrono::microseconds(kLocateTimeout) + std::chrono::seconds(5),
                             where, accuracy, failure, &located);
        }
    }
    // Quit() needs the looper locked and destroys it, so `answer` must not be used afterwards;
    // Wait() has already copied the results out.
    if (answer->Lock())
        answer->Quit();
    if (!answered) {
        *failure = locate_failure_text(WLocateFailure::NoFix, kLocateTimeout);
        return false;
    }
    // False here means the locator did answer, but with a failure whose words Wait() has put in
    // *failure.
    return located;
}
