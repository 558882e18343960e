/*
 * Finds the database on disk and compares system names, without SQLite. findProjDb returns the
 * first candidate path that is a regular file, checking existence only and not content.
 * sameSystemName reduces both names to a plain form and tests whether one begins the other.
 */
#include <cstdlib>
#include <sys/stat.h>

#include "proj_db_codes.h"

namespace dravin::import {
namespace {

// stat follows symbolic links, so a link to a file counts, while a folder named proj.db does not.
bool isFile(const std::string &path)
{
    struct stat s;
    return !path.empty() && ::stat(path.c_str(), &s) == 0 && (s.st_mode & S_IFMT) == S_IFREG;
}

#ifdef _WIN32
constexpr char kListSeparator = ';';
#else
constexpr char kListSeparator = ':';
#endif

}  // namespace

bool sameSystemName(const std::string &own, const std::string &database)
{
    // "NTF (Paris)" becomes NTFPARIS, which "ntf" as NTF begins, so the two match. Bytes outside
    // ASCII letters and digits are dropped.
    auto plain = [](const std::string &s) {
        std::string t;
        for (char c : s)
            if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))
                t += c;
            else if (c >= 'a' && c <= 'z')
                t += static_cast<char>(c - 'a' + 'A');
        return t;
    };
    const std::string a = plain(own), b = plain(database);
    // An empty name begins every other one and would match them all.
    if (a.empty() || b.empty())
        return false;
    return a.size() <= b.size() ? b.compare(0, a.size(), a) == 0 : a.compare(0, b.size(), b) == 0;
}

std::string findProjDb(const std::string &sourcePath)
{
    // As PROJ: where PROJ_DATA or PROJ_LIB is set, its folders only.
    bool listed = false;
    for (const char *variable : {"PROJ_DATA", "PROJ_LIB"}) {
        const char *list = std::getenv(variable);
        // A variable set to nothing counts as unset and doesn't stop the default folders from
        // being tried.
        if (list == nullptr || *list == '\0')
            continue;
        listed = true;
        const std::string folders = list;
        std::size_t at = 0;
        // For ":/a" the empty first part is skipped, "/a" is tried, and at becomes 4, past the
        // size of 3, which ends the loop.
        while (at <= folders.size()) {
            std::size_t end = folders.find(kListSeparator, at);
            if (end == std::string::npos)
                end = folders.size();
            if (end > at && isFile(folders.substr(at, end - at) + "/proj.db"))
                return folders.substr(at, end - at) + "/proj.db";
            at = end + 1;
        }
    }
    if (listed)
        return "";
    const std::size_t slash = sourcePath.find_last_of("/\\");
    // The separator is kept: "d/x.gsb" gives "d/proj.db", and a bare file name gives "proj.db" in
    // the current folder.
    const std::string beside = (slash == std::string::npos ? std::string() : sourcePath.substr(0, slash + 1)) + "proj.db";
    if (isFile(beside))
        return beside;
    for (const char *path : {"/usr/share/proj/proj.db", "/usr/local/share/proj/proj.db"})
        if (isFile(path))
            return path;
    return "";
}

}  // namespace dravin::import
