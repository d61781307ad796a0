#include "BoardRanks.h"

#include <algorithm>
#include <limits>

namespace velorun::board {

const char* const BOARD_ORDER = "r.ticks - r.start_tick, r.fraction, r.submitted, r.id";

namespace {

// The counts' scales, coarsest first: a bucket is a time's ticks >> scale,
// and a bucket holds 2^STEP of the next finer scale's.
constexpr int SCALES[] = {18, 12, 6, 0};
constexpr int STEP = 6;

constexpr const char* BOARD_SELECT = "SELECT r.id, p.name, r.ticks, r.fraction, r.submitted, r.splits, r.start_tick "
                                     "FROM runs r JOIN players p ON p.id = r.player WHERE r.level = ?1 AND r.best = 1 ";

BoardEntry boardEntry(const Statement& row)
{
    BoardEntry entry;
    entry.run = row.integer(0);
    entry.player = row.text(1);
    entry.ticks = row.integer(2);
    entry.fraction = row.real(3);
    entry.submitted = row.integer(4);
    entry.splits = row.text(5);
    entry.start = row.integer(6);
    return entry;
}

int64_t span(const BoardEntry& entry) { return entry.ticks - entry.start; }

// The bests whose time's ticks are fewer than `ticks`, plus those of
// exactly `ticks` that `within` (SQL on the runs, from parameter ?11 on)
// counts: at each scale, the counts before the time's bucket inside the
// bucket of the coarser scale that holds it.
Statement countBefore(Database& db, int64_t level, int64_t ticks, const char* within)
{
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < std::size(SCALES); ++i) {
        const std::string from = std::to_string(3 + 2 * i);
        const std::string to = std::to_string(4 + 2 * i);
        sql += "(SELECT CAST(COALESCE(SUM(count), 0) AS BIGINT) FROM board_counts WHERE level = ?1 AND scale = " +
               std::to_string(SCALES[i]) + " AND bucket >= ?" + from + " AND bucket < ?" + to + ") + ";
    }
    sql += std::string("(SELECT COUNT(*) FROM runs WHERE level = ?1 AND best = 1 AND ticks - start_tick = ?2 AND ") + within + ")";
    Statement count(db, sql);
    count.bind(1, level).bind(2, ticks);
    for (std::size_t i = 0; i < std::size(SCALES); ++i) {
        const int index = 3 + 2 * static_cast<int>(i);
        count.bind(index, i == 0 ? std::numeric_limits<int64_t>::min() : (ticks >> SCALES[i - 1]) << STEP);
        count.bind(index + 1, ticks >> SCALES[i]);
    }
    return count;
}

// Ranks for lines that follow each other from the offset-th: equal times
// share the rank of the first of them, one more than the bests faster.
void rank(Database& db, int64_t level, int64_t offset, std::vector<BoardEntry>& entries)
{
    for (std::size_t i = 0; i < entries.size(); ++i) {
        BoardEntry& entry = entries[i];
        if (i > 0 && span(entry) == span(entries[i - 1]) && entry.fraction == entries[i - 1].fraction) {
            entry.rank = entries[i - 1].rank;
            continue;
        }
        if (i > 0) {
            entry.rank = offset + static_cast<int64_t>(i) + 1;
            continue;
        }
        Statement faster = countBefore(db, level, span(entry), "fraction < ?11");
        faster.bind(11, entry.fraction);
        faster.step();
        entry.rank = faster.integer(0) + 1;
    }
}

std::vector<BoardEntry> lines(Statement& rows)
{
    std::vector<BoardEntry> entries;
    while (rows.step())
        entries.push_back(boardEntry(rows));
    return entries;
}

} // namespace

int64_t boardTotal(Database& db, int64_t level)
{
    Statement total(db, "SELECT CAST(COALESCE(SUM(count), 0) AS BIGINT) FROM board_counts WHERE level = ?1 AND scale = ?2");
    total.bind(1, level).bind(2, int64_t{SCALES[0]});
    total.step();
    return total.integer(0);
}

std::vector<BoardEntry> boardPageAt(Database& db, int64_t level, int64_t offset, int64_t limit)
{
    // Down the scales to the tick the offset-th line is in: at each, the
    // first bucket (inside the coarser one found) whose running count
    // passes what is left of the offset.
    int64_t left = offset;
    int64_t from = std::numeric_limits<int64_t>::min();
    int64_t to = std::numeric_limits<int64_t>::max();
    int64_t ticks = 0;
    for (const int scale : SCALES) {
        Statement counts(db, "SELECT bucket, count FROM board_counts WHERE level = ?1 AND scale = ?2 AND bucket >= ?3 "
                             "AND bucket < ?4 ORDER BY bucket");
        counts.bind(1, level).bind(2, int64_t{scale}).bind(3, from).bind(4, to);
        bool found = false;
        while (!found && counts.step()) {
            const int64_t count = counts.integer(1);
            if (count > left) {
                found = true;
                ticks = counts.integer(0);
            } else {
                left -= count;
            }
        }
        if (!found)
            return {};
        from = ticks << STEP;
        to = (ticks + 1) << STEP;
    }
    Statement rows(db, std::string(BOARD_SELECT) + "AND r.ticks - r.start_tick >= ?2 ORDER BY " + BOARD_ORDER +
                           " LIMIT ?3 OFFSET ?4");
    rows.bind(1, level).bind(2, ticks).bind(3, limit).bind(4, left);
    std::vector<BoardEntry> entries = lines(rows);
    rank(db, level, offset, entries);
    return entries;
}

std::optional<BoardEntry> boardFirst(Database& db, int64_t level)
{
    // Nothing is faster than the first line: its rank needs no counting,
    // and the index gives it at once (every board page shows the record).
    Statement first(db, std::string(BOARD_SELECT) + "ORDER BY " + BOARD_ORDER + " LIMIT 1");
    first.bind(1, level);
    if (!first.step())
        return std::nullopt;
    BoardEntry entry = boardEntry(first);
    entry.rank = 1;
    return entry;
}

std::optional<std::vector<BoardEntry>> boardAroundPlayer(Database& db, int64_t level, int64_t player, int64_t reach)
{
    Statement best(db, "SELECT ticks - start_tick, fraction, submitted, id FROM runs WHERE level = ?1 AND "
                       "player = ?2 AND best = 1");
    best.bind(1, level).bind(2, player);
    if (!best.step())
        return std::nullopt;
    const int64_t ticks = best.integer(0);
    const double fraction = best.real(1);
    const int64_t submitted = best.integer(2);
    const int64_t id = best.integer(3);
    const auto bindKey = [&](Statement& statement) {
        statement.bind(1, level).bind(2, ticks).bind(3, fraction).bind(4, submitted).bind(5, id);
    };
    // Up the board's index from the player's line, then down from it.
    Statement above(db, std::string(BOARD_SELECT) +
                            "AND r.ticks - r.start_tick <= ?2 AND (r.ticks - r.start_tick, r.fraction, r.submitted, r.id) "
                            "< (?2, ?3, ?4, ?5) ORDER BY r.ticks - r.start_tick DESC, r.fraction DESC, "
                            "r.submitted DESC, r.id DESC LIMIT ?6");
    bindKey(above);
    above.bind(6, reach);
    std::vector<BoardEntry> entries = lines(above);
    std::reverse(entries.begin(), entries.end());
    const auto aboveCount = static_cast<int64_t>(entries.size());
    Statement below(db, std::string(BOARD_SELECT) +
                            "AND r.ticks - r.start_tick >= ?2 AND (r.ticks - r.start_tick, r.fraction, r.submitted, r.id) "
                            ">= (?2, ?3, ?4, ?5) ORDER BY " + BOARD_ORDER + " LIMIT ?6");
    bindKey(below);
    below.bind(6, reach + 1);
    for (BoardEntry& entry : lines(below))
        entries.push_back(std::move(entry));
    // The player's place: the lines before theirs in the board's order.
    Statement before = countBefore(db, level, ticks, "(fraction, submitted, id) < (?11, ?12, ?13)");
    before.bind(11, fraction).bind(12, submitted).bind(13, id);
    before.step();
    const int64_t place = before.integer(0);
    rank(db, level, place - aboveCount, entries);
    return entries;
}

} // namespace velorun::board
