#pragma once

#include <string>
#include <vector>

// Starts programs and opens documents. Never through a shell: an argument reaches the program
// exactly as given, blanks, quotes and all.
class IProgramStarter {
public:
    virtual ~IProgramStarter() = default;
    // Starts program (a path, or a name looked up in PATH) with the arguments, detached from this
    // process. True when the program was executed.
    virtual bool Start(const std::string &program, const std::vector<std::string> &arguments) = 0;
};

// The desktop's "open" action on a document or an address.
class IShellOpener {
public:
    virtual ~IShellOpener() = default;
    // target in the program's text (Windows-1252).
    virtual bool Open(const std::string &target) = 0;
};

IProgramStarter &SystemProgramStarter();

// The executable a program name stands for: a name with a '/' as it is, a bare name looked up in
// PATH as execvp would. Empty when there is none.
std::string FindProgram(const std::string &program);

// Opens targets with xdg-open through the given starter, each as its DesktopTarget: an address
// percent-encoded, a file path as plain UTF-8.
class TXdgShellOpener final : public IShellOpener {
public:
    explicit TXdgShellOpener(IProgramStarter &starter) : FStarter(starter) {}
    bool Open(const std::string &target) override;

private:
    IProgramStarter &FStarter;
};

IShellOpener &SystemShellOpener();
