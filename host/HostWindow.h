// The host stand-in's window: titled "Illustrator", it shows its version and socket, and lists every
// script it has been handed so that a person watching the demo sees what ran.
#pragma once

#include <QWidget>
#include <string>

class QListWidget;

namespace korvane::host {

class HostWindow : public QWidget {
public:
    HostWindow(const std::string& version, const std::string& socketPath);

    void addScript(const std::string& kind, const std::string& path);
    void addRefusal(const std::string& why);

private:
    QListWidget* m_list = nullptr;
};

} // namespace korvane::host
