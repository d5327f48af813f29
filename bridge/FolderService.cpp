// The bridge served by a folder of executables: "<id>-<name>" for each script, "appleevent" for the
// activate event. Arguments go to them as argv, one each, byte for byte.
#include "bridge/Bridge.h"
#include "framework/Process.h"

#include <iostream>
#include <set>

namespace korvane::bridge {
namespace {

std::string AsText(const Argument& argument) {
    if (const auto* number = std::get_if<std::int32_t>(&argument))
        return std::to_string(*number);
    return std::get<std::string>(argument);
}

// Standard output without its final line end.
std::string WithoutFinalNewline(std::string text) {
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
    }
    return text;
}

class FolderService : public Service {
public:
    explicit FolderService(std::string folder) : m_folder(std::move(folder)) {}

    std::string Run(const Script& script, const std::vector<Argument>& arguments) override {
        return RunTelling(script, arguments).result;
    }

    // A failure is told as such; why, in the user's words, the folder's helpers cannot say.
    Outcome RunTelling(const Script& script, const std::vector<Argument>& arguments) override {
        std::string program = std::to_string(script.id) + "-" + std::string(script.name);
        std::vector<std::string> argv;
        argv.reserve(arguments.size());
        for (const Argument& argument : arguments)
            argv.push_back(AsText(argument));
        fw::ProcessResult result = fw::RunProcess(m_folder + "/" + program, argv, script.timeoutMs);
        // A script asked every second that fails, fails every second: its failure is told when it
        // begins and when it ends, so that standard error does not fill up.
        bool wasFailing = m_failing.count(script.id) != 0;
        if (!result.Succeeded()) {
            if (!script.everySecond || !wasFailing)
                std::cerr << "korvane: bridge: " << program << ": " << result.error << std::endl;
            if (script.everySecond)
                m_failing.insert(script.id);
            return {{}, true, {}};
        }
        if (wasFailing) {
            std::cerr << "korvane: bridge: " << program << " answers again" << std::endl;
            m_failing.erase(script.id);
        }
        if (result.outputCut && !script.everySecond)
            std::cerr << "korvane: bridge: " << program << ": its answer was cut at " << fw::kMaxOutputBytes
                      << " bytes" << std::endl;
        return {WithoutFinalNewline(std::move(result.output)), false, {}};
    }

    bool SendAppleEvent(const std::string& eventClass, const std::string& eventID,
                        const std::string& creator) override {
        fw::ProcessResult result =
            fw::RunProcess(m_folder + "/appleevent", {eventClass, eventID, creator}, kAppleEventTimeoutMs);
        if (result.Succeeded())
            return true;
        std::cerr << "korvane: bridge: appleevent: " << result.error << std::endl;
        // Cut off by its time limit, the event may well have been delivered: whether the host runs is
        // not known, and a send that is not known to have failed is not reported as failed.
        return result.timedOut;
    }

private:
    std::string m_folder;
    std::set<int> m_failing; // ids of the every-second scripts whose last call failed
};

} // namespace

std::unique_ptr<Service> MakeFolderService(std::string folder) {
    return std::make_unique<FolderService>(std::move(folder));
}

} // namespace korvane::bridge
