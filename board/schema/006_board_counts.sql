-- A rank is counted, never stored: the bests of a board are counted per
-- whole tick of their time (the ticks from the first move to the finish),
-- and again per 64, 4,096 and 262,144 ticks, so that the bests faster than
-- any time are a sum of at most 64 counts at each scale (of a run's
-- 10,000,000 ticks at most) plus a count inside its tick, whatever the
-- board's size. The triggers keep the
-- counts in the transaction of each change of a best (a verdict, a hidden
-- run, a ban, a move to another board); nothing else writes them. Each such
-- change also counts in its level's `changes`, which tells a server that
-- what it made of the board before is out of date.
ALTER TABLE levels ADD COLUMN changes INTEGER NOT NULL DEFAULT 0;

CREATE TABLE board_counts (
    level INTEGER NOT NULL,
    scale INTEGER NOT NULL,             -- 0, 6, 12 or 18: bucket is the time's ticks >> scale
    bucket INTEGER NOT NULL,
    count INTEGER NOT NULL,
    PRIMARY KEY (level, scale, bucket)
) WITHOUT ROWID;

INSERT INTO board_counts (level, scale, bucket, count)
    SELECT level, s.scale, (ticks - start_tick) >> s.scale, COUNT(*)
    FROM runs, (SELECT 0 AS scale UNION ALL SELECT 6 UNION ALL SELECT 12 UNION ALL SELECT 18) s
    WHERE best = 1 GROUP BY level, s.scale, (ticks - start_tick) >> s.scale;

CREATE TRIGGER board_counts_on_insert AFTER INSERT ON runs WHEN NEW.best = 1
BEGIN
    UPDATE levels SET changes = changes + 1 WHERE id = NEW.level;
    INSERT INTO board_counts (level, scale, bucket, count)
        SELECT NEW.level, s.scale, (NEW.ticks - NEW.start_tick) >> s.scale, 1
        FROM (SELECT 0 AS scale UNION ALL SELECT 6 UNION ALL SELECT 12 UNION ALL SELECT 18) s WHERE 1
        ON CONFLICT (level, scale, bucket) DO UPDATE SET count = count + 1;
END;

CREATE TRIGGER board_counts_on_delete AFTER DELETE ON runs WHEN OLD.best = 1
BEGIN
    UPDATE levels SET changes = changes + 1 WHERE id = OLD.level;
    UPDATE board_counts SET count = count - 1 WHERE level = OLD.level AND
        ((scale = 0 AND bucket = OLD.ticks - OLD.start_tick) OR
         (scale = 6 AND bucket = (OLD.ticks - OLD.start_tick) >> 6) OR
         (scale = 12 AND bucket = (OLD.ticks - OLD.start_tick) >> 12) OR
         (scale = 18 AND bucket = (OLD.ticks - OLD.start_tick) >> 18));
END;

CREATE TRIGGER board_counts_off AFTER UPDATE OF best, level, ticks, start_tick ON runs WHEN OLD.best = 1
BEGIN
    UPDATE levels SET changes = changes + 1 WHERE id = OLD.level;
    UPDATE board_counts SET count = count - 1 WHERE level = OLD.level AND
        ((scale = 0 AND bucket = OLD.ticks - OLD.start_tick) OR
         (scale = 6 AND bucket = (OLD.ticks - OLD.start_tick) >> 6) OR
         (scale = 12 AND bucket = (OLD.ticks - OLD.start_tick) >> 12) OR
         (scale = 18 AND bucket = (OLD.ticks - OLD.start_tick) >> 18));
END;

CREATE TRIGGER board_counts_on AFTER UPDATE OF best, level, ticks, start_tick ON runs WHEN NEW.best = 1
BEGIN
    UPDATE levels SET changes = changes + 1 WHERE id = NEW.level;
    INSERT INTO board_counts (level, scale, bucket, count)
        SELECT NEW.level, s.scale, (NEW.ticks - NEW.start_tick) >> s.scale, 1
        FROM (SELECT 0 AS scale UNION ALL SELECT 6 UNION ALL SELECT 12 UNION ALL SELECT 18) s WHERE 1
        ON CONFLICT (level, scale, bucket) DO UPDATE SET count = count + 1;
END;
