-- As 004_boards_per_physics.sql: a level's checksum is unique per physics.
ALTER TABLE levels DROP CONSTRAINT levels_checksum_key;
ALTER TABLE levels ADD CONSTRAINT levels_checksum_physics_key UNIQUE (checksum, physics);
