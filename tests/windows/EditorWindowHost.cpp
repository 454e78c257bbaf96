// A Windows host window around the VST3 editor, as a plain Win32 host makes
// one: the bundle loaded, an instance set up, its view attached to a
// top-level window and the thread's messages dispatched until the window is
// closed or the given seconds have passed. The editor test drives it from
// outside, through the X server that Wine draws on:
//   tamsel-editor-window.exe [seconds]
#include "Vst3BundleUnderTest.h"
#include "Vst3Instance.h"
#include "Vst3Module.h"

#include <pluginterfaces/gui/iplugview.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

using namespace Steinberg;

namespace
{
    constexpr UINT_PTR closeTimer = 1;
    // The editor leaves its window before the window goes.
    IPlugView* attachedView = nullptr;

    LRESULT CALLBACK windowProcedure (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if ((message == WM_TIMER && wParam == closeTimer) || message == WM_CLOSE)
        {
            if (auto* view = std::exchange (attachedView, nullptr))
                view->removed();
            DestroyWindow (window);
            return 0;
        }
        if (message == WM_DESTROY)
        {
            PostQuitMessage (0);
            return 0;
        }
        return DefWindowProcW (window, message, wParam, lParam);
    }
}

int main (int argc, char* argv[])
{
    const auto seconds = argc > 1 ? std::atoi (argv[1]) : 60;

    Vst3Module module (vst3BundleUnderTest());
    if (! module.isEntered())
    {
        std::fprintf (stderr, "cannot load %s: %s\n", vst3BundleUnderTest().c_str(), module.getError().c_str());
        return 1;
    }
    auto factory = owned (module.getFactory());
    Vst3Instance instance (*factory);
    if (! instance.isValid())
    {
        std::fprintf (stderr, "no instance\n");
        return 1;
    }
    auto view = owned (instance.controller->createView (Vst::ViewType::kEditor));
    ViewRect size;
    if (! view || view->isPlatformTypeSupported (kPlatformTypeHWND) != kResultTrue || view->getSize (&size) != kResultOk)
    {
        std::fprintf (stderr, "no editor view for a window\n");
        return 1;
    }

    WNDCLASSW windowClass {};
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = GetModuleHandleW (nullptr);
    windowClass.lpszClassName = L"TamselEditorHost";
    windowClass.hCursor = LoadCursorW (nullptr, MAKEINTRESOURCEW (32512));
    RegisterClassW (&windowClass);

    constexpr DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT frame { 0, 0, size.getWidth(), size.getHeight() };
    AdjustWindowRect (&frame, style, FALSE);
    auto* window = CreateWindowExW (0, windowClass.lpszClassName, L"TAMSEL hosted editor", style, 0, 0,
                                    frame.right - frame.left, frame.bottom - frame.top,
                                    nullptr, nullptr, windowClass.hInstance, nullptr);
    if (window == nullptr || view->attached (window, kPlatformTypeHWND) != kResultOk)
    {
        std::fprintf (stderr, "cannot attach the editor to a window\n");
        return 1;
    }
    attachedView = view.get();
    ShowWindow (window, SW_SHOW);
    SetTimer (window, closeTimer, (UINT) seconds * 1000u, nullptr);

    MSG message;
    while (GetMessageW (&message, nullptr, 0, 0) > 0)
    {
        TranslateMessage (&message);
        DispatchMessageW (&message);
    }
    return 0;
}
