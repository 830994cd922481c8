// The status icon: the weather view's offscreen image, composed from the
// condition picture and the temperature when something changed, and
// copied to the screen by Draw.
#include <memory>

#include "app/Looper.h"
#include "desktop/WDefs.h"
#include "desktop/WIconLayout.h"
#include "desktop/WTextInk.h"
#include "desktop/WView.h"
#include "interface/Bitmap.h"
#include "interface/Font.h"
#include "settings/WPrefs.h"
#include "weather/WWeather.h"

namespace
{

IconLayout layout_of(const WPrefs& prefs)
{
    return prefs.opInDeskbar ? IconLayout::Deskbar : IconLayout::Window;
}

} // namespace

void WView::MakeImage()
{
    BRect bounds = Bounds();
    image = std::make_unique<BBitmap>(bounds, B_RGB32, true);
    imageView = new BView(bounds, "imageBitch", B_FOLLOW_ALL, 0);
    image->AddChild(imageView);
    imageFont = std::make_unique<BFont>();
    imageView->GetFont(imageFont.get());
    imageFont->SetSize(layout_of(*prefs) == IconLayout::Deskbar ? kDeskbarFontSize
                                                                : kWindowFontSize);
}

void WView::UpdateImage()
{
    // A view too large for an image (from a damaged frame) shows nothing.
    if (!_Alive() || !image->IsValid() || !image->Lock())
        return;
    IconLayout layout = layout_of(*prefs);
    imageView->SetDrawingMode(B_OP_OVER);
    imageView->SetHighColor(ViewColor());
    BRect bounds = imageView->Bounds();
    imageView->FillRect(bounds, B_SOLID_HIGH);

    std::unique_ptr<BBitmap> icon(weather->ChooseBitmap());
    if (icon != nullptr && icon->IsValid()) {
        BRect source = icon->Bounds();
        BRect destination = source;
        destination.OffsetTo(icon_position(layout, bounds, source));
        imageView->DrawBitmap(icon.get(), source, destination);
    }
    icon.reset();
    imageView->Sync();

    weather->sem.get();
    int32 temp = weather->temp;
    bool updating = weather->updating;
    bool stale = weather->IsStale();
    bool noValue = weather->ShowsNoValue();
    weather->sem.rel();

    // The temperature, dimmed when out of date; while there is no value
    // and none on its way, a plain "?" in its place.
    char text[kTemperatureTextSize] = "";
    if (temp != kBlankValue && !updating)
        format_temperature(text, temp, layout);
    else if (noValue)
        text[0] = '?', text[1] = '\0';
    if (text[0] != '\0') {
        imageView->SetHighColor(temperature_color(ViewColor(), stale));
        imageView->SetFont(imageFont.get(), B_FONT_SIZE);
        float width = imageView->StringWidth(text);
        imageView->MovePenTo(text_position(layout, bounds, width));
        imageView->DrawString(text);
        imageView->Sync();
    }
    image->Unlock();
    Invalidate();
}

void WView::Draw(BRect updateRect)
{
    if (image == nullptr || prefs == nullptr)
        return;
    if (image->IsValid())
        DrawBitmap(image.get(), updateRect, updateRect);

    prefs->sem.get();
    bool firstOpen = prefs->opFirstOpen;
    prefs->opFirstOpen = false;
    prefs->sem.rel();
    if (firstOpen && Looper() != nullptr) {
        Looper()->PostMessage(kMsgInfo, this);
        Looper()->PostMessage(kMsgPreferences, this);
    }
}
