// SPDX-License-Identifier: GPL-3.0-or-later
// The program on the accessibility bus: one connection, served by a
// thread of its own, on which the windows' objects are exported (their
// interfaces are in AccessibleObjects.cpp) and their events sent; and the
// windows known to it, which it locks to read them.
//
// Threads: Connect, Disconnect and the destructor belong to the thread
// that made the object. The listener's calls come from the windows'
// threads. Everything else runs on the bus thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "accessibility/AccessibleTree.h"
#include "deskbar/BusThread.h"
#include "interface/AccessibleHooks.h"

namespace accessibility
{

// The interfaces' vtables and the cache's.
constexpr int kAccessibleTables = 9;

class AccessibleBus : public BPrivate::AccessibleListener
{
public:
    explicit AccessibleBus(std::string applicationName);
    ~AccessibleBus() override;
    AccessibleBus(const AccessibleBus&) = delete;
    AccessibleBus& operator=(const AccessibleBus&) = delete;

    // Connects to the bus at `address` (on the bus thread, soon), exports
    // the objects and embeds the application. B_OK, or B_ERROR when the
    // thread cannot start.
    [[nodiscard]] status_t Connect(std::string address);
    // Stops reporting and closes the connection; Connect may follow.
    void Disconnect();

    // AccessibleListener: on the windows' threads.
    void Changed(BWindow* window, BView* view, BPrivate::AccessibleChange change) override;
    void RowsChanged(BWindow* window, BView* list, BPrivate::AccessibleChange change, int32 row,
                     int32 count) override;
    void TextEdited(BWindow* window, BView* view, int32 at, const char* removed,
                    const char* inserted) override;
    void WindowGone(BWindow* window) override;

    // A node with its window locked, for as long as the object lives.
    class LockedNode
    {
    public:
        LockedNode() = default;
        ~LockedNode();
        LockedNode(const LockedNode&) = delete;
        LockedNode& operator=(const LockedNode&) = delete;
        Node node;
        bool root = false;

    private:
        friend class AccessibleBus;
        BWindow* fLocked = nullptr;
    };

    // On the bus thread. The object of a path, locked; false when the path
    // names nothing (any more) or its window stays busy too long.
    [[nodiscard]] bool Find(const char* path, LockedNode* found);
    // The windows shown now, each locked in turn by `visit`.
    void ForEachShownWindow(const std::function<void(const Node&)>& visit);
    const deskbar::SdBus& Library() const { return fThread->Library(); }
    sd_bus* Bus() const { return fThread->Bus(); }
    const char* UniqueName() const { return fUniqueName.c_str(); }
    const std::string& ApplicationName() const { return fApplicationName; }
    // The registry's desktop, our parent (as Embed answered).
    const std::string& DesktopName() const { return fDesktopName; }
    const std::string& DesktopPath() const { return fDesktopPath; }
    int32 ApplicationId() const { return fApplicationId; }
    void SetApplicationId(int32 id) { fApplicationId = id; }

private:
    struct WindowEntry {
        BWindow* window = nullptr;
        std::mutex lock; // held while the window is being locked
        bool gone = false;
    };
    struct Event {
        std::string path;
        const char* interface;
        const char* member;
        std::string minor;
        int32 detail1 = 0;
        int32 detail2 = 0;
        // The event's "any data": a string, or the object of `dataPath`.
        std::string text;
        std::string dataPath;
    };

    void _Setup(const std::string& address);
    void _Teardown();
    void _Embed();
    static int _OnEmbedded(sd_bus_message* reply, void* self, sd_bus_error* error);
    void _Track(BWindow* window);
    bool _LockWindow(const std::shared_ptr<WindowEntry>& entry);
    void _Post(std::vector<Event> events);
    void _Send(std::vector<Event> events);
    // The text a reader was last told of `view`, and now `text` instead.
    std::string _SwapText(BWindow* window, BView* view, std::string text);
    void _Emit(const Event& event);
    std::vector<Event> _EventsOf(BWindow* window, BView* view, BPrivate::AccessibleChange change);

    std::string fApplicationName;
    std::unique_ptr<deskbar::BusThread> fThread;
    std::mutex fPostLock;
    deskbar::BusThread* fPostTo = nullptr; // under fPostLock: where the windows post
    std::vector<sd_bus_slot*> fSlots;      // bus thread
    sd_bus_slot* fEmbedCall = nullptr;
    std::vector<sd_bus_vtable> fTables[kAccessibleTables];
    std::string fUniqueName;  // bus thread
    std::string fDesktopName; // bus thread
    std::string fDesktopPath;
    int32 fApplicationId = 0;

    std::mutex fTextsLock;
    std::map<std::pair<BWindow*, BView*>, std::string> fTexts; // under fTextsLock

    std::mutex fWindowsLock;
    std::map<BWindow*, std::shared_ptr<WindowEntry>> fWindows; // under fWindowsLock
};

// The vtables of AccessibleObjects.cpp, one for each interface; `tables`
// receives them (they must stay where they are while registered).
void add_accessible_objects(AccessibleBus* bus,
                            std::vector<sd_bus_vtable> (&tables)[kAccessibleTables],
                            std::vector<sd_bus_slot*>* slots);

} // namespace accessibility
