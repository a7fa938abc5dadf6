#pragma once

class IAudioPlugin;
class IGraphics;

// The editor for this platform: the Windows editor window in the Windows
// builds, the X11 window on Linux, or the window-less core where the X11
// window is left out (it holds the controls and their values, but never opens
// a window). Construction thread.
IGraphics* CreatePlatformEditor(IAudioPlugin* plugin, int width, int height, int frameRate);
