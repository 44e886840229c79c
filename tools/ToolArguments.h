#pragma once

// How the build's tools read their command lines. An argument that starts
// with "-" is always an option, never a file or folder a tool reads or
// writes: --help (or -h) prints the tool's usage on standard output and ends
// the run with status 0, wherever it stands; an option the tool does not
// know, or one without its value, ends the run with status 2 and a message
// naming it. Every other argument is an operand. An empty argument, operand
// or value, ends the run with status 2 before anything is read or written:
// it names no file or folder, and joined to a file name ("" + "/" + name) it
// would name one at the root (an unset variable in a build script is enough).

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace tools {

// A name a tool joins to the folder it was given (FOLDER + "/" + name): not
// empty, no "/" and no leading "." (neither "." nor ".." nor a hidden file),
// so that what it names stays inside that folder.
inline bool isPlainFileName(const std::string& name) {
    return !name.empty() && name[0] != '.' && name.find('/') == std::string::npos;
}

class CommandLine {
public:
    // One argument in the order given: an option with its value (empty for
    // a flag), or an operand (no option).
    struct Item {
        std::string option;
        std::string value;
    };

    // `usage` is what --help prints, starting "usage: TOOL ". The options in
    // `valued` take the argument after them as their value; those in `flags`
    // take none.
    CommandLine(std::string tool, std::string usage, std::vector<std::string> valued = {},
                std::vector<std::string> flags = {})
        : _tool(std::move(tool)), _usage(std::move(usage)), _valued(std::move(valued)), _flags(std::move(flags)) {}

    // Reads argv[1..argc-1]. False when the run ends here: after the usage
    // (exitStatus 0) or a refusal (exitStatus 2).
    bool read(int argc, const char* const* argv) {
        for (int i = 1; i < argc; ++i) {
            const std::string argument = argv[i];
            if (argument == "--help" || argument == "-h") {
                std::fputs(_usage.c_str(), stdout);
                _status = 0;
                return false;
            }
        }
        for (int i = 1; i < argc; ++i) {
            if (argv[i][0] == '\0') {
                _status = refuse(emptyArgument(i, i > 1 && isValued(argv[i - 1]) ? argv[i - 1] : ""));
                return false;
            }
        }
        for (int i = 1; i < argc; ++i) {
            const std::string argument = argv[i];
            if (!isOption(argument)) {
                _items.push_back({"", argument});
                _operands.push_back(argument);
            } else if (contains(_flags, argument)) {
                _items.push_back({argument, ""});
            } else if (!contains(_valued, argument)) {
                _status = refuse("unknown option " + argument);
                return false;
            } else if (i + 1 >= argc || isOption(argv[i + 1])) {
                _status = refuse(argument + " needs a value");
                return false;
            } else {
                _items.push_back({argument, argv[++i]});
            }
        }
        return true;
    }

    int exitStatus() const { return _status; }

    const std::vector<Item>& items() const { return _items; }
    const std::vector<std::string>& operands() const { return _operands; }

    bool has(const std::string& option) const {
        return std::any_of(_items.begin(), _items.end(), [&](const Item& item) { return item.option == option; });
    }
    // The value of the option's last use; empty when it is not given.
    std::string value(const std::string& option) const {
        const std::vector<std::string> all = values(option);
        return all.empty() ? std::string() : all.back();
    }
    std::vector<std::string> values(const std::string& option) const {
        std::vector<std::string> found;
        for (const Item& item : _items) {
            if (item.option == option) found.push_back(item.value);
        }
        return found;
    }

    // Refuses the command line: "TOOL: message" and the usage on standard
    // error. Returns 2, the exit status of a refused command line.
    int refuse(const std::string& message) const {
        std::fprintf(stderr, "%s: %s\n%s", _tool.c_str(), message.c_str(), _usage.c_str());
        return 2;
    }

private:
    // "argument 3 is empty", with the option it is the value of.
    static std::string emptyArgument(int index, const std::string& option) {
        return "argument " + std::to_string(index) + (option.empty() ? "" : " (the value of " + option + ")") +
               " is empty: it names no file, folder or value";
    }
    bool isValued(const std::string& argument) const { return contains(_valued, argument); }
    static bool isOption(const std::string& argument) { return !argument.empty() && argument[0] == '-'; }
    static bool contains(const std::vector<std::string>& list, const std::string& name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    }

    std::string _tool;
    std::string _usage;
    std::vector<std::string> _valued;
    std::vector<std::string> _flags;
    std::vector<Item> _items;
    std::vector<std::string> _operands;
    int _status = 2;
};

} // namespace tools
