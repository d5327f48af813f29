// Window1: scripts run in their hosts. One run at a time per host, in the order asked; a run that goes
// on long can be stopped; how a run ended is told in the words of the message table.
#include "framework/Dialogs.h"
#include "framework/Platform.h"
#include "framework/Runtime.h"
#include "palette/Messages.h"
#include "palette/PaletteHome.h"
#include "palette/Window1.h"
#include "settings/Settings.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace korvane {

void Window1::MakeFirstStartFolder() {
    fw::FolderItemRef first = settings::FirstStartFolder();
    if (!first || !gMyScriptFolder || gMyScriptFolder->AbsolutePath() != first->AbsolutePath())
        return;
    std::string why;
    if (settings::MakeFirstStartFolder(*first, &why))
        return;
    std::cerr << "korvane: the script folder " << first->AbsolutePath() << " could not be made whole: " << why
              << std::endl;
    // What is not a folder is no script folder: nothing is listed, none is stored, and the user is
    // told where to go from here. A folder with some of its examples missing is listed as it is.
    if (first->Exists() && first->Directory())
        return;
    gMyScriptFolder = nullptr;
    my_msgbox(messages::FirstFolderUnusable(first->AbsolutePath(), why));
}

void Window1::RunInHost(bridge::Host& host, const fw::FolderItem& item, const std::string& name) {
    m_runs[&host].waiting.push_back({{name, item.AbsolutePath()}, std::chrono::steady_clock::now()});
    // With KORVANE_REPORT_RUNS set, the moment a run is asked for is written to standard error on the
    // system clock (ms since the epoch), for benchmarks that time what the script itself does.
    if (std::getenv("KORVANE_REPORT_RUNS") != nullptr) {
        std::chrono::duration<double, std::milli> now = std::chrono::system_clock::now().time_since_epoch();
        char at[32];
        std::snprintf(at, sizeof at, "%.1f", now.count());
        std::cerr << "korvane: run asked: " << name << " at " << at << std::endl;
    }
    StartNextRun(host);
}

void Window1::StartNextRun(bridge::Host& host) {
    HostRuns& runs = m_runs[&host];
    if (runs.run || runs.waiting.empty() || m_home.Framework().Quitting())
        return;
    runs.run = std::move(runs.waiting.front());
    runs.waiting.pop_front();
    if (!runs.longRun) {
        runs.longRun = std::make_unique<fw::Timer>();
        runs.longRun->Name = "long run in " + std::string(host.Name());
        runs.longRun->Action = [this, &host] { AskToStopRun(host); };
    }
    runs.longRun->Mode = 1;
    runs.longRun->Period = LongRunMs;
    runs.longRun->Reset();
    // A host whose runs hold the palette up tells the end before Start returns.
    host.Start(runs.run->script,
               [this, &host, alive = std::weak_ptr<int>(m_lifetime)](bridge::RunOutcome outcome) {
                   if (alive.lock())
                       RunEnded(host, outcome);
               });
}

void Window1::AskToStopRun(bridge::Host& host) {
    HostRuns& runs = m_runs[&host];
    if (!runs.run || m_home.Framework().Quitting())
        return;
    const std::string text =
        messages::StillRunning(runs.run->script.name, host.Name(), host.WhatStopLeaves());
    if (text.empty())
        return;
    runs.closeStopBox = fw::AskAside(
        text, {messages::kStop, messages::kWait},
        [this, &host, alive = std::weak_ptr<int>(m_lifetime)](int chosen) {
            if (!alive.lock())
                return;
            HostRuns& asked = m_runs[&host];
            asked.closeStopBox = nullptr;
            if (!asked.run)
                return; // the run ended meanwhile
            if (chosen == 0) {
                asked.waiting.clear();
                host.Stop();
            } else {
                asked.longRun->Mode = 1;
                asked.longRun->Reset(); // asked again after as long again
            }
        },
        this);
}

void Window1::RunEnded(bridge::Host& host, const bridge::RunOutcome& outcome) {
    HostRuns& runs = m_runs[&host];
    if (runs.longRun) {
        runs.longRun->Mode = 0;
        runs.longRun->Reset();
    }
    if (runs.closeStopBox) {
        runs.closeStopBox();
        runs.closeStopBox = nullptr;
    }
    if (!runs.run)
        return;
    HostRun run = std::move(*runs.run);
    runs.run.reset();
    // With KORVANE_REPORT_RUNS set, each run's end is written to standard error with the time from
    // the double-click to the host's answer, for benchmarks.
    if (std::getenv("KORVANE_REPORT_RUNS") != nullptr) {
        std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - run.asked;
        std::cerr << "korvane: run ended: " << run.script.name << " status "
                  << static_cast<int>(outcome.status) << " " << took.count() << " ms" << std::endl;
    }
    using Status = bridge::RunOutcome::Status;
    // What stands in the host's way stands in the way of the runs waiting for it too: one message,
    // which counts them. (A stop dropped the runs that waited then, as its box said; those asked since
    // go on.)
    std::size_t dropped = 0;
    if (outcome.status != Status::Ran && outcome.status != Status::Failed &&
        outcome.status != Status::Stopped && outcome.status != Status::StoppedUnanswered) {
        dropped = runs.waiting.size();
        runs.waiting.clear();
    }
    TellRunOutcome(host, run.script.name, outcome, dropped);
    StartNextRun(host);
}

void Window1::TellRunOutcome(bridge::Host& host, const std::string& name, const bridge::RunOutcome& outcome,
                             std::size_t dropped) {
    std::string text = messages::OfRun(outcome, name, host.Name());
    if (text.empty())
        return; // a script that ran says nothing, nor one the user stopped
    if (dropped > 0)
        text += "\n" + messages::RunsDropped(dropped);
    if (outcome.status == bridge::RunOutcome::Status::NotRunning) {
        // Nothing to bring forward: the message is the call to start the host.
        m_home.Bridge().Call("acctivemyapp");
        fw::MsgBox(text, this);
        return;
    }
    HostMsgBox(host, text);
}

void Window1::HostMsgBox(bridge::Host& host, const std::string& text) {
    m_home.Bridge().Call("acctivemyapp");
    fw::MsgBox(text, this);
    BringForward(host);
}

void Window1::BringForward(bridge::Host& host) {
    if (host.BringForward() == bridge::Forward::NotRunning)
        fw::MsgBox(messages::StartHost(host.Name()), this);
}

} // namespace korvane
