// The framework's exceptions, its one dispatch point for event handlers, and the runtime: the one
// object that owns what lives as long as the program runs.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace fw {

class Platform;
class Window;
struct AppleEvent;

// Raised where a nil object reference would have been used.
class NilObjectException : public std::runtime_error {
public:
    NilObjectException() : std::runtime_error("NilObjectException") {}
};

// Raised where an object is not of the class it is converted to.
class IllegalCastException : public std::runtime_error {
public:
    IllegalCastException() : std::runtime_error("IllegalCastException") {}
};

// The object a reference points to; NilObjectException when the reference is nil.
template <class Ref> auto& Need(const Ref& reference) {
    if (!reference)
        throw NilObjectException();
    return *reference;
}

// Runs one event handler. An exception that leaves it ends the handler and nothing else: one line
// naming the exception and the handler goes to standard error, and the event loop goes on.
void Dispatch(std::string_view handler, const std::function<void()>& body);

// Ends the event loop; the process then exits with `code`.
void Quit(int code = 0);

// Owns, for the program's whole run, its windows, the platform, the quit watcher and the modal
// depth. main() makes it after the toolkit's application object and it goes before that object, so
// scope gives the order of teardown. There is one at a time; tests make a fresh one for each test.
//
// Once quitting has begun (a quit request, or a window's Close ending the loop) the runtime makes no
// window, shows no modal box and lets no outside call through: what runs after Close cannot undo it.
class Runtime {
public:
    explicit Runtime(std::unique_ptr<Platform> platform);
    virtual ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The runtime alive now, or nullptr.
    static Runtime* Current();

    Platform& GetPlatform() const { return *m_platform; }

    // Takes a window for the rest of the run and returns it.
    template <class W> W& Adopt(std::unique_ptr<W> window) {
        W& adopted = *window;
        m_windows.push_back(std::move(window));
        return adopted;
    }
    // The windows that are open now, in the order they opened.
    const std::vector<Window*>& OpenWindows() const { return m_openWindows; }

    // True once quitting has begun, or the system has asked the application to quit.
    bool Quitting() const;
    // The application's quit, as the Quit menu item and the system's quit request run it: quitting
    // begins, every open window closes (each one's Close event runs), and the loop ends with code 0.
    void RequestQuit();
    // Quitting begins and the event loop ends with `code`, now or as soon as it would start.
    void EndLoop(int code);
    // The program's start has begun: from now until the loop has ended, the toolkit's ending the
    // process (the display lost) runs each open window's Close first, as it does in the loop.
    void Starting() { m_running = true; }
    // Runs the event loop until it ends; returns the exit code. Returns at once when quitting has
    // begun or no window is open, for then nothing could end the loop.
    int RunLoop();

    // While a modal box or dialog is up, timers hold their ticks: what the program does with its
    // windows around a dialog (hiding the palette while the folder dialog is open) is not undone by a
    // tick in the middle of it.
    bool ModalOpen() const { return m_modalDepth > 0; }
    class ModalScope {
    public:
        explicit ModalScope(Runtime& runtime) : m_runtime(runtime) { ++m_runtime.m_modalDepth; }
        ~ModalScope() { --m_runtime.m_modalDepth; }
        ModalScope(const ModalScope&) = delete;
        ModalScope& operator=(const ModalScope&) = delete;

    private:
        Runtime& m_runtime;
    };

    // Who delivers Apple events; without one, no event is sent.
    std::function<bool(const AppleEvent& event)> appleEventSender;

protected:
    // Drops every window, before the platform goes; for the destructors of derived runtimes that own
    // what the windows refer to.
    void ReleaseWindows();

private:
    friend class Window;
    void NoteOpened(Window* window);
    void NoteClosed(Window* window);
    // The toolkit ended the process while the program ran (on Linux: the display went away).
    void EndedFromInside();
    static void OnProcessExit();

    std::unique_ptr<Platform> m_platform;
    std::vector<std::unique_ptr<Window>> m_windows;
    std::vector<Window*> m_openWindows;
    int m_modalDepth = 0;
    bool m_quitting = false;
    bool m_running = false; // started, and the loop has not ended
    int m_exitCode = 0;
};

} // namespace fw
