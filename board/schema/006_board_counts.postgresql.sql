-- As 006_board_counts.sql, with one trigger function. The counts of a board
-- change under the lock of its level's row, taken first (by the `changes`
-- it counts): two verdicts on one board at once would otherwise update the
-- same counts in different orders and deadlock. Every change of a level's
-- row (its board's `changes`, a new level, a move to another physics) is
-- also told to the servers that keep answers made of the boards, at its
-- commit (velorun_board_changes), and so is every verdict, hidden run and
-- move of runs (what a run's own page shows).
ALTER TABLE levels ADD COLUMN changes BIGINT NOT NULL DEFAULT 0;
CREATE TABLE board_counts (
    level BIGINT NOT NULL,
    scale BIGINT NOT NULL,
    bucket BIGINT NOT NULL,
    count BIGINT NOT NULL,
    PRIMARY KEY (level, scale, bucket)
);

INSERT INTO board_counts (level, scale, bucket, count)
    SELECT level, s.scale, (ticks - start_tick) >> s.scale::INTEGER, COUNT(*)
    FROM runs, (VALUES (0), (6), (12), (18)) AS s(scale)
    WHERE best = 1 GROUP BY level, s.scale, (ticks - start_tick) >> s.scale::INTEGER;

CREATE FUNCTION board_counts_change() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP IN ('UPDATE', 'DELETE') AND OLD.best = 1 THEN
        UPDATE levels SET changes = changes + 1 WHERE id = OLD.level;
        UPDATE board_counts SET count = count - 1 WHERE level = OLD.level AND (scale, bucket) IN
            ((0, OLD.ticks - OLD.start_tick), (6, (OLD.ticks - OLD.start_tick) >> 6),
             (12, (OLD.ticks - OLD.start_tick) >> 12), (18, (OLD.ticks - OLD.start_tick) >> 18));
    END IF;
    IF TG_OP IN ('UPDATE', 'INSERT') AND NEW.best = 1 THEN
        UPDATE levels SET changes = changes + 1 WHERE id = NEW.level;
        INSERT INTO board_counts (level, scale, bucket, count)
            SELECT NEW.level, s.scale, (NEW.ticks - NEW.start_tick) >> s.scale::INTEGER, 1
            FROM (VALUES (0), (6), (12), (18)) AS s(scale)
            ON CONFLICT (level, scale, bucket) DO UPDATE SET count = board_counts.count + 1;
    END IF;
    RETURN NULL;
END
$$;

CREATE TRIGGER board_counts_on_insert AFTER INSERT ON runs FOR EACH ROW WHEN (NEW.best = 1)
    EXECUTE FUNCTION board_counts_change();
CREATE TRIGGER board_counts_on_delete AFTER DELETE ON runs FOR EACH ROW WHEN (OLD.best = 1)
    EXECUTE FUNCTION board_counts_change();
CREATE TRIGGER board_counts_on_update AFTER UPDATE OF best, level, ticks, start_tick ON runs FOR EACH ROW
    WHEN (OLD.best = 1 OR NEW.best = 1) EXECUTE FUNCTION board_counts_change();

CREATE FUNCTION board_changed() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    PERFORM pg_notify('velorun_board_changes', '');
    RETURN NULL;
END
$$;

CREATE TRIGGER levels_changed AFTER INSERT OR UPDATE ON levels FOR EACH STATEMENT
    EXECUTE FUNCTION board_changed();

CREATE TRIGGER runs_changed AFTER UPDATE OF state, hidden, level ON runs FOR EACH STATEMENT
    EXECUTE FUNCTION board_changed();
