// SPDX-License-Identifier: GPL-3.0-or-later
// Copies one stream into another block by block, optionally up to a length,
// with a per-block callback. The copy runs in the thread that calls
// StartPump; another thread may stop it with StopPump, which interrupts a
// blocking read or write of the copying thread and returns once the copy
// has ended.
#pragma once

#include <atomic>

#include "kernel/OS.h"
#include "support/DataIO.h"

// Called with (callbackData, block, bytes read) for every block read; a
// non-zero answer ends the copy before the block is written.
using pump_read_callback = int32 (*)(void* data, void* block, int32 length);

class DataIOPump
{
public:
    explicit DataIOPump(size_t blockSize);
    // Stops a running copy first.
    virtual ~DataIOPump();
    DataIOPump(const DataIOPump&) = delete;
    DataIOPump& operator=(const DataIOPump&) = delete;

    void SetReadCallback(pump_read_callback callback, void* data);
    // Copies source into destination (both borrowed), at most length bytes
    // when length > 0, else until the source ends. Returns 0 when the copy
    // ended normally or was stopped, the last read's or write's result when
    // that was negative, -1 when a copy already runs on this pump, and
    // B_BAD_VALUE for a negative length or B_NO_MEMORY without a block.
    status_t StartPump(BDataIO* source, BDataIO* destination, int32 length);
    // Bytes read from the source (and handed on) in the current or last copy.
    int32 GetTotalBytes() const { return totalBytes.load(std::memory_order_relaxed); }
    // From another thread: 0 once a running copy has been stopped and has
    // ended; -1 when nothing runs or a stop is already under way;
    // B_DONT_DO_THAT from the copying thread itself (the copy then ends at
    // its next block).
    status_t StopPump();

    enum : int32 {
        kPumpRunning = 1,
        kPumpStopRequested = 2,
    };

    std::atomic<int32> totalBytes;
    size_t blockSize;
    sem_id closeSem; // released once when a stopped copy has ended
    int32 pumpState; // kPumpRunning | kPumpStopRequested, atomic only
    std::atomic<thread_id> pumpThread;
    pump_read_callback readCallback;
    void* callbackData;
    std::atomic<bool> keepRunning;

private:
    bool StopWanted();
    ssize_t WriteBlock(BDataIO* destination, const uchar* block, ssize_t length);
};
