// Runs under a private Xvfb of its own and presses keys through the XTEST extension.
#include "app/sessions/global_hot_key.h"

#include "support/isolation.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace corvask;

namespace {

constexpr xcb_keysym_t controlL = 0xffe3, altL = 0xffe9, superL = 0xffeb, numLock = 0xff7f, letterA = 'a';

// Another program on the same X server.
class OtherClient {
  public:
    OtherClient() : c(xcb_connect(nullptr, nullptr)), symbols(xcb_key_symbols_alloc(c)) {
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    }
    ~OtherClient() {
        xcb_key_symbols_free(symbols);
        xcb_disconnect(c);
    }
    xcb_keycode_t code(xcb_keysym_t sym) {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, sym);
        const xcb_keycode_t first = codes ? codes[0] : 0;
        std::free(codes);
        return first;
    }
    void press(std::initializer_list<xcb_keysym_t> chord) {
        for (xcb_keysym_t sym : chord)
            xcb_test_fake_input(c, XCB_KEY_PRESS, code(sym), XCB_CURRENT_TIME, root, 0, 0, 0);
        for (auto it = std::rbegin(chord); it != std::rend(chord); ++it)
            xcb_test_fake_input(c, XCB_KEY_RELEASE, code(*it), XCB_CURRENT_TIME, root, 0, 0, 0);
        xcb_flush(c);
    }
    // Grabs Ctrl+Alt+Super+A the way the default modifier map places them; true when it got it.
    bool grabDefaultChord() {
        const uint16_t mask = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
        xcb_generic_error_t* error =
            xcb_request_check(c, xcb_grab_key_checked(c, 1, root, mask, code(letterA), XCB_GRAB_MODE_ASYNC,
                                                      XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return !error;
    }
    // Puts the keysym on a keycode that had none and takes it off its own, as a new keyboard layout
    // does; gives the new keycode (0 when the server has no free one).
    xcb_keycode_t moveToFreeKeycode(xcb_keysym_t sym) {
        const xcb_setup_t* setup = xcb_get_setup(c);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> mapping(
            xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, count),
                                           nullptr),
            &std::free);
        if (!mapping) return 0;
        const int perCode = mapping->keysyms_per_keycode;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
        const xcb_keycode_t old = code(sym);
        xcb_keycode_t free = 0;
        for (int index = count - 1; index >= 0 && !free; --index)
            if (std::all_of(syms + index * perCode, syms + (index + 1) * perCode,
                            [](xcb_keysym_t s) { return s == 0; }))
                free = xcb_keycode_t(setup->min_keycode + index);
        if (!free || !old) return 0;
        std::vector<xcb_keysym_t> moved(size_t(perCode), 0);
        moved[0] = sym;
        std::vector<xcb_keysym_t> none(size_t(perCode), 0);
        std::free(xcb_request_check(
            c, xcb_change_keyboard_mapping_checked(c, 1, free, uint8_t(perCode), moved.data())));
        std::free(xcb_request_check(
            c, xcb_change_keyboard_mapping_checked(c, 1, old, uint8_t(perCode), none.data())));
        return free;
    }
    // Presses the modifiers by their keysyms and the key by its keycode.
    void pressOn(xcb_keycode_t key, std::initializer_list<xcb_keysym_t> modifiers) {
        for (xcb_keysym_t sym : modifiers)
            xcb_test_fake_input(c, XCB_KEY_PRESS, code(sym), XCB_CURRENT_TIME, root, 0, 0, 0);
        xcb_test_fake_input(c, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, root, 0, 0, 0);
        xcb_test_fake_input(c, XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, root, 0, 0, 0);
        for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it)
            xcb_test_fake_input(c, XCB_KEY_RELEASE, code(*it), XCB_CURRENT_TIME, root, 0, 0, 0);
        xcb_flush(c);
    }
    void ungrabDefaultChord() {
        xcb_void_cookie_t ungrab = xcb_ungrab_key_checked(
            c, code(letterA), root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4);
        // Wait for the server to have done it, so our own grab cannot arrive first.
        std::free(xcb_request_check(c, ungrab));
    }

  private:
    xcb_connection_t* c;
    xcb_key_symbols_t* symbols;
    xcb_window_t root = 0;
};

} // namespace

class GlobalHotKeyX11Test : public QObject {
    Q_OBJECT

  public:
    bool xvfb = false;

  private Q_SLOTS:
    void initTestCase() {
        if (!xvfb) QSKIP("needs Xvfb");
    }

    void theDefaultChordRunsTheAction() {
        int runs = 0;
        QVERIFY(GlobalHotKey::shared().registerHotKey(KeyCombo::defaultCombo(), [&] { ++runs; }));
        OtherClient other;
        other.press({controlL, altL, superL, letterA});
        QTRY_COMPARE_WITH_TIMEOUT(runs, 1, 30000);
        // NumLock on still counts as the same chord.
        other.press({numLock});
        other.press({controlL, altL, superL, letterA});
        other.press({numLock});
        QTRY_COMPARE_WITH_TIMEOUT(runs, 2, 30000);
        QVERIFY(GlobalHotKey::shared().registerHotKey(std::nullopt, [] {}));
    }

    void aChordHeldByAnotherProgramIsTaken() {
        OtherClient other;
        QVERIFY(other.grabDefaultChord());
        QVERIFY(!GlobalHotKey::shared().registerHotKey(KeyCombo::defaultCombo(), [] {}));
        QCOMPARE(GlobalHotKey::shared().failure(), GlobalHotKey::Failure::taken);
        other.ungrabDefaultChord();
        QVERIFY(GlobalHotKey::shared().registerHotKey(KeyCombo::defaultCombo(), [] {}));
        QCOMPARE(GlobalHotKey::shared().failure(), GlobalHotKey::Failure::none);
    }

    void registeringReleasesTheOldChord() {
        QVERIFY(GlobalHotKey::shared().registerHotKey(KeyCombo::defaultCombo(), [] {}));
        OtherClient other;
        QVERIFY(!other.grabDefaultChord());
        QVERIFY(GlobalHotKey::shared().registerHotKey(KeyCombo{40, KeyCombo::command, "K"}, [] {}));
        QVERIFY(other.grabDefaultChord());
        other.ungrabDefaultChord();
        QVERIFY(GlobalHotKey::shared().registerHotKey(std::nullopt, [] {}));
    }

    // A layout change moves the letter to another key, and the hot key follows it there. Last, since
    // it leaves the letter on its new key.
    void theChordIsGrabbedAgainWhereALayoutPutsTheKey() {
        int runs = 0;
        QVERIFY(GlobalHotKey::shared().registerHotKey(KeyCombo::defaultCombo(), [&] { ++runs; }));
        OtherClient other;
        const xcb_keycode_t moved = other.moveToFreeKeycode(letterA);
        QVERIFY(moved);
        // The server tells every client of the new mapping and the grab moves on a later turn: press
        // until a press lands.
        QTRY_VERIFY_WITH_TIMEOUT((other.pressOn(moved, {controlL, altL, superL}), runs > 0), 30000);
        QVERIFY(GlobalHotKey::shared().registerHotKey(std::nullopt, [] {}));
    }
};

int main(int argc, char** argv) {
    QProcess server;
    bool xvfb = false;
    if (!QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        // -displayfd 1: the server picks a free display and tells its number on its output.
        server.start(QStringLiteral("Xvfb"),
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                      QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                      QStringLiteral("640x480x24")});
        QByteArray display;
        while (server.waitForReadyRead(30000)) {
            display += server.readAllStandardOutput();
            if (display.contains('\n')) break;
        }
        if (display.trimmed().toInt() > 0 || display.trimmed() == "0") {
            qputenv("DISPLAY", ":" + display.trimmed());
            qputenv("QT_QPA_PLATFORM", "xcb");
            xvfb = true;
        }
    }
    if (!xvfb) qputenv("QT_QPA_PLATFORM", "offscreen");
    int status = 0;
    {
        QGuiApplication app(argc, argv);
        corvask::testing::isolate();
        GlobalHotKeyX11Test test;
        test.xvfb = xvfb;
        status = QTest::qExec(&test, argc, argv);
    }
    server.terminate();
    server.waitForFinished(30000);
    return status;
}

#include "test_global_hot_key_x11.moc"
