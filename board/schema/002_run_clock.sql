-- A run's time counts from its first move (the first tick with A, D or Space
-- pressed), not from its first tick: the tick its clock starts at is kept
-- beside the finish tick, and the board is ordered by the ticks between them.
-- Runs stored before this migration count from tick 0, as they were timed
-- when they were stored.
ALTER TABLE runs ADD COLUMN start_tick INTEGER NOT NULL DEFAULT 0;
DROP INDEX runs_board;
CREATE INDEX runs_board ON runs(level, ticks - start_tick, fraction, submitted, id) WHERE best = 1;
