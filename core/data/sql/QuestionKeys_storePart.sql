INSERT INTO QuestionKeySnapshotEntity(id, keys) VALUES (?, ?)
