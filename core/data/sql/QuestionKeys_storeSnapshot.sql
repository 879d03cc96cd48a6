INSERT OR REPLACE INTO QuestionKeySnapshotEntity(id, keys) VALUES (?, ?)
