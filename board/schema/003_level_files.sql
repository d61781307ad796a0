-- A level's files (its model and the libraries its checksum covers) in the
-- database, so that a worker on any machine can replay the level's runs:
-- it writes them into its own store the first time.
CREATE TABLE level_files (
    level INTEGER NOT NULL REFERENCES levels(id),
    path TEXT NOT NULL,                 -- relative to the model's folder
    bytes BLOB NOT NULL,
    PRIMARY KEY (level, path)
);
