#include "interface/Screen.h"

#include "server/DisplayServer.h"

BRect BScreen::Frame() const
{
    // In units of the display's scale, as window frames are.
    display::DisplayServer* server = display::DisplayServer::Get();
    display::IntRect frame = server->DisplayScale().ToUnits(server->ScreenFrame());
    return BRect(float(frame.left), float(frame.top), float(frame.right), float(frame.bottom));
}
