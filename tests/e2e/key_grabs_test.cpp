// The platform's key grabs against a real X server (run by key_grabs.sh on its own Xvfb): a
// combination another client holds is reported as taken, the others reach the program wherever the
// focus is (a held one once, however often the server repeats it), and given back they can be taken
// by another client again.
#include "platform/linux/KeyGrabs.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <X11/keysym.h>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace korvane::test {
namespace {

// Another program on the same display, holding keys of its own.
class OtherClient {
public:
    OtherClient() : m_connection(xcb_connect(nullptr, nullptr)) {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_symbols = xcb_key_symbols_alloc(m_connection);
    }
    ~OtherClient() {
        xcb_key_symbols_free(m_symbols);
        xcb_disconnect(m_connection);
    }
    // Grabs the key of `keysym` with `modifiers` (by default Control and Mod1, Alt); true when the
    // server agreed.
    bool Grab(xcb_keysym_t keysym, std::uint16_t modifiers = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1) {
        xcb_void_cookie_t cookie = xcb_grab_key_checked(m_connection, 0, m_root, modifiers, Keycode(keysym),
                                                        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t* error = xcb_request_check(m_connection, cookie);
        std::free(error);
        return error == nullptr;
    }
    // The presses of the key of `keysym` that have come to this client so far.
    int Presses(xcb_keysym_t keysym) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            if ((event->response_type & 0x7F) == XCB_KEY_PRESS)
                ++m_presses[reinterpret_cast<xcb_key_press_event_t*>(event)->detail];
            std::free(event);
        }
        return m_presses[Keycode(keysym)];
    }

private:
    xcb_keycode_t Keycode(xcb_keysym_t keysym) {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(m_symbols, keysym);
        xcb_keycode_t first = codes[0];
        std::free(codes);
        return first;
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
    xcb_key_symbols_t* m_symbols = nullptr;
    std::map<xcb_keycode_t, int> m_presses;
};

bool Press(const char* keys) {
    return std::system((std::string("xdotool key --clearmodifiers ") + keys).c_str()) == 0;
}

// Holds the key down long enough for the server's auto-repeat (after 660 ms by default, Xvfb's too).
bool Hold(const std::string& key) {
    return std::system(("xdotool keydown " + key + " sleep 1.5 keyup " + key).c_str()) == 0;
}

// Runs the event loop until `done` or a few seconds have passed.
template <class F> bool WaitFor(F done) {
    QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

TEST(KeyGrabs, TakenKeysAreReportedTheOthersArriveAndReleasedOnesAreFreeAgain) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    OtherClient other;
    ASSERT_TRUE(other.Grab(XK_k));

    fw::linuxplatform::KeyGrabs grabs;
    std::vector<std::string> pressed;
    std::vector<fw::KeyGrabFailure> failures =
        grabs.Grab({"Ctrl+Alt+K", "Ctrl+Alt+J", "Ctrl+K, Ctrl+J", "Ctrl+!", "F8"},
                   [&](const std::string& keys) { pressed.push_back(keys); });
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].keys, "Ctrl+Alt+K");
    EXPECT_TRUE(failures[0].takenByAnother);
    EXPECT_EQ(failures[1].keys, "Ctrl+K, Ctrl+J");
    EXPECT_FALSE(failures[1].takenByAnother);

    struct Case {
        const char* typed; // as xdotool names the keys
        const char* keys;  // as the program named them
    } cases[] = {{"ctrl+alt+j", "Ctrl+Alt+J"}, {"ctrl+shift+1", "Ctrl+!"}, {"F8", "F8"}};
    for (const Case& c : cases) {
        pressed.clear();
        ASSERT_TRUE(Press(c.typed));
        EXPECT_TRUE(WaitFor([&] { return !pressed.empty(); })) << c.typed;
        EXPECT_EQ(pressed, std::vector<std::string>{c.keys});
    }
    // The same key without the modifiers, and a key not asked for, are not the program's: of the three
    // presses, which the server delivers in order, only the last arrives.
    pressed.clear();
    ASSERT_TRUE(Press("j F7 F8"));
    EXPECT_TRUE(WaitFor([&] { return !pressed.empty(); }));
    EXPECT_EQ(pressed, std::vector<std::string>{"F8"});

    EXPECT_FALSE(other.Grab(XK_j)); // held by the program
    grabs.Release();
    EXPECT_TRUE(other.Grab(XK_j));
}

TEST(KeyGrabs, AHeldKeyRunsOnceThoughTheServerRepeatsIt) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    // The server repeats a held key as a release and a press: another client grabbing the key sees it.
    OtherClient other;
    ASSERT_TRUE(other.Grab(XK_F9, 0));
    ASSERT_TRUE(Hold("F9"));
    ASSERT_TRUE(WaitFor([&] { return other.Presses(XK_F9) > 1; })) << "the server did not repeat F9";

    fw::linuxplatform::KeyGrabs grabs;
    std::vector<std::string> pressed;
    ASSERT_TRUE(grabs.Grab({"F8", "F7"}, [&](const std::string& keys) { pressed.push_back(keys); }).empty());
    ASSERT_TRUE(Hold("F8"));
    // F7 comes after every repeat of F8, as the server delivers in order.
    ASSERT_TRUE(Press("F7"));
    EXPECT_TRUE(WaitFor([&] { return !pressed.empty() && pressed.back() == "F7"; }));
    EXPECT_EQ(pressed, (std::vector<std::string>{"F8", "F7"}));
}

// A combination another program holds is not lost for good: once that program lets it go, it is the
// program's within a few seconds, while still wanted, without being asked for again.
TEST(KeyGrabs, ACombinationLetGoByAnotherProgramIsTakenWhileStillWanted) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    auto other = std::make_unique<OtherClient>();
    ASSERT_TRUE(other->Grab(XK_l));
    fw::linuxplatform::KeyGrabs grabs;
    std::vector<std::string> pressed;
    std::vector<fw::KeyGrabFailure> failures =
        grabs.Grab({"Ctrl+Alt+L"}, [&](const std::string& keys) { pressed.push_back(keys); });
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_TRUE(failures[0].takenByAnother);

    other.reset(); // it ends, and the server lets its grabs go
    QDeadlineTimer deadline(3 * fw::linuxplatform::KeyGrabs::kRetryMs + 2000);
    while (pressed.empty() && !deadline.hasExpired()) {
        ASSERT_TRUE(Press("ctrl+alt+l"));
        QDeadlineTimer pause(500);
        while (pressed.empty() && !pause.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    EXPECT_EQ(pressed, std::vector<std::string>{"Ctrl+Alt+L"});
    OtherClient third;
    EXPECT_FALSE(third.Grab(XK_l)) << "the program does not hold it";
}

} // namespace
} // namespace korvane::test

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
