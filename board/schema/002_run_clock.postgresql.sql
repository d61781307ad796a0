-- As 002_run_clock.sql: PostgreSQL wants an expression in an index in
-- parentheses, and the board's integers are 64-bit here.
ALTER TABLE runs ADD COLUMN start_tick BIGINT NOT NULL DEFAULT 0;
DROP INDEX runs_board;
CREATE INDEX runs_board ON runs(level, (ticks - start_tick), fraction, submitted, id) WHERE best = 1;
