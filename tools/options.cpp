/*
 * Turns a command's arguments into options and operands by looking each one up in the command's
 * table, and prints the help from that same table. A command calls takeArguments, which runs
 * parseArguments and then either lets the command go on or settles the exit status through
 * showHelp or usageError. The parser itself prints nothing: it leaves its message in the result.
 * Values stay as text there, and the command converts them afterwards, for instance with
 * parseCount.
 */
#include "options.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "tool_status.h"

namespace tool {
namespace {

// Case matters, so -s and -S are different options. Rows without a short name hold '\0' and are
// passed over.
const OptionEntry *findShort(std::span<const OptionEntry> options, char c)
{
    for (const OptionEntry &o : options)
        if (o.shortName != '\0' && o.shortName == c)
            return &o;
    return nullptr;
}

const OptionEntry *findLong(std::span<const OptionEntry> options, std::string_view name)
{
    for (const OptionEntry &o : options)
        if (o.longName != nullptr && name == o.longName)
            return &o;
    return nullptr;
}

// "-", "-12.5" and "-.5" are operands, while "--" and "-x" are not. A digit or a point therefore
// can't start a group of short options.
bool isOperand(const char *a)
{
    if (a[0] != '-' || a[1] == '\0')
        return true;
    return (a[1] >= '0' && a[1] <= '9') || a[1] == '.';
}

// The option as the user would write it, for messages.
std::string shownName(const OptionEntry &o)
{
    if (o.longName != nullptr)
        return std::string("--") + o.longName;
    return std::string("-") + o.shortName;
}

std::string needsValue(const std::string &typed, const OptionEntry &o)
{
    return typed + " needs a value (" + o.valueName + ")";
}

}  // namespace

// The results point into argv, which must outlive them. Parsing stops at the first error, so later
// arguments are not looked at.
ParsedArguments parseArguments(std::span<const OptionEntry> options, int argc, char **argv)
{
    ParsedArguments r;
    bool optionsEnded = false;
    for (int i = 0; i < argc && r.error.empty(); ++i) {
        const char *a = argv[i];
        if (optionsEnded || isOperand(a)) {
            r.operands.push_back(a);
            continue;
        }
        if (std::strcmp(a, "--") == 0) {
            optionsEnded = true;
            continue;
        }
        if (a[1] == '-') {
            const char *name = a + 2;
            const char *equals = std::strchr(name, '=');
            const std::string_view key(name, equals != nullptr ? static_cast<std::size_t>(equals - name)
                                                               : std::strlen(name));
            // Only the bare --help counts; "--help=x" goes through the table like another name.
            if (key == "help" && equals == nullptr) {
                r.help = true;
                continue;
            }
            const OptionEntry *o = findLong(options, key);
            if (o == nullptr) {
                r.error = "unknown option --" + std::string(key);
            } else if (o->valueName == nullptr) {
                if (equals != nullptr)
                    r.error = shownName(*o) + " takes no value";
                else
                    r.options.push_back({o->id, nullptr});
            } else if (equals != nullptr) {
                // The value may be empty: "--grid=" gives "", not a missing value.
                r.options.push_back({o->id, equals + 1});
            } else if (i + 1 < argc) {
                // The next argument is taken as it is, even if it starts with '-', and the
                // increment keeps it from being parsed again.
                r.options.push_back({o->id, argv[++i]});
            } else {
                r.error = needsValue(shownName(*o), *o);
            }
            continue;
        }
        // One or more short options; one that takes a value ends the group,
        // with the rest of the argument or the next one as its value.
        for (const char *p = a + 1; *p != '\0'; ++p) {
            // Tested before the table, so a command's own row for 'h' would never be reached.
            if (*p == 'h') {
                r.help = true;
                continue;
            }
            const OptionEntry *o = findShort(options, *p);
            if (o == nullptr) {
                r.error = std::string("unknown option -") + *p;
                break;
            }
            if (o->retired != nullptr) {
                r.error = o->retired;
                break;
            }
            if (o->valueName == nullptr) {
                r.options.push_back({o->id, nullptr});
                continue;
            }
            // In "-d9" the value is the "9" after the letter; in "-d 9" it is the next argument.
            if (p[1] != '\0')
                r.options.push_back({o->id, p + 1});
            else if (i + 1 < argc)
                r.options.push_back({o->id, argv[++i]});
            else
                r.error = needsValue(std::string("-") + *p, *o);
            break;
        }
    }
    return r;
}

int showHelp(const CommandHelp &help)
{
    std::fputs(help.usage, stdout);
    if (help.description[0] != '\0') {
        std::fputs("\n", stdout);
        std::fputs(help.description, stdout);
    }
    std::fputs("\noptions:\n", stdout);
    // The texts start at this column. A left part of 20 characters or more would leave less than
    // two spaces, so its text starts on the next line: "  -S, --subdivisions S" has 22.
    constexpr int kHelpColumn = 21;
    auto item = [](const std::string &left, const char *text) {
        std::fputs(left.c_str(), stdout);
        int column = static_cast<int>(left.size());
        if (column >= kHelpColumn - 1) {
            std::fputs("\n", stdout);
            column = 0;
        }
        for (const char *line = text;;) {
            std::fprintf(stdout, "%*s", kHelpColumn - column, "");
            const char *newline = std::strchr(line, '\n');
            const int n = newline != nullptr ? static_cast<int>(newline - line) : static_cast<int>(std::strlen(line));
            std::fprintf(stdout, "%.*s\n", n, line);
            if (newline == nullptr)
                break;
            // Further lines start from column 0 and so get the full indent.
            line = newline + 1;
            column = 0;
        }
    };
    for (const OptionEntry &o : help.options) {
        if (o.retired != nullptr)
            continue;
        std::string left = "  ";
        // Blanks stand in for a missing short name, so that the long names line up.
        left += o.shortName != '\0' ? std::string("-") + o.shortName : std::string("  ");
        if (o.longName != nullptr)
            left += std::string(o.shortName != '\0' ? ", --" : "  --") + o.longName;
        if (o.valueName != nullptr)
            left += std::string(" ") + o.valueName;
        item(left, o.help);
    }
    item("  -h, --help", "this text");
    if (help.closing[0] != '\0') {
        std::fputs("\n", stdout);
        std::fputs(help.closing, stdout);
    }
    // ferror catches an earlier write that failed even when the last flush succeeds.
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? kExitOk : kExitTrouble;
}

bool takeArguments(const CommandHelp &help, int argc, char **argv, ParsedArguments *args, int *status)
{
    *args = parseArguments(help.options, argc, argv);
    // Help wins over an error that comes after it, as in "-h --bogus". In the reverse order
    // parsing stops before the help is seen.
    if (args->help)
        *status = showHelp(help);
    else if (!args->error.empty())
        *status = usageError(help.name, args->error.c_str());
    else
        return true;
    return false;
}

int usageError(const char *command, const char *message)
{
    complain(command, "%s (see dravin %s --help)", message, command);
    return kExitTrouble;
}

// The limit itself is accepted. Leading blanks, a '+', trailing text and numbers too large for an
// int fail, and *value is then unchanged.
bool parseCount(const char *text, int limit, int *value)
{
    const char *end = text + std::strlen(text);
    int v = 0;
    const auto [ptr, ec] = std::from_chars(text, end, v);
    if (ec != std::errc() || ptr != end || ptr == text || v < 0 || v > limit)
        return false;
    *value = v;
    return true;
}

}  // namespace tool
