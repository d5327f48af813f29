// Window1: scripts run in the hosts reached other than through the helper scripts (Inkscape, GIMP). One
// run at a time, in the order asked; a run that goes on long can be stopped.
#include "framework/Dialogs.h"
#include "framework/Platform.h"
#include "framework/Runtime.h"
#include "palette/PaletteHome.h"
#include "palette/Window1.h"
#include "settings/Settings.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace korvane {
namespace {

constexpr const char* kNotRun = "スクリプトを実行できませんでした: ";
constexpr const char* kStop = "停止";
constexpr const char* kWait = "待つ";

std::string StartHost(const bridge::HostProfile& host) {
    return std::string(host.name) + "を起動してください。";
}

} // namespace

void Window1::MakeFirstStartFolder() {
    fw::FolderItemRef first = settings::FirstStartFolder();
    if (!first || !gMyScriptFolder || gMyScriptFolder->AbsolutePath() != first->AbsolutePath())
        return;
    std::string why;
    if (!settings::MakeFirstStartFolder(*first, &why))
        std::cerr << "korvane: the script folder " << first->AbsolutePath()
                  << " could not be made whole: " << why << std::endl;
    // A folder that could not be made is no script folder: nothing is listed, and none is stored.
    if (!first->Exists())
        gMyScriptFolder = nullptr;
}

void Window1::RunInHost(bridge::ScriptHost& host, const fw::FolderItem& item, const std::string& name) {
    m_waitingRuns.push_back({&host, item.AbsolutePath(), name, std::chrono::steady_clock::now()});
    // With KORVANE_REPORT_RUNS set, the moment a run is asked for is written to standard error on the
    // system clock (ms since the epoch), for benchmarks that time what the script itself does.
    if (std::getenv("KORVANE_REPORT_RUNS") != nullptr) {
        std::chrono::duration<double, std::milli> now = std::chrono::system_clock::now().time_since_epoch();
        char at[32];
        std::snprintf(at, sizeof at, "%.1f", now.count());
        std::cerr << "korvane: run asked: " << name << " at " << at << std::endl;
    }
    if (!m_run)
        StartNextRun();
}

void Window1::StartNextRun() {
    if (m_run || m_waitingRuns.empty() || m_home.Framework().Quitting())
        return;
    m_run = std::move(m_waitingRuns.front());
    m_waitingRuns.pop_front();
    if (!m_longRun) {
        m_longRun = std::make_unique<fw::Timer>();
        m_longRun->Name = "long run";
        m_longRun->Mode = 1;
        m_longRun->Action = [this] { AskToStopRun(); };
    }
    m_longRun->Mode = 1;
    m_longRun->Period = LongRunMs;
    m_longRun->Reset();
    m_run->host->Start(m_run->path,
                       [this, alive = std::weak_ptr<int>(m_lifetime)](bridge::RunOutcome outcome) {
                           if (alive.lock())
                               RunEnded(outcome);
                       });
}

void Window1::AskToStopRun() {
    if (!m_run || m_home.Framework().Quitting())
        return;
    const std::string text = "「" + m_run->name + "」はまだ実行中です。\n停止すると、" +
                             std::string(m_run->host->Profile().afterStop) +
                             "、待っているスクリプトも実行されません。";
    bridge::ScriptHost* host = m_run->host;
    m_closeStopBox = fw::AskAside(
        text, {kStop, kWait},
        [this, host, alive = std::weak_ptr<int>(m_lifetime)](int chosen) {
            if (!alive.lock())
                return;
            m_closeStopBox = nullptr;
            if (!m_run || m_run->host != host)
                return; // the run ended meanwhile
            if (chosen == 0) {
                std::erase_if(m_waitingRuns, [host](const HostRun& run) { return run.host == host; });
                host->Stop();
            } else {
                m_longRun->Mode = 1;
                m_longRun->Reset(); // asked again after as long again
            }
        },
        this);
}

void Window1::RunEnded(const bridge::RunOutcome& outcome) {
    if (m_longRun) {
        m_longRun->Mode = 0;
        m_longRun->Reset();
    }
    if (m_closeStopBox) {
        m_closeStopBox();
        m_closeStopBox = nullptr;
    }
    if (!m_run)
        return;
    HostRun run = std::move(*m_run);
    m_run.reset();
    // With KORVANE_REPORT_RUNS set, each run's end is written to standard error with the time from
    // the double-click to the host's answer, for benchmarks.
    if (std::getenv("KORVANE_REPORT_RUNS") != nullptr) {
        std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - run.asked;
        std::cerr << "korvane: run ended: " << run.name << " status " << static_cast<int>(outcome.status)
                  << " " << took.count() << " ms" << std::endl;
    }
    bridge::ScriptHost& host = *run.host;
    const std::string hostName(host.Profile().name);
    using Status = bridge::RunOutcome::Status;
    // What stands in the host's way stands in the way of the runs waiting for it too: one message.
    if (outcome.status != Status::Ran && outcome.status != Status::Failed)
        std::erase_if(m_waitingRuns, [&](const HostRun& waiting) { return waiting.host == &host; });
    switch (outcome.status) {
    case Status::Ran:
        break; // as with the helper scripts' host: a script that ran says nothing
    case Status::NotRunning:
        m_home.Bridge().Call("acctivemyapp");
        fw::MsgBox(StartHost(host.Profile()), this);
        break;
    case Status::NeedsRestart:
        HostMsgBox(host,
                   hostName +
                       "を一度終了して、起動し直してください。\nKorvaneのスクリプトを実行する拡張機能は、" +
                       hostName + "の起動時に読み込まれます。");
        break;
    case Status::NoDocument:
        HostMsgBox(host, hostName + "で書類を開いてから、もう一度実行してください。");
        break;
    case Status::Failed:
    case Status::Unusable:
        HostMsgBox(host, kNotRun + run.name + (outcome.detail.empty() ? "" : "\n" + outcome.detail));
        break;
    case Status::Stopped:
        break;
    }
    StartNextRun();
}

void Window1::HostMsgBox(bridge::ScriptHost& host, const std::string& text) {
    m_home.Bridge().Call("acctivemyapp");
    fw::MsgBox(text, this);
    host.BringForward();
}

} // namespace korvane
