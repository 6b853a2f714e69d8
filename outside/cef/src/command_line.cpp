/*
 * Parses a command line into three views kept side by side: every argument as given, switch names
 * mapped to values, and the plain arguments. Each Init call clears and rebuilds all three under
 * the mutex, and every getter copies out under the same lock. GetGlobalCommandLine builds one
 * instance from the process arguments on its first call.
 */
#include "cef/command_line.h"

#include <map>
#include <mutex>

#include "platform/command_line.h"

namespace {

class CommandLine : public CefRefCountedImpl<CefCommandLine> {
public:
    void InitFromArgv(int argc, const char* const* argv) override {
        std::vector<std::string> arguments;
        // A null entry becomes an empty string rather than being skipped, so positions still match
        // argc.
        for (int i = 0; argv && i < argc; ++i) arguments.emplace_back(argv[i] ? argv[i] : "");
        InitFromArguments(arguments);
    }

    void InitFromArguments(const std::vector<std::string>& arguments) override {
        std::lock_guard lock(mutex_);
        // Initialising again replaces the earlier contents instead of adding to them.
        clear();
        bool switchesEnded = false;
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            const std::string& argument = arguments[i];
            argv_.emplace_back(argument);
            // The first argument is the program; it goes only into argv_, never into switches or
            // plain arguments.
            if (i == 0) continue;
            // Only the first bare "--" ends the switches; a later "--" is a plain argument.
            if (!switchesEnded && argument == "--") {
                switchesEnded = true;
            } else if (!switchesEnded && argument.size() > 2 && argument.starts_with("--") && argument[2] != '=') {
                // Splits at the first '=': "--a=b=c" gives name "a" and value "b=c", "--flag"
                // gives an empty value, and a repeated switch overwrites, so its last value wins.
                const std::size_t equals = argument.find('=');
                if (equals == std::string::npos)
                    switches_[CefString(argument.substr(2))] = CefString();
                else
                    switches_[CefString(argument.substr(2, equals - 2))] = CefString(argument.substr(equals + 1));
            } else {
                arguments_.emplace_back(argument);
            }
        }
    }

    void GetArgv(std::vector<CefString>& argv) override {
        std::lock_guard lock(mutex_);
        argv = argv_;
    }
    CefString GetProgram() override {
        std::lock_guard lock(mutex_);
        return argv_.empty() ? CefString() : argv_.front();
    }
    bool HasSwitch(const CefString& name) override {
        std::lock_guard lock(mutex_);
        return switches_.contains(name);
    }
    CefString GetSwitchValue(const CefString& name) override {
        std::lock_guard lock(mutex_);
        auto found = switches_.find(name);
        return found == switches_.end() ? CefString() : found->second;
    }
    void GetArguments(ArgumentList& arguments) override {
        std::lock_guard lock(mutex_);
        arguments = arguments_;
    }

private:
    void clear() {
        argv_.clear();
        switches_.clear();
        arguments_.clear();
    }

    std::mutex mutex_;
    std::vector<CefString> argv_;
    std::map<CefString, CefString> switches_;
    ArgumentList arguments_;
};

}  // namespace

CefRefPtr<CefCommandLine> CefCommandLine::CreateCommandLine() { return new CommandLine(); }

CefRefPtr<CefCommandLine> CefCommandLine::GetGlobalCommandLine() {
    // Built once on first use; later calls return the same object.
    static const CefRefPtr<CefCommandLine> global = [] {
        CefRefPtr<CefCommandLine> commandLine = CreateCommandLine();
        commandLine->InitFromArguments(platform::processArguments());
        return commandLine;
    }();
    return global;
}
