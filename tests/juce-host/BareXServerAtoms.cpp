/*
 * Opens an X connection, interns a list of window-manager atoms over it and closes it on
 * destruction.
 */
#include "BareXServerAtoms.h"

#include <X11/Xlib.h>

#include <initializer_list>

BareXServerAtoms::BareXServerAtoms()
{
    display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return;

    // The False argument means create if missing, where True would merely look the atom up.
    for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                              "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                              "_NET_WM_WINDOW_TYPE_NORMAL" })
        XInternAtom (display, name, False);

    XSync (display, False);
}

BareXServerAtoms::~BareXServerAtoms()
{
    if (display != nullptr)
        XCloseDisplay (display);
}
