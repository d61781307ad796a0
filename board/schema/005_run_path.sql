-- A verified run's path (decimated, from its replay) for its pictures: JSON
-- {"points": [[seconds, x, z, speed], ...], "checkpoints": [[x, z], ...]}.
ALTER TABLE runs ADD COLUMN path TEXT NOT NULL DEFAULT '{}';
