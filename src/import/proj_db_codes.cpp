/*
 * Fills the codes a grid still lacks from one read-only SQLite query on PROJ's database.
 * codesFromProjDb decides whether to look at all, candidates turns the rows into pairs of codes
 * and names, and the choice between several pairs rests on sameSystemName. A failure to open,
 * prepare or bind gives an empty list, so the caller gets no error, only codes left as they were.
 */
#include "proj_db_codes.h"

#include <sqlite3.h>

#include <cstdlib>
#include <vector>

#include "grid_tag.h"

namespace dravin::import {
namespace {

// The grid's names: the file's, the one PROJ gives it, and every other
// name of that one, letters' case aside (the database writes CHENyx06a.gsb,
// the files are CHENYX06a.gsb).  Only EPSG's systems, whose codes the tag
// holds.
constexpr const char *kQuery =
    "WITH named(g) AS (SELECT lower(?1) UNION SELECT lower(proj_grid_name) FROM grid_alternatives"
    "   WHERE lower(original_grid_name) = lower(?1) OR lower(old_proj_grid_name) = lower(?1)),"
    " names(g) AS (SELECT g FROM named UNION SELECT lower(original_grid_name) FROM grid_alternatives"
    "   WHERE lower(proj_grid_name) IN (SELECT g FROM named))"
    " SELECT t.source_crs_code, s.name, t.target_crs_code, d.name, t.deprecated"
    " FROM grid_transformation t"
    " JOIN geodetic_crs s ON s.auth_name = t.source_crs_auth_name AND s.code = t.source_crs_code"
    " JOIN geodetic_crs d ON d.auth_name = t.target_crs_auth_name AND d.code = t.target_crs_code"
    " WHERE lower(t.grid_name) IN (SELECT g FROM names)"
    " AND t.source_crs_auth_name = 'EPSG' AND t.target_crs_auth_name = 'EPSG'";

struct Candidate {
    int source, target;
    std::string sourceName, targetName;
    bool deprecated;
};

// Gives 0, meaning no code, for null, empty, non-digit, zero or too large text: "007" gives 7 and
// "12a" gives 0. The bound is tested before each further digit, so a long run of digits stops
// early instead of growing v without end.
int codeOf(const unsigned char *text)
{
    if (text == nullptr || *text == '\0')
        return 0;
    long v = 0;
    for (const unsigned char *p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9' || v > kMostEpsgCode)
            return 0;
        v = v * 10 + (*p - '0');
    }
    return v > 0 && v <= kMostEpsgCode ? static_cast<int>(v) : 0;
}

std::string textOf(const unsigned char *text)
{
    return text != nullptr ? reinterpret_cast<const char *>(text) : "";
}

std::vector<Candidate> candidates(const std::string &dbPath, const std::string &fileName)
{
    std::vector<Candidate> found;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite can hand back a handle even when opening fails, and it must be closed too;
        // closing null does nothing.
        sqlite3_close(db);
        return found;
    }
    sqlite3_stmt *query = nullptr;
    if (sqlite3_prepare_v2(db, kQuery, -1, &query, nullptr) == SQLITE_OK &&
        sqlite3_bind_text(query, 1, fileName.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK)
        while (sqlite3_step(query) == SQLITE_ROW) {
            // SQLite's text pointers last only until the next step, so the names are copied into
            // strings here.
            Candidate c{codeOf(sqlite3_column_text(query, 0)), codeOf(sqlite3_column_text(query, 2)),
                        textOf(sqlite3_column_text(query, 1)), textOf(sqlite3_column_text(query, 3)),
                        sqlite3_column_int(query, 4) != 0};
            if (c.source > 0 && c.target > 0)
                found.push_back(c);
        }
    // Finalizing comes first, since sqlite3_close refuses a connection with a live statement; a
    // null query is fine here.
    sqlite3_finalize(query);
    sqlite3_close(db);
    return found;
}

}  // namespace

void codesFromProjDb(const std::string &dbPath, const std::string &fileName, SourceGrid *grid)
{
    if (dbPath.empty() || fileName.empty() || (grid->sourceEpsg > 0 && grid->targetEpsg > 0))
        return;
    const std::vector<Candidate> all = candidates(dbPath, fileName);
    const Candidate *chosen = nullptr;
    // A lone row is taken without comparing names. Rows are counted, not pairs of systems, so two
    // rows with the same codes go through the name match.
    if (all.size() == 1) {
        chosen = &all[0];
    } else {
        // Those whose names match; of them the ones in use, when any are.
        std::vector<const Candidate *> matching;
        for (const Candidate &c : all)
            if (sameSystemName(grid->sourceName, c.sourceName) && sameSystemName(grid->targetName, c.targetName))
                matching.push_back(&c);
        bool anyInUse = false;
        for (const Candidate *c : matching)
            anyInUse = anyInUse || !c->deprecated;
        for (const Candidate *c : matching) {
            if (anyInUse && c->deprecated)
                continue;
            // Repeats of one pair are no conflict: 1 to 2 twice still chooses it, while 1 to 2 and
            // 1 to 3 give up.
            if (chosen != nullptr && (chosen->source != c->source || chosen->target != c->target))
                return;  // several systems: none is known
            chosen = c;
        }
    }
    if (chosen == nullptr)
        return;
    if (grid->sourceEpsg == 0)
        grid->sourceEpsg = chosen->source;
    if (grid->targetEpsg == 0)
        grid->targetEpsg = chosen->target;
}

}  // namespace dravin::import
