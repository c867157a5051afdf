#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

struct xcb_connection_t;

namespace corvask {

// One system-wide key chord grabbed on the X server through Qt's own connection: a passive grab
// on every root window for each Lock/NumLock state, answered by a native event filter, and
// grabbed again when the keyboard mapping changes.
class X11HotKey : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

  public:
    enum class Result { grabbed, taken, unsupported };

    X11HotKey();
    ~X11HotKey() override;

    // Whether Qt talks to an X server.
    static bool available();

    // Releases the current grab, then grabs keysym with Qt's Shift, Control, Alt and Meta (Super)
    // modifiers. When another client holds any variant, nothing stays grabbed: taken.
    Result grab(uint32_t keysym, Qt::KeyboardModifiers modifiers, std::function<void()> onPress);
    void release();

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  private:
    // Where the chord lives on the keyboard as it is mapped now.
    struct Placement {
        std::vector<uint8_t> keycodes;
        uint16_t mask = 0;
        std::vector<uint16_t> ignored; // Lock/NumLock variants
        std::vector<uint32_t> roots;
        bool operator==(const Placement&) const = default;
    };
    std::optional<Placement> placement() const;
    Result grabNow();
    void regrabSoon();
    void ungrabAll();

    xcb_connection_t* m_connection = nullptr;
    uint32_t m_keysym = 0;
    Qt::KeyboardModifiers m_modifiers;
    std::function<void()> m_onPress;
    bool m_wanted = false;
    // What the server holds for us now.
    std::vector<uint8_t> m_keycodes;
    uint16_t m_mask = 0;
    std::vector<uint16_t> m_ignored;
    std::vector<uint32_t> m_roots;
    // The first event number of the keyboard extension: Qt uses it, so layout changes reach us
    // as its map events rather than as core MappingNotify. 0 without the extension.
    uint8_t m_xkbEvent = 0;
};

} // namespace corvask
