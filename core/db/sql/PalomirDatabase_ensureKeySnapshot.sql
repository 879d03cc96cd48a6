-- The round-start keys of every question (ids, subjects, licence lists) as
-- one packed value cut in parts (id: the part's place, from 1), written in
-- the transaction of each catalogue write, so the first start after launch
-- reads a few megabytes instead of every row. Any change to the
-- question table by any writer removes it, so a stored one is never stale;
-- one kept while a trigger was missing might be, and goes too.
CREATE TABLE IF NOT EXISTS QuestionKeySnapshotEntity (
  id INTEGER NOT NULL PRIMARY KEY,
  keys BLOB NOT NULL
);

DELETE FROM QuestionKeySnapshotEntity
WHERE (SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger'
       AND name IN ('QuestionEntity_keys_insert', 'QuestionEntity_keys_delete', 'QuestionEntity_keys_update')) < 3;

CREATE TRIGGER IF NOT EXISTS QuestionEntity_keys_insert AFTER INSERT ON QuestionEntity
WHEN EXISTS (SELECT 1 FROM QuestionKeySnapshotEntity) BEGIN
  DELETE FROM QuestionKeySnapshotEntity;
END;

CREATE TRIGGER IF NOT EXISTS QuestionEntity_keys_delete AFTER DELETE ON QuestionEntity
WHEN EXISTS (SELECT 1 FROM QuestionKeySnapshotEntity) BEGIN
  DELETE FROM QuestionKeySnapshotEntity;
END;

CREATE TRIGGER IF NOT EXISTS QuestionEntity_keys_update AFTER UPDATE ON QuestionEntity
WHEN EXISTS (SELECT 1 FROM QuestionKeySnapshotEntity) BEGIN
  DELETE FROM QuestionKeySnapshotEntity;
END;
