#pragma once
// Key presses into the X server through XTest: they reach whichever window has the keyboard
// focus, as keys typed on the keyboard would.

#include "tools/wedgeline/KeyTable.h"

#include <memory>

struct _XDisplay; // Xlib's Display

namespace tools::wedgeline {

// The X key symbol a virtual key stands for (0 when there is none). Letters give the
// lower-case symbol, since the key is the same and Shift chooses the case.
unsigned long KeysymForVk(std::uint8_t vk);

class XTestKeySink : public KeySink
{
public:
    // Connects to the display (DISPLAY when null); null when there is no display or the
    // server lacks the XTest extension.
    static std::unique_ptr<XTestKeySink> open(const char *displayName = nullptr);
    ~XTestKeySink() override;

    // Keypad keys give digits and signs only with Num Lock on: it is switched on first.
    void beginText() override;
    bool capsLockOn() override;
    void keyEvent(std::uint8_t vk, bool down) override;
    void endText() override;

private:
    explicit XTestKeySink(_XDisplay *dpy);
    unsigned lockedMods();
    void fakeKey(unsigned long keysym, bool down);

    _XDisplay *m_dpy;
    unsigned m_numLockMask = 0;
};

} // namespace tools::wedgeline
