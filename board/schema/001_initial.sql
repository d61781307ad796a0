-- The board's first schema. Migrations are forward only: a later change is a
-- new numbered file, never an edit of this one.
CREATE TABLE players (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    name_key TEXT NOT NULL UNIQUE,      -- the name in lower case: names are unique ignoring case
    token_sha256 TEXT NOT NULL UNIQUE,  -- hex; the token itself is never stored
    banned INTEGER NOT NULL DEFAULT 0,
    created INTEGER NOT NULL            -- Unix milliseconds
);

CREATE TABLE levels (
    id INTEGER PRIMARY KEY,
    checksum TEXT NOT NULL UNIQUE,      -- 16 lower-case hex digits, as run files name it
    name TEXT NOT NULL,
    course_order INTEGER NOT NULL,
    physics INTEGER NOT NULL,           -- the game physics version its board belongs to
    retired INTEGER NOT NULL DEFAULT 0,
    model TEXT NOT NULL                 -- the model file's name in the level's store folder
);

-- A run's bytes, once per distinct file.
CREATE TABLE run_files (
    sha256 TEXT PRIMARY KEY,
    bytes BLOB NOT NULL
);

CREATE TABLE runs (
    id INTEGER PRIMARY KEY,
    player INTEGER NOT NULL REFERENCES players(id),
    level INTEGER NOT NULL REFERENCES levels(id),
    sha256 TEXT NOT NULL UNIQUE REFERENCES run_files(sha256),
    state TEXT NOT NULL CHECK (state IN ('pending', 'verified', 'rejected')),
    reason TEXT,                        -- rejected only
    ticks INTEGER NOT NULL,             -- the finish tick the file records
    fraction REAL NOT NULL,             -- how far into that tick
    deaths INTEGER NOT NULL,
    top_speed REAL NOT NULL,
    splits TEXT NOT NULL DEFAULT '[]',  -- JSON seconds, from the verified replay
    submitted INTEGER NOT NULL,         -- Unix milliseconds
    hidden INTEGER NOT NULL DEFAULT 0,
    best INTEGER NOT NULL DEFAULT 0,    -- the player's best verified, shown run on its level
    verified_by TEXT                    -- the game build whose replay decided the state
);
CREATE INDEX runs_by_player ON runs(player, submitted DESC, id DESC);
-- The board order; ranks are counted from it, never stored.
CREATE INDEX runs_board ON runs(level, ticks, fraction, submitted, id) WHERE best = 1;
CREATE INDEX runs_player_level ON runs(player, level, state);

-- Verification work: one row per pending run, taken for a while (a lease)
-- by one worker; a lease that ran out is taken again.
CREATE TABLE jobs (
    run INTEGER PRIMARY KEY REFERENCES runs(id),
    lease_until INTEGER NOT NULL DEFAULT 0, -- Unix milliseconds; 0: free
    attempts INTEGER NOT NULL DEFAULT 0,
    steps INTEGER NOT NULL               -- the run's ticks: what its replay may cost sets the lease
);
CREATE INDEX jobs_by_lease ON jobs(lease_until, run);
