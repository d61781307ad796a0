-- One board per level and game physics: a level's checksum is unique per
-- physics version, so that a board retired by a physics change stays beside
-- the new one. SQLite changes a table's constraints by rebuilding it (its
-- ids, and so the runs' references, stay as they were).
CREATE TABLE levels_by_physics (
    id INTEGER PRIMARY KEY,
    checksum TEXT NOT NULL,
    name TEXT NOT NULL,
    course_order INTEGER NOT NULL,
    physics INTEGER NOT NULL,
    retired INTEGER NOT NULL DEFAULT 0,
    model TEXT NOT NULL,
    UNIQUE (checksum, physics)
);
INSERT INTO levels_by_physics (id, checksum, name, course_order, physics, retired, model)
    SELECT id, checksum, name, course_order, physics, retired, model FROM levels;
DROP TABLE levels;
ALTER TABLE levels_by_physics RENAME TO levels;
