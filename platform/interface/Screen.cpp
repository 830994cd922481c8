#include "interface/Screen.h"

#include "server/DisplayServer.h"

BRect BScreen::Frame() const
{
    display::IntRect frame = display::DisplayServer::Get()->ScreenFrame();
    return BRect(float(frame.left), float(frame.top), float(frame.right), float(frame.bottom));
}
