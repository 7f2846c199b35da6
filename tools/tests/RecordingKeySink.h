#pragma once
// A key sink that writes down what it is asked to press: the key events by their X key symbol
// names ("Shift_L+ a+ a- Shift_L-"), and the characters they stand for, read back through the
// key table.

#include "tools/wedgeline/KeyTable.h"
#include "tools/wedgeline/XTestKeySink.h"

#include <QByteArray>
#include <QStringList>

// From Xlib, declared here: Xlib.h's macros (Bool, Status) break Qt headers included after it.
extern "C" char *XKeysymToString(unsigned long keysym);

class RecordingKeySink : public tools::wedgeline::KeySink
{
public:
    bool capsLock = false;
    QStringList events;
    QByteArray typed;

    bool capsLockOn() override { return capsLock; }
    void keyEvent(std::uint8_t vk, bool down) override
    {
        const char *name = XKeysymToString(tools::wedgeline::KeysymForVk(vk));
        events << QString::fromLatin1(name ? name : "?") + (down ? u'+' : u'-');
        if (vk == tools::wedgeline::VK_CAPITAL && !down)
            capsLock = false;
        if (vk == tools::wedgeline::VK_SHIFT) {
            m_shift = down;
            return;
        }
        if (!down)
            return;
        for (const tools::wedgeline::KeyEntry &e : tools::wedgeline::KeyTable()) {
            if (e.code == (m_shift ? 1000 + vk : vk) || (m_shift && e.code == 2000 + vk)) {
                typed += char(e.ch);
                break;
            }
        }
    }
    void clear()
    {
        events.clear();
        typed.clear();
    }

private:
    bool m_shift = false;
};
