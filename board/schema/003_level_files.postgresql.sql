-- As 003_level_files.sql, with PostgreSQL's bytea.
CREATE TABLE level_files (
    level BIGINT NOT NULL REFERENCES levels(id),
    path TEXT NOT NULL,
    bytes BYTEA NOT NULL,
    PRIMARY KEY (level, path)
);
