// WWeather::Update and the update thread.

#include "weather/WUpdate.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "http/HTTP_Io.h"
#include "weather/WWeather.h"

const char kUpdateThreadName[] = "Nimbolo HTTP Update";

namespace
{

constexpr char kPageEnd[] = "</html>";

// Appends `text` to `url` (of kUrlSize bytes) at `*length`; false when it
// does not fit.
bool append(char* url, size_t* length, const char* text, size_t textLength)
{
    if (textLength > kUrlSize - 1 - *length)
        return false;
    memcpy(url + *length, text, textLength);
    *length += textLength;
    url[*length] = '\0';
    return true;
}

// Sleeps between two attempts; false when the record is being destroyed.
bool pause(WUpdateControl& control)
{
    if (control.IsCancelled())
        return false;
    control.SetStage(WUpdateControl::Stage::Pausing);
    (void)snooze(kRetryPause);
    return !control.IsCancelled();
}

// Reads into buffer[0, capacity] until the capacity is reached, the data
// ends or fails, the text holds "</html>", or the record is being
// destroyed. The buffer always ends as a terminated text.
void read_page(HTTP_Io& stream, char* buffer, size_t capacity, const WUpdateControl& control)
{
    size_t total = 0;
    buffer[0] = '\0';
    while (!control.IsCancelled()) {
        ssize_t n = stream.Read(buffer + total, capacity - total);
        if (n <= 0)
            break;
        // Only the bytes just read and the few before them can complete
        // the end tag, so the search does not start over at every read.
        size_t from = total > sizeof(kPageEnd) - 2 ? total - (sizeof(kPageEnd) - 2) : 0;
        total += size_t(n);
        buffer[total] = '\0';
        if (memmem(buffer + from, total - from, kPageEnd, sizeof(kPageEnd) - 1) != nullptr)
            break;
    }
}

// The capacity of the page buffer for the size the server announced.
size_t page_capacity(int64 announced)
{
    if (announced < 0)
        return kDefaultPageCapacity;
    return size_t(std::min<int64>(announced, int64(kMaxPageCapacity)));
}

// Takes "weather sem" for a change of the record, the caller being inside
// it (EnterRecord); false, with nothing taken, when the record is being
// destroyed, also when that began while the thread waited for the lock.
bool lock_record(WUpdateControl& control, WWeather* weather)
{
    control.SetStage(WUpdateControl::Stage::WaitingForRecord);
    if (weather->sem.get() != B_OK)
        return false;
    if (control.IsCancelled()) {
        weather->sem.rel();
        return false;
    }
    return true;
}

void decode_report(const httpThreadData& request, WUpdateControl& control, char* reply)
{
    char* report = metar_find_report(request.station, reply);
    if (report == nullptr || !control.EnterRecord())
        return;
    if (lock_record(control, request.weather)) {
        metar_decode_report(request.weather, report);
        request.weather->sem.rel();
    }
    control.LeaveRecord();
}

void install_forecast(const httpThreadData& request, WUpdateControl& control, const char* page)
{
    if (!control.EnterRecord())
        return;
    std::unique_ptr<char[]> text = iwin_extract(request.weather, request.zone, page);
    if (lock_record(control, request.weather)) {
        request.weather->fore.swap(text);
        request.weather->sem.rel();
    }
    control.LeaveRecord();
    // The previous forecast goes with `text`, outside the lock.
}

// The two stages. Returns early, releasing what it holds, once the record
// is being destroyed.
void run_update(const httpThreadData& request, WUpdateControl& control)
{
    HTTP_Io stream;
    if (request.useProxy)
        stream.UseProxy(request.proxyServer, request.proxyPort);

    // The report: the service is tried until it answers.
    for (;;) {
        if (control.IsCancelled())
            return;
        control.SetStage(WUpdateControl::Stage::Opening);
        if (stream.SetTo(request.metarUrl, 0, true) == B_OK)
            break;
        if (!pause(control))
            return;
    }
    {
        std::unique_ptr<char[]> reply(new (std::nothrow) char[kReportCapacity + 1]);
        if (reply == nullptr)
            return;
        control.SetStage(WUpdateControl::Stage::Reading);
        read_page(stream, reply.get(), kReportCapacity, control);
        if (control.IsCancelled())
            return;
        decode_report(request, control, reply.get());
    }
    if (!control.PostToTarget(request.target, kWeatherHasData))
        return;

    // The forecast page: one attempt; without it the page is empty.
    if (request.useProxy)
        stream.UseProxy(request.proxyServer, request.proxyPort);
    control.SetStage(WUpdateControl::Stage::Opening);
    if (stream.SetTo(request.iwinUrl, 0, true) != B_OK && !pause(control))
        return;
    if (control.IsCancelled())
        return;
    int64 announced = int64(kDefaultPageCapacity);
    (void)stream.GetSize(&announced);
    size_t capacity = page_capacity(announced);
    std::unique_ptr<char[]> page(new (std::nothrow) char[capacity + 1]);
    if (page == nullptr)
        return;
    control.SetStage(WUpdateControl::Stage::Reading);
    read_page(stream, page.get(), capacity, control);
    if (control.IsCancelled())
        return;
    install_forecast(request, control, page.get());
    page.reset();
    (void)control.PostToTarget(request.target, kWeatherHasData);
}

} // namespace

bool fill_request(httpThreadData* block, const WPrefs& prefs)
{
    copy_setting(block->station, prefs.opLocCode);
    copy_setting(block->zone, prefs.opLocZone);

    size_t length = 0;
    block->metarUrl[0] = '\0';
    if (!append(block->metarUrl, &length, prefs.opMetarServer,
                strnlen(prefs.opMetarServer, kServerSize - 1)) ||
        !append(block->metarUrl, &length, block->station, strlen(block->station)))
        return false;

    length = 0;
    block->iwinUrl[0] = '\0';
    const char* page = prefs.opDetailed ? "/zone.html" : "/state.html";
    if (!append(block->iwinUrl, &length, prefs.opIwinServer,
                strnlen(prefs.opIwinServer, kServerSize - 1)) ||
        !append(block->iwinUrl, &length, block->zone, strnlen(block->zone, 2)) ||
        !append(block->iwinUrl, &length, page, strlen(page)))
        return false;

    block->useProxy = prefs.opUseProxy;
    copy_setting(block->proxyServer, prefs.opProxyServer);
    block->proxyPort = uint16(prefs.opProxyPort);
    return true;
}

int32 httpThreadFunc(void* data)
{
    std::unique_ptr<httpThreadData> request(static_cast<httpThreadData*>(data));
    std::shared_ptr<WUpdateControl> control = request->control;
    run_update(*request, *control);
    request.reset();
    control->Finish();
    return 1;
}

void WWeather::Update()
{
    if (find_thread(kUpdateThreadName) >= 0 || prefs == nullptr)
        return;

    std::unique_ptr<httpThreadData> request(new (std::nothrow) httpThreadData());
    if (request == nullptr || prefs->sem.get() != B_OK)
        return;
    bool chosen = strcmp(prefs->opLocCode, kNoLocationCode) != 0;
    // Settings that would make a longer URL than the request can hold are
    // not fetched at all: a cut URL would ask for something else.
    bool filled = chosen && fill_request(request.get(), *prefs);
    prefs->sem.rel();
    if (!filled)
        return;

    auto control = std::make_shared<WUpdateControl>();
    request->weather = this;
    request->target = target;
    request->control = control;
    thread_id thread =
        spawn_thread(httpThreadFunc, kUpdateThreadName, B_NORMAL_PRIORITY, request.get());
    if (thread < 0)
        return;
    control->SetThread(thread);
    if (resume_thread(thread) != B_OK)
        return; // it never ran, so the request is still ours
    request.release();
    fUpdate = std::move(control);
}
