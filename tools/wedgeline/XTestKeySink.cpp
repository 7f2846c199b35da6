/*
 * Sends virtual keys to the X server as fake key events. A key goes through two mappings:
 * KeysymForVk gives its X symbol, and fakeKey asks the display for the key code that carries this
 * symbol. The lock keys are checked against the server's state at each text, and the events may
 * sit in Xlib's buffer until endText flushes them. The sink owns its display connection from open
 * to the destructor.
 */
#include "tools/wedgeline/XTestKeySink.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace tools::wedgeline {

unsigned long KeysymForVk(std::uint8_t vk)
{
    if (vk >= 'A' && vk <= 'Z')
        return XK_a + (vk - 'A');
    if (vk >= '0' && vk <= '9')
        return XK_0 + (vk - '0');
    // These values are virtual keys, not characters: 0x61 is the keypad's 1 here, though it is
    // also the ASCII code of 'a'.
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9)
        return XK_KP_0 + (vk - VK_NUMPAD0);
    switch (vk) {
    case VK_BACK:
        return XK_BackSpace;
    case VK_LINEFEED:
        return XK_Linefeed;
    case VK_RETURN:
        return XK_Return;
    case VK_SHIFT:
        return XK_Shift_L;
    case VK_CAPITAL:
        return XK_Caps_Lock;
    case VK_ESCAPE:
        return XK_Escape;
    case VK_SPACE:
        return XK_space;
    case VK_ADD:
        return XK_KP_Add;
    case VK_SUBTRACT:
        return XK_KP_Subtract;
    case VK_DECIMAL:
        return XK_KP_Decimal;
    case VK_DIVIDE:
        return XK_KP_Divide;
    // The punctuation keys of a US keyboard, as Windows names them.
    case VK_OEM_1:
        return XK_semicolon;
    case VK_OEM_PLUS:
        return XK_equal;
    case VK_OEM_COMMA:
        return XK_comma;
    case VK_OEM_MINUS:
        return XK_minus;
    case VK_OEM_PERIOD:
        return XK_period;
    case VK_OEM_2:
        return XK_slash;
    case VK_OEM_3:
        return XK_grave;
    case VK_OEM_4:
        return XK_bracketleft;
    case VK_OEM_5:
        return XK_backslash;
    case VK_OEM_6:
        return XK_bracketright;
    case VK_OEM_7:
        return XK_apostrophe;
    default:
        return 0;
    }
}

std::unique_ptr<XTestKeySink> XTestKeySink::open(const char *displayName)
{
    Display *dpy = XOpenDisplay(displayName);
    if (!dpy)
        return {};
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(dpy, &event, &error, &major, &minor)) {
        // No sink owns the connection yet, so it has to be closed here.
        XCloseDisplay(dpy);
        return {};
    }
    return std::unique_ptr<XTestKeySink>(new XTestKeySink(dpy));
}

XTestKeySink::XTestKeySink(Display *dpy) : m_dpy(dpy)
{
    // The modifier bit of Num Lock depends on the keyboard map, so it is looked up; 0 means that
    // no modifier carries it, and beginText then leaves the key alone.
    m_numLockMask = XkbKeysymToModifiers(m_dpy, XK_Num_Lock);
}

XTestKeySink::~XTestKeySink()
{
    XCloseDisplay(m_dpy);
}

unsigned XTestKeySink::lockedMods()
{
    XkbStateRec state{};
    if (XkbGetState(m_dpy, XkbUseCoreKbd, &state) != Success)
        return 0;
    return state.locked_mods;
}

void XTestKeySink::beginText()
{
    // With a mask of 0x10, locked modifiers of 0x02 (Caps Lock alone) lead to a press, while 0x12
    // has the bit set and needs none; a press then would switch Num Lock off.
    if (m_numLockMask != 0 && (lockedMods() & m_numLockMask) == 0) {
        fakeKey(XK_Num_Lock, true);
        fakeKey(XK_Num_Lock, false);
    }
}

bool XTestKeySink::capsLockOn()
{
    return (lockedMods() & LockMask) != 0;
}

void XTestKeySink::keyEvent(std::uint8_t vk, bool down)
{
    fakeKey(KeysymForVk(vk), down);
}

void XTestKeySink::fakeKey(unsigned long keysym, bool down)
{
    // A key code names a key, not a character, so Shift has to arrive as a key event of its own.
    const KeyCode code = keysym == 0 ? 0 : XKeysymToKeycode(m_dpy, keysym);
    // A key the keyboard map does not have (such as Linefeed on most maps) is not sent.
    if (code != 0)
        XTestFakeKeyEvent(m_dpy, code, down ? True : False, CurrentTime);
}

void XTestKeySink::endText()
{
    // Xlib buffers requests; without the flush the end of a text could wait there until a later
    // call sends it.
    XFlush(m_dpy);
}

} // namespace tools::wedgeline
