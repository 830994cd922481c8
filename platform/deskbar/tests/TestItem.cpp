// SPDX-License-Identifier: GPL-3.0-or-later
// An item program for the tray and shelf tests. As a tray item it is a
// 17 x 17 view named "TestItem" that counts its secondary clicks on
// standard output: a square of kItemColor on its parent's colour, which it
// takes when it is attached, with a border of three pixels. As a shelf replicant (class
// "TestReplicant") it asks to be deleted when clicked. Run without a host
// argument it ends with status 2.
#include <cstdio>

#include "app/Message.h"
#include "deskbar/Deskbar.h"
#include "deskbar/Shelf.h"
#include "interface/View.h"
#include "interface/Window.h"
#include "support/Archivable.h"

namespace
{

constexpr rgb_color kItemColor{200, 40, 40, 255};

class ItemView : public BView
{
public:
    ItemView()
        : BView(BRect(0, 0, 16, 16), "TestItem", B_FOLLOW_NONE, B_WILL_DRAW)
    {
    }
    void AttachedToWindow() override
    {
        if (Parent() != nullptr)
            SetViewColor(Parent()->ViewColor());
    }
    void Draw(BRect) override
    {
        SetHighColor(kItemColor);
        FillRect(Bounds().InsetByCopy(3, 3));
    }
};

} // namespace

class TestReplicant : public BView
{
public:
    explicit TestReplicant(BMessage* archive)
        : BView(archive)
    {
        SetViewColor(kItemColor);
    }
    static BArchivable* Instantiate(BMessage* archive);
    void MouseDown(BPoint) override { Looper()->PostMessage(kMsgDeleteReplicant, this); }
};

// Out of line, so that the program exports it for the shelf host.
BArchivable* TestReplicant::Instantiate(BMessage* archive)
{
    if (!validate_instantiation(archive, "TestReplicant"))
        return nullptr;
    return new TestReplicant(archive);
}

extern "C" BView* instantiate_deskbar_item()
{
    return new ItemView;
}

int main(int argc, char** argv)
{
    int status = 2;
    if (run_deskbar_host_if_asked(argc, argv, &status) ||
        run_shelf_host_if_asked(argc, argv, &status))
        return status;
    return status;
}
