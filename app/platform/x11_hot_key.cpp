/*
 * Holds one key chord on the X server and runs an action when it is pressed. grab() stores the
 * wish (keysym, modifiers, action) and grabNow() turns it into server grabs, using placement() to
 * find the keycodes, modifier bits and root windows of the current mapping. What was grabbed is
 * remembered, both to match presses in nativeEventFilter() and to undo the grabs in ungrabAll().
 * When the keyboard mapping changes, regrabSoon() works the placement out again and moves the
 * grabs if it differs.
 */
#include "app/platform/x11_hot_key.h"

#include <QGuiApplication>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace corvask {

namespace {

constexpr uint32_t XK_Alt_L = 0xffe9, XK_Alt_R = 0xffea, XK_Super_L = 0xffeb, XK_Super_R = 0xffec,
                   XK_Num_Lock = 0xff7f;

struct ModifierBits {
    uint16_t alt = 0, super = 0, numLock = 0;
};

// Which ModN hold Alt, Super and NumLock in the server's modifier map.
ModifierBits modifierBits(xcb_connection_t* c, xcb_key_symbols_t* symbols) {
    ModifierBits bits;
    std::unique_ptr<xcb_get_modifier_mapping_reply_t, decltype(&std::free)> reply(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr), &std::free);
    if (reply) {
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply.get());
        const int perModifier = reply->keycodes_per_modifier;
        // The map has one row of perModifier keycodes for each modifier, in the order Shift, Lock,
        // Control, Mod1 to Mod5. With 4 per row, Mod4 is row 6, at codes 24 to 27, and its bit is
        // 1 << 6 = 0x40.
        for (int mod = 3; mod < 8; ++mod) { // Mod1 to Mod5
            for (int i = 0; i < perModifier; ++i) {
                const xcb_keycode_t code = codes[mod * perModifier + i];
                // Zero marks an unused slot in the row.
                if (!code) continue;
                const xcb_keysym_t sym = xcb_key_symbols_get_keysym(symbols, code, 0);
                const uint16_t bit = uint16_t(1u << mod);
                if ((sym == XK_Alt_L || sym == XK_Alt_R) && !bits.alt) bits.alt = bit;
                if ((sym == XK_Super_L || sym == XK_Super_R) && !bits.super) bits.super = bit;
                if (sym == XK_Num_Lock && !bits.numLock) bits.numLock = bit;
            }
        }
    }
    // The usual places where the map does not say.
    if (!bits.alt) bits.alt = XCB_MOD_MASK_1;
    if (!bits.super) bits.super = XCB_MOD_MASK_4;
    // NumLock gets no default: zero tells placement() that there are no NumLock variants to grab.
    return bits;
}

} // namespace

X11HotKey::X11HotKey() {
    if (available()) {
        // The connection belongs to Qt. Without an X server it stays null, and grab() then answers
        // unsupported.
        m_connection = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
        qGuiApp->installNativeEventFilter(this);
        const char name[] = "XKEYBOARD";
        std::unique_ptr<xcb_query_extension_reply_t, decltype(&std::free)> xkb(
            xcb_query_extension_reply(m_connection, xcb_query_extension(m_connection, sizeof name - 1, name),
                                      nullptr),
            &std::free);
        if (xkb && xkb->present) m_xkbEvent = xkb->first_event;
    }
}

X11HotKey::~X11HotKey() {
    release();
    if (qGuiApp) qGuiApp->removeNativeEventFilter(this);
}

// False before the application object exists and on other platforms such as Wayland, where Qt has
// no X11 interface to give.
bool X11HotKey::available() {
    return qGuiApp && qGuiApp->nativeInterface<QNativeInterface::QX11Application>() &&
           qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

X11HotKey::Result X11HotKey::grab(uint32_t keysym, Qt::KeyboardModifiers modifiers,
                                  std::function<void()> onPress) {
    // The old grabs go first, while the fields still describe them; grabNow() overwrites those
    // fields.
    release();
    if (!m_connection) return Result::unsupported;
    m_keysym = keysym;
    m_modifiers = modifiers;
    m_onPress = std::move(onPress);
    m_wanted = true;
    const Result result = grabNow();
    // Forgets the wish as well, so a later mapping change does not grab a chord the caller was
    // told it did not get.
    if (result != Result::grabbed) release();
    return result;
}

void X11HotKey::release() {
    ungrabAll();
    m_wanted = false;
    m_onPress = nullptr;
}

std::optional<X11HotKey::Placement> X11HotKey::placement() const {
    xcb_connection_t* c = m_connection;
    std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(xcb_key_symbols_alloc(c),
                                                                                &xcb_key_symbols_free);
    if (!symbols) return std::nullopt;
    const ModifierBits bits = modifierBits(c, symbols.get());
    Placement placed;
    if (m_modifiers & Qt::ShiftModifier) placed.mask |= XCB_MOD_MASK_SHIFT;
    if (m_modifiers & Qt::ControlModifier) placed.mask |= XCB_MOD_MASK_CONTROL;
    if (m_modifiers & Qt::AltModifier) placed.mask |= bits.alt;
    if (m_modifiers & Qt::MetaModifier) placed.mask |= bits.super;
    // The server compares modifiers exactly, so a grab for Ctrl+Alt (0x0c) misses a press with
    // Caps Lock on (0x0e). With NumLock on Mod2 (0x10) the variants are 0, 0x02, 0x10 and 0x12,
    // each added to the mask.
    placed.ignored = {0, XCB_MOD_MASK_LOCK};
    if (bits.numLock)
        placed.ignored.insert(placed.ignored.end(),
                              {bits.numLock, uint16_t(bits.numLock | XCB_MOD_MASK_LOCK)});
    // A keysym may sit on several keys. The list ends with XCB_NO_SYMBOL and is ours to free; it
    // is null when no key has the symbol.
    if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols.get(), m_keysym)) {
        for (xcb_keycode_t* code = codes; *code != XCB_NO_SYMBOL; ++code)
            placed.keycodes.push_back(*code);
        std::free(codes);
    }
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it))
        placed.roots.push_back(it.data->root);
    return placed;
}

X11HotKey::Result X11HotKey::grabNow() {
    xcb_connection_t* c = m_connection;
    const std::optional<Placement> placed = placement();
    if (!placed) return Result::unsupported;
    // Recorded before the first request, so that ungrabAll() can undo a partly successful grab.
    m_mask = placed->mask;
    m_ignored = placed->ignored;
    m_keycodes = placed->keycodes;
    m_roots = placed->roots;
    // A key the keyboard does not have cannot be pressed; nobody else holds it either.
    if (m_keycodes.empty()) return Result::grabbed;

    // All requests are queued before the first check waits, which avoids a round trip for each
    // variant.
    std::vector<xcb_void_cookie_t> cookies;
    for (uint32_t root : m_roots)
        for (uint8_t code : m_keycodes)
            for (uint16_t ignored : m_ignored)
                cookies.push_back(xcb_grab_key_checked(c, 1, root, m_mask | ignored, code,
                                                       XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    bool taken = false;
    for (xcb_void_cookie_t cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
            taken = true;
            std::free(error);
        }
    }
    if (taken) {
        // Some variants may have succeeded; these are let go too, so the chord is held entirely or
        // not at all.
        ungrabAll();
        return Result::taken;
    }
    return Result::grabbed;
}

void X11HotKey::ungrabAll() {
    if (!m_connection) return;
    for (uint32_t root : m_roots)
        for (uint8_t code : m_keycodes)
            for (uint16_t ignored : m_ignored)
                xcb_ungrab_key(m_connection, code, root, m_mask | ignored);
    // Ungrabbing waits for no reply, so without the flush the requests could sit in the output
    // buffer.
    xcb_flush(m_connection);
    // With no keycodes left, the filter matches no press and a second call has nothing to ungrab.
    m_keycodes.clear();
}

bool X11HotKey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || !m_wanted) return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The top bit only marks events sent by another client, so it is masked off to get the type.
    switch (event->response_type & 0x7f) {
    case XCB_KEY_PRESS: {
        auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
        // The low byte holds the modifiers; mouse buttons lie above it. Ctrl+Alt with NumLock,
        // 0x1c, becomes 0x0c once the ignored bits are cleared, and then equals the mask.
        uint16_t state = press->state & 0xff;
        for (uint16_t ignored : m_ignored)
            state &= ~ignored;
        bool ours = state == m_mask;
        ours = ours && std::find(m_keycodes.begin(), m_keycodes.end(), press->detail) != m_keycodes.end();
        ours = ours && std::find(m_roots.begin(), m_roots.end(), press->event) != m_roots.end();
        if (!ours) return false;
        if (auto action = m_onPress) action(); // a copy: the action may register another chord
        // Qt goes on to note the press's time as the user's last action, which a window shown for
        // it needs to take the focus; the root window is none of Qt's, so nothing else happens.
        return false;
    }
    case XCB_MAPPING_NOTIFY:
        regrabSoon();
        return false;
    default: {
        // The keyboard extension's new-keyboard (0) and map (1) notifications.
        const uint8_t xkbType = reinterpret_cast<const uint8_t*>(event)[1];
        // All events of this extension share one number, and the second byte tells their kind. The
        // first test matters because 0 means the extension is absent.
        if (m_xkbEvent && (event->response_type & 0x7f) == m_xkbEvent && xkbType <= 1) regrabSoon();
        return false;
    }
    }
}

void X11HotKey::regrabSoon() {
    // Keycodes or modifiers moved: grab the same chord where it now lives, once the event is done.
    QTimer::singleShot(0, this, [this] {
        // The chord may have been released between the notice and this call.
        if (!m_wanted) return;
        // A new-keyboard notice comes whenever input switches devices; a grab that still fits
        // stays, so no press falls into the gap between ungrabbing and grabbing again.
        const std::optional<Placement> placed = placement();
        if (placed && *placed == Placement{m_keycodes, m_mask, m_ignored, m_roots}) return;
        ungrabAll();
        // Unlike in grab(), the wish survives a failure here, so the next mapping change tries
        // again.
        if (grabNow() != Result::grabbed) ungrabAll();
    });
}

} // namespace corvask
