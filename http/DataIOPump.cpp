// SPDX-License-Identifier: GPL-3.0-or-later
#include "http/DataIOPump.h"

#include <cstdlib>

namespace
{

// How long StopPump waits for the copy to notice before it interrupts the
// copying thread again: a signal that arrived just before a blocking call
// began has nothing to interrupt.
constexpr bigtime_t kStopRetryInterval = 50000;

} // namespace

DataIOPump::DataIOPump(size_t blockSize)
    : totalBytes(0)
    , blockSize(blockSize)
    , closeSem(create_sem(0, "Close Sem"))
    , pumpState(0)
    , pumpThread(0)
    , readCallback(nullptr)
    , callbackData(nullptr)
    , keepRunning(false)
{
}

DataIOPump::~DataIOPump()
{
    StopPump();
    delete_sem(closeSem);
}

void DataIOPump::SetReadCallback(pump_read_callback callback, void* data)
{
    readCallback = callback;
    callbackData = data;
}

bool DataIOPump::StopWanted()
{
    // The stop bit is the authoritative request: keepRunning alone could be
    // set again by a copy that starts just after a stop cleared it.
    return !keepRunning.load() || (atomic_get(&pumpState) & kPumpStopRequested) != 0;
}

ssize_t DataIOPump::WriteBlock(BDataIO* destination, const uchar* block, ssize_t length)
{
    // A short write is followed by the rest: dropping it would leave a hole
    // in the copy that nobody notices.
    ssize_t written = 0;
    while (written < length) {
        ssize_t result = destination->Write(block + written, size_t(length - written));
        if (result <= 0)
            return result;
        written += result;
        if (written < length && StopWanted())
            break;
    }
    return written;
}

status_t DataIOPump::StartPump(BDataIO* source, BDataIO* destination, int32 length)
{
    if (atomic_or(&pumpState, kPumpRunning) & kPumpRunning)
        return -1;
    pumpThread.store(find_thread(nullptr));
    totalBytes.store(0);
    keepRunning.store(true);

    status_t result = 0;
    auto* block = static_cast<uchar*>(blockSize > 0 ? malloc(blockSize) : nullptr);
    if (length < 0)
        result = B_BAD_VALUE;
    else if (block == nullptr)
        result = B_NO_MEMORY;

    int64 copied = 0;
    while (result == 0 && !StopWanted()) {
        size_t want = blockSize;
        if (length > 0 && int64(want) > length - copied)
            want = size_t(length - copied);
        ssize_t got = source->Read(block, want);
        if (got <= 0) {
            result = status_t(got);
            break;
        }
        copied += got;
        // Wraps rather than overflows for copies beyond 2 GiB.
        totalBytes.store(int32(uint32(totalBytes.load()) + uint32(got)));
        if (readCallback != nullptr && readCallback(callbackData, block, int32(got)) != 0)
            break;
        ssize_t written = WriteBlock(destination, block, got);
        if (written <= 0) {
            result = status_t(written);
            break;
        }
    }
    // A copy ended by a stop ends normally, even though the interrupted call
    // failed.
    if (result < 0 && (atomic_get(&pumpState) & kPumpStopRequested) != 0)
        result = 0;

    keepRunning.store(false);
    free(block);
    pumpThread.store(0);
    int32 previous = atomic_and(&pumpState, 0);
    if (previous == (kPumpRunning | kPumpStopRequested))
        release_sem(closeSem);
    return result;
}

status_t DataIOPump::StopPump()
{
    int32 previous = atomic_or(&pumpState, kPumpStopRequested);
    if (previous == 0) {
        atomic_and(&pumpState, ~kPumpStopRequested);
        return -1;
    }
    if (previous & kPumpStopRequested)
        return -1;
    keepRunning.store(false);

    thread_id self = find_thread(nullptr);
    for (;;) {
        thread_id copier = pumpThread.load();
        if (copier == self) {
            // Suspending ourselves would never end; the loop stops at its
            // next block on its own.
            atomic_and(&pumpState, ~kPumpStopRequested);
            return B_DONT_DO_THAT;
        }
        if (copier > 0 && (atomic_get(&pumpState) & kPumpRunning) != 0 &&
            suspend_thread(copier) == B_OK) {
            snooze(1000);
            resume_thread(copier);
        }
        status_t status = acquire_sem_etc(closeSem, 1, B_RELATIVE_TIMEOUT, kStopRetryInterval);
        if (status != B_TIMED_OUT)
            return status == B_OK ? 0 : status;
    }
}
